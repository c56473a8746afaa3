// The edge test's pixel comparisons made once per run: the walks of the
// segment building read one byte a pixel instead of four pixels, and no
// pixel is compared again for another pass or another path through it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dm_location.h"
#include "frame/run_args.h"

namespace dunsel {

StepOffsets::StepOffsets(double stepX, double stepY) {
  const int steps[3] = {-1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<int>(std::lround(steps[i] * stepX));
    y[i] = static_cast<int>(std::lround(steps[i] * stepY));
  }
}

namespace {

// One family's bits of a row. a - b <= 20 is taken as min(b, 235) + 20 >= a
// (no sum passes 255 and none that reaches it is lost), so that the row runs
// in byte lanes, sixteen pixels at a time.
#if !defined(__SSE2__)
using Bytes = uint8_t __attribute__((vector_size(16)));

Bytes Load(const uint8_t* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#endif

uint8_t Nibble(uint8_t h, uint8_t bf, uint8_t nx, uint8_t af) {
  auto plus20 = [](uint8_t v) { return static_cast<uint8_t>(std::min<int>(v, 235) + 20); };
  return static_cast<uint8_t>((plus20(h) >= nx ? kExactRising : 0) | (plus20(nx) >= h ? kExactFalling : 0) |
                              (plus20(bf) >= af ? kNearRising : 0) | (plus20(af) >= bf ? kNearFalling : 0));
}

// One family's nibbles of n pixels into `out`, or into its bytes' high
// halves (shift 4).
void MissNibbles(const uint8_t* here, const uint8_t* before, const uint8_t* next, const uint8_t* after, uint8_t* out,
                 int n, int shift) {
  int x = 0;
#if defined(__SSE2__)
  // min(v, 235) + 20 is v + 20 saturated, and a >= b where max(a, b) is a.
  const __m128i twenty = _mm_set1_epi8(20);
  auto atLeast = [&](__m128i v, __m128i w) {
    const __m128i a = _mm_adds_epu8(v, twenty);
    return _mm_cmpeq_epi8(_mm_max_epu8(a, w), a);
  };
  const __m128i bits[4] = {_mm_set1_epi8(kExactRising), _mm_set1_epi8(kExactFalling), _mm_set1_epi8(kNearRising),
                           _mm_set1_epi8(kNearFalling)};
  auto Lanes = [&](int x) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i h = load(here + x), nx = load(next + x), bf = load(before + x), af = load(after + x);
    const __m128i nibble =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(atLeast(h, nx), bits[0]), _mm_and_si128(atLeast(nx, h), bits[1])),
                     _mm_or_si128(_mm_and_si128(atLeast(bf, af), bits[2]), _mm_and_si128(atLeast(af, bf), bits[3])));
    // A nibble moved up within its 16-bit lane stays in its byte.
    const __m128i o = shift == 0 ? nibble : _mm_or_si128(load(out + x), _mm_slli_epi16(nibble, 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), o);
  };
#else
  const Bytes cap = {235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235};
  const Bytes add = cap - cap + 20;
  auto Lanes = [&](int x) {
    const Bytes h = Load(here + x), nx = Load(next + x), bf = Load(before + x), af = Load(after + x);
    auto plus20 = [&](Bytes v) { return (v < cap ? v : cap) + add; };
    // Comparisons give lanes of all ones where they hold.
    const Bytes nibble = (reinterpret_cast<Bytes>(plus20(h) >= nx) & static_cast<uint8_t>(kExactRising)) |
                         (reinterpret_cast<Bytes>(plus20(nx) >= h) & static_cast<uint8_t>(kExactFalling)) |
                         (reinterpret_cast<Bytes>(plus20(bf) >= af) & static_cast<uint8_t>(kNearRising)) |
                         (reinterpret_cast<Bytes>(plus20(af) >= bf) & static_cast<uint8_t>(kNearFalling));
    const Bytes o = shift == 0 ? nibble : (Load(out + x) | (nibble << 4));
    std::memcpy(out + x, &o, sizeof o);
  };
#endif
  for (; x + 16 <= n; x += 16) Lanes(x);
  // The last pixels as the last sixteen: those done again come out as they
  // were, a high half being set to the same bits.
  if (x < n && n >= 16) {
    Lanes(n - 16);
    x = n;
  }
  for (; x < n; ++x) {
    const uint8_t nibble = Nibble(here[x], before[x], next[x], after[x]);
    out[x] = static_cast<uint8_t>(shift == 0 ? nibble : out[x] | (nibble << 4));
  }
}

