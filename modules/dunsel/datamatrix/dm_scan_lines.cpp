// The edge matrices of the two scan-line families: each line's samples read
// (from the frame's rows where it runs along them) and its edges marked, the
// marks listed by polarity and set as bits by column.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dm_location.h"
#include "dm_paths.h"
#include "dm_profile.h"
#include "dm_region_lines.h"

namespace dunsel {

namespace {

// start, start + step, ... into out[0..n).
void Count(int* out, int n, int start, int step) {
  int i = 0;
#if defined(__SSE2__)
  __m128i v = _mm_setr_epi32(start, start + step, start + 2 * step, start + 3 * step);
  const __m128i four = _mm_set1_epi32(4 * step);
  for (; i + 4 <= n; i += 4, v = _mm_add_epi32(v, four)) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
#endif
  for (; i < n; ++i) out[i] = start + step * i;
}

void Fill(int* out, int n, int value) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(value);
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
#endif
  for (; i < n; ++i) out[i] = value;
}

// n bytes as ints.
void Widen(const uint8_t* p, int* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), _mm_unpackhi_epi16(hi, zero));
  }
#endif
  for (; i < n; ++i) out[i] = p[i];
}

// Bit j set where marks[j] is not 0, for j < count <= 64.
uint64_t Marked(const int* marks, int count) {
  uint64_t marked = 0;
  int j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; j + 4 <= count; j += 4) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + j));
    const unsigned none = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m, zero))));
    marked |= static_cast<uint64_t>(none ^ 15u) << j;
  }
#endif
  for (; j < count; ++j) marked |= static_cast<uint64_t>(marks[j] != 0) << j;
  return marked;
}

}  // namespace

// Read from the frame's rows instead of one callback a pixel.
bool ScanRowOrColumn(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop) {
  constexpr double kFar = 1 << 28;
  for (double v : {line.x0, line.y0, line.x1, line.y1})
    if (!(std::abs(v) < kFar)) return false;
  const int x0 = static_cast<int>(std::ceil(line.x0 - 0.5)), y0 = static_cast<int>(std::ceil(line.y0 - 0.5));
  const int x1 = static_cast<int>(std::ceil(line.x1 - 0.5)), y1 = static_cast<int>(std::ceil(line.y1 - 0.5));
  const bool row = y0 == y1;
  if (!row && x0 != x1) return false;
  const int width = GetFrameWidth(frame), depth = GetFrameDepth(frame), bpp = GetFrameBPP(frame);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(frame));
  if (!data || (bpp != 8 && bpp != 32) || width <= 0 || depth <= 0) return false;
  slot.count = 0;
  // The fixed coordinate, the walked one's ends and the frame's extent in it.
  const int fixed = row ? y0 : x0, from = row ? x0 : y0, to = row ? x1 : y1, extent = row ? width : depth;
  if (fixed < 0 || fixed >= (row ? depth : width)) return true;
  const int step = to >= from ? 1 : -1;
  // The steps k = 0..|to - from| whose pixel lies in the frame.
  const int64_t steps = std::abs(static_cast<int64_t>(to) - from);
  const int64_t kLo = std::max<int64_t>(0, step > 0 ? -static_cast<int64_t>(from) : from - (extent - 1));
  const int64_t kHi = std::min<int64_t>(steps, step > 0 ? extent - 1 - static_cast<int64_t>(from) : from);
  if (kLo > kHi) return true;
  const int n = static_cast<int>(kHi - kLo + 1);
  if (slot.capacity() < n) slot.Resize(n);
  const ptrdiff_t stride = bpp == 8 ? (width + 3) & ~3 : static_cast<ptrdiff_t>(width) * 4;
  const ptrdiff_t bytes = bpp / 8, along = row ? step * bytes : step * stride;
  const int start = from + step * static_cast<int>(kLo);
  const uint8_t* p = data + (row ? fixed * stride + start * bytes : start * stride + fixed * bytes);
  int* xs = slot.sampleX.data();
  int* ys = slot.sampleY.data();
  int* values = slot.sampleValues.data();
  if (stop != ScanStop::Never) {
    for (int i = 0; i < n; ++i, p += along) {
      const int walked = start + step * i;
      xs[i] = row ? walked : fixed;
      ys[i] = row ? fixed : walked;
      values[i] = bpp == 8 ? p[0] : (p[0] + p[1] + p[2]) / 3;
      slot.count = i + 1;
      if (!ScanGoesOn(slot, stop)) break;
    }
    return true;
  }
  // A whole line: each array filled by a loop of its own, in int lanes.
  Count(row ? xs : ys, n, start, step);
  Fill(row ? ys : xs, n, fixed);
  if (bpp == 8 && along == 1) {
    Widen(p, values, n);
  } else if (bpp == 8) {
    for (int i = 0; i < n; ++i, p += along) values[i] = p[0];
  } else {
    for (int i = 0; i < n; ++i, p += along) values[i] = (p[0] + p[1] + p[2]) / 3;
  }
  slot.count = n;
  return true;
}