// The n x m nibbles at `in` (rows `inRow` apart) as m x n at `out` (rows
// `outRow` apart), each moved to the high half of its byte: eight by eight
// in byte lanes (three rounds interleave two rows' bytes, then pairs, then
// fours, leaving two columns a register), the rest one by one.
void TransposeUp(const uint8_t* in, ptrdiff_t inRow, int n, int m, uint8_t* out, ptrdiff_t outRow) {
  int c = 0;
#if defined(__SSE2__)
  if (n == 8) {
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xf0));
    auto row = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i * inRow + c)); };
    auto put = [&](int j, __m128i columns) {
      columns = _mm_and_si128(_mm_slli_epi16(columns, 4), high);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (c + j) * outRow), columns);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (c + j + 1) * outRow), _mm_unpackhi_epi64(columns, columns));
    };
    for (; c + 8 <= m; c += 8) {
      const __m128i a0 = _mm_unpacklo_epi8(row(0), row(1)), a1 = _mm_unpacklo_epi8(row(2), row(3));
      const __m128i a2 = _mm_unpacklo_epi8(row(4), row(5)), a3 = _mm_unpacklo_epi8(row(6), row(7));
      const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
      const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
      put(0, _mm_unpacklo_epi32(b0, b2));
      put(2, _mm_unpackhi_epi32(b0, b2));
      put(4, _mm_unpacklo_epi32(b1, b3));
      put(6, _mm_unpackhi_epi32(b1, b3));
    }
  }
#endif
  for (; c < m; ++c)
    for (int i = 0; i < n; ++i) out[c * outRow + i] = static_cast<uint8_t>(in[i * inRow + c] << 4);
}

// Grey levels of the pixels x0..x1, y0..y1 of the frame, rows `stride`
// apart; 0 elsewhere.
struct Source {
  const uint8_t* data;
  ptrdiff_t stride;
  int x0, y0, x1, y1;
  const uint8_t* row(int y) const { return data + static_cast<ptrdiff_t>(y - y0) * stride; }
  int at(int x, int y) const { return x < x0 || x > x1 || y < y0 || y > y1 ? 0 : row(y)[x - x0]; }
};

}  // namespace

void BuildEdgeMisses(const Frame* frame, const std::array<ScanFamily, 2>& families, std::vector<uint8_t>& grey,
                     EdgeMissPlane& plane) {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (const ScanFamily& f : families) {
    if (f.maxX < f.minX) continue;
    if (x1 < x0) {
      x0 = f.minX, y0 = f.minY, x1 = f.maxX, y1 = f.maxY;
      continue;
    }
    x0 = std::min(x0, f.minX), y0 = std::min(y0, f.minY);
    x1 = std::max(x1, f.maxX), y1 = std::max(y1, f.maxY);
  }
  plane.transposed = false;
  plane.x0 = x0;
  plane.y0 = y0;
  plane.width = x1 >= x0 ? x1 - x0 + 1 : 0;
  plane.depth = y1 >= y0 ? y1 - y0 + 1 : 0;
  if (plane.width == 0 || plane.depth == 0) return;
  plane.bits.resize(static_cast<size_t>(plane.width) * plane.depth + 2 * EdgeMissPlane::kPad);
  // Only a texture's marks make paths enough for the vertical family's
  // walks to gain by reading along rows more than turning its bits costs
  // (a photograph's or a label's make a mark per thousands of pixels).
  int64_t verticalMarks = 0;
  for (const auto& lists : families[kVertical].byPolarity)
    for (int i = 0; i < families[kVertical].lines; ++i)
      verticalMarks += static_cast<int64_t>(lists[static_cast<size_t>(i)].size());
  plane.transposed = verticalMarks * 256 > static_cast<int64_t>(plane.width) * plane.depth;
  if (plane.transposed) plane.across.resize(plane.bits.size());

  // The grey levels read: an 8-bit frame's own rows; a 32-bit frame's
  // (R + G + B) / 3 over the plane and two pixels around it. Outside the
  // frame a pixel reads 0, as the reader's pixels do.
  constexpr int kMargin = 2;
  const int width = GetFrameWidth(frame), depth = GetFrameDepth(frame), bpp = GetFrameBPP(frame);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(frame));
  if (!data || (bpp != 8 && bpp != 32) || width <= 0 || depth <= 0) {
    std::fill(plane.bits.begin(), plane.bits.end(), 0xff);
    plane.transposed = false;
    return;
  }
  Source src{data, bpp == 8 ? ((width + 3) & ~3) : 0, 0, 0, width - 1, depth - 1};
  if (bpp == 32) {
    src.x0 = std::max(0, x0 - kMargin), src.x1 = std::min(width - 1, x1 + kMargin);
    src.y0 = std::max(0, y0 - kMargin), src.y1 = std::min(depth - 1, y1 + kMargin);
    src.stride = src.x1 - src.x0 + 1;
    grey.resize(static_cast<size_t>(src.stride) * (src.y1 - src.y0 + 1));
    for (int y = src.y0; y <= src.y1; ++y) {
      const uint8_t* p = data + static_cast<ptrdiff_t>(y) * 4 * width + static_cast<ptrdiff_t>(src.x0) * 4;
      uint8_t* g = grey.data() + static_cast<size_t>(y - src.y0) * src.stride;
      for (int x = 0; x < src.stride; ++x, p += 4) g[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3u);
    }
    src.data = grey.data();
  }

  const StepOffsets offsets[2] = {{families[0].stepX, families[0].stepY}, {families[1].stepX, families[1].stepY}};
  // One family's nibbles of row y of the plane.
  auto missRow = [&](int y, int d, uint8_t* out, int shift) {
    const StepOffsets& o = offsets[d];
    // The pixels whose neighbours all lie in the source run in byte lanes;
    // the few by its edges are read one by one.
    int xa = plane.x0 + plane.width, xb = xa - 1;
    bool rowsIn = y >= src.y0 && y <= src.y1;
    for (int i = 0; i < 3; ++i) rowsIn = rowsIn && y + o.y[i] >= src.y0 && y + o.y[i] <= src.y1;
    if (rowsIn) {
      xa = std::max(plane.x0, src.x0 + kMargin);
      xb = std::min(plane.x0 + plane.width - 1, src.x1 - kMargin);
    }
    if (xa <= xb) {
      auto at = [&](int dx, int dy) { return src.row(y + dy) + (xa + dx - src.x0); };
      MissNibbles(at(0, 0), at(o.x[0], o.y[0]), at(o.x[1], o.y[1]), at(o.x[2], o.y[2]), out + (xa - plane.x0),
                  xb - xa + 1, shift);
    }
    for (int x = plane.x0; x < plane.x0 + plane.width; ++x) {
      if (x >= xa && x <= xb) x = xb + 1;
      if (x >= plane.x0 + plane.width) break;
      const uint8_t nibble = Nibble(
          static_cast<uint8_t>(src.at(x, y)), static_cast<uint8_t>(src.at(x + o.x[0], y + o.y[0])),
          static_cast<uint8_t>(src.at(x + o.x[1], y + o.y[1])), static_cast<uint8_t>(src.at(x + o.x[2], y + o.y[2])));
      uint8_t& b = out[x - plane.x0];
      b = static_cast<uint8_t>(shift == 0 ? nibble : b | (nibble << 4));
    }
  };
  if (!plane.transposed) {
    frame::ForRows(plane.depth, plane.width, [&](int row) {
      uint8_t* out = plane.rows() + static_cast<size_t>(row) * plane.width;
      missRow(plane.y0 + row, kHorizontal, out, 0);
      missRow(plane.y0 + row, kVertical, out, 4);
    });
    return;
  }
  // Bands of rows: the vertical family's rows of a band are turned into
  // runs of its transposed copy.
  constexpr int kBand = 64;
  const int bands = (plane.depth + kBand - 1) / kBand;
  const int threads = frame::ThreadsFor(static_cast<long>(plane.depth) * plane.width);
  if (plane.bandRows.size() < static_cast<size_t>(threads)) plane.bandRows.resize(static_cast<size_t>(threads));
  frame::ForEach(bands, 1, threads, [&](int band, int slot) {
    std::vector<uint8_t>& vertical = plane.bandRows[static_cast<size_t>(slot)];
    if (vertical.size() < static_cast<size_t>(kBand) * plane.width)
      vertical.resize(static_cast<size_t>(kBand) * plane.width);
    const int first = band * kBand, rows = std::min(kBand, plane.depth - first);
    for (int r = 0; r < rows; ++r) {
      missRow(plane.y0 + first + r, kHorizontal, plane.rows() + static_cast<size_t>(first + r) * plane.width, 0);
      missRow(plane.y0 + first + r, kVertical, vertical.data() + static_cast<size_t>(r) * plane.width, 0);
    }
    // Eight by eight, a column's whole run written before the next.
    for (int c = 0; c < plane.width; c += 8)
      for (int r = 0; r < rows; r += 8)
        TransposeUp(vertical.data() + static_cast<size_t>(r) * plane.width + c, plane.width, std::min(8, rows - r),
                    std::min(8, plane.width - c), plane.columns() + static_cast<size_t>(c) * plane.depth + first + r,
                    plane.depth);
  });
}

}  // namespace dunsel