void ScanEdgeMatrix(ScanFamily& f, SampleSlot& slot, const LocateContext& lc, int direction) {
  const TRectangularRegion& r = *lc.region;
  const double angle = direction == kHorizontal ? 0.0 : -90.0;
  // Width and height limited to the frame.
  const double across = direction == kHorizontal ? std::min(r.height, static_cast<double>(lc.depth))
                                                 : std::min(r.width, static_cast<double>(lc.width));
  const double along = direction == kHorizontal ? std::min(r.width, static_cast<double>(lc.width))
                                                : std::min(r.height, static_cast<double>(lc.depth));
  f.lines = across > 0 ? static_cast<int>(across) / kLineSpacing : 0;
  f.minX = f.minY = 0;
  f.maxX = f.maxY = -1;
  f.columns = along > 0 ? static_cast<int>(along) + 1 : 1;
  f.markWords = f.columns / 64 + 4;
  const size_t cells = static_cast<size_t>(f.lines) * f.columns;
  if (f.markIndex.size() < cells) f.markIndex.resize(cells);
  if (f.markBits.size() < 2 * static_cast<size_t>(f.lines) * f.markWords)
    f.markBits.resize(2 * static_cast<size_t>(f.lines) * f.markWords);
  if (f.lineCoord.size() < static_cast<size_t>(f.lines)) f.lineCoord.resize(static_cast<size_t>(f.lines));
  if (f.axes.size() < static_cast<size_t>(f.lines)) f.axes.resize(static_cast<size_t>(f.lines));
  for (auto& m : f.byPolarity)
    if (m.size() < static_cast<size_t>(f.lines)) m.resize(static_cast<size_t>(f.lines));
  // Lines are scanned eight at a time, their edges marked side by side
  // while the lines before held many at irregular spacings (see
  // MarkEdges8): a regular pattern's edges are foretold well enough one by
  // one.
  SampleSlot* slots[8] = {&slot};
  for (size_t l = 0; l < f.laneSlots.size(); ++l) {
    slots[l + 1] = &f.laneSlots[l];
    if (f.laneSlots[l].capacity() < slot.capacity()) f.laneSlots[l].Resize(slot.capacity());
  }
  const RegionLines family(lc.frame, lc.region, f.lines, angle);
  const RegionClip cut(lc.frame, lc.region);
  int64_t marksBefore = 0, samplesBefore = 0, regularBefore = 0;
  for (int i0 = 0; i0 < f.lines; i0 += 8) {
    const int lanes = std::min(8, f.lines - i0);
    int counts[8] = {};
    for (int l = 0; l < lanes; ++l) {
      const int i = i0 + l;
      SampleSlot& s = *slots[l];
      for (int pol = 0; pol < 2; ++pol) {
        f.byPolarity[pol][static_cast<size_t>(i)].clear();
        uint64_t* bits = const_cast<uint64_t*>(f.bitsOf(pol, i));
        std::fill(bits, bits + f.markWords, 0);
      }
      ScanFamily::Axis& axis = f.axes[static_cast<size_t>(i)];
      axis = ScanFamily::Axis{false, 0, 0, 0};
      int x0, y0, x1, y1;
      if (!family.Line(i, &x0, &y0, &x1, &y1)) {
        f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
        continue;
      }
      f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
      if (const double len = std::hypot(x1 - x0, y1 - y0); len > 0) {
        f.stepX = (x1 - x0) / len;
        f.stepY = (y1 - y0) / len;
      }
      TLine line{};
      cut.Clip(x0, y0, x1, y1, line);
      s.count = 0;
      const bool axial = ScanRowOrColumn(lc.frame, line, s);
      if (!axial) ScanGreyLine(lc.frame, line, s);
      const int n = s.count;
      if (axial && n >= 2) {
        const bool row = s.sampleY[0] == s.sampleY[1];
        const int start = row ? s.sampleX[0] : s.sampleY[0];
        axis = ScanFamily::Axis{row, (row ? s.sampleX[1] : s.sampleY[1]) - start, start,
                                row ? s.sampleY[0] : s.sampleX[0]};
      }
      counts[l] = n;
    }
    if (marksBefore * 8 > samplesBefore && regularBefore * 2 < marksBefore) {
      MarkEdges8(slots, counts, lanes, 3, f.laneScratch);
    } else {
      for (int l = 0; l < lanes; ++l)
        if (counts[l] > 0) MarkEdges(*slots[l], counts[l], 3);
    }
    marksBefore = samplesBefore = regularBefore = 0;
    for (int l = 0; l < lanes; ++l) {
      const int i = i0 + l;
      const SampleSlot& s = *slots[l];
      const int n = counts[l];
      if (n == 0) continue;
      std::vector<ScanFamily::Mark>* lists[2] = {&f.byPolarity[0][static_cast<size_t>(i)],
                                                 &f.byPolarity[1][static_cast<size_t>(i)]};
      uint64_t* bits[2] = {const_cast<uint64_t*>(f.bitsOf(0, i)), const_cast<uint64_t*>(f.bitsOf(1, i))};
      int* index = f.markIndex.data() + static_cast<size_t>(i) * f.columns;
      // A turned line can hold more samples than a row has columns.
      const int copy = std::min(n, f.columns);
      const int* marks = s.barSpace.data();
      const int* xs = s.sampleX.data();
      const int* ys = s.sampleY.data();
      // The marks, found 64 samples at a time; those as far from the last
      // as it was from the one before are counted as regular.
      int before = -1, gap = -1;
      for (int c0 = 0; c0 < copy; c0 += 64) {
        const int count = std::min(64, copy - c0);
        uint64_t marked = Marked(marks + c0, count);
        for (; marked != 0; marked &= marked - 1) {
          const int c = c0 + __builtin_ctzll(marked);
          regularBefore += c - before == gap;
          gap = c - before;
          before = c;
          const int pol = marks[c] == kRisingMark ? 1 : 0;
          index[c] = static_cast<int>(lists[pol]->size());
          lists[pol]->push_back({c, xs[c], ys[c]});
          bits[pol][(c + 64) >> 6] |= uint64_t{1} << ((c + 64) & 63);
        }
      }
      marksBefore += static_cast<int64_t>(lists[0]->size() + lists[1]->size());
      samplesBefore += copy;
      // The walks run between marks: their bounds are the plane's. A line's
      // pixels run monotonically from its first to its last, so its ends
      // bound its marks too.
      const int xa = std::min(xs[0], xs[copy - 1]), xb = std::max(xs[0], xs[copy - 1]);
      const int ya = std::min(ys[0], ys[copy - 1]), yb = std::max(ys[0], ys[copy - 1]);
      if (f.maxX < f.minX) {
        f.minX = xa, f.maxX = xb, f.minY = ya, f.maxY = yb;
      } else {
        f.minX = std::min(f.minX, xa), f.maxX = std::max(f.maxX, xb);
        f.minY = std::min(f.minY, ya), f.maxY = std::max(f.maxY, yb);
      }
    }
  }
}

}  // namespace dunsel
