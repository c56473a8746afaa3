/*
 * Estimates a frame's noise from its horizontal neighbour differences, and builds an 8-bit 3 x 3
 * mean copy of a grey or 32-bit frame. Both read the frame through LayoutOf, which refuses other
 * depths, empty frames and missing data, and which gives the row stride. SmoothedFrame::Make keeps
 * its output, column sums and grey rows in members. Each call reuses and overwrites the previous
 * call's buffers, and the returned frame points into them.
 */
#include "dm_smoothing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dunsel {

namespace {

struct Layout {
  const uint8_t* data;
  int width, depth, bytes;
  ptrdiff_t stride;
};

bool LayoutOf(const Frame* frame, Layout& l) {
  l.width = GetFrameWidth(frame);
  l.depth = GetFrameDepth(frame);
  const int bpp = GetFrameBPP(frame);
  l.data = GetFrameDataAddr(const_cast<Frame*>(frame));
  if (!l.data || (bpp != 8 && bpp != 32) || l.width <= 0 || l.depth <= 0) return false;
  l.bytes = bpp / 8;
  // Grey rows are padded to a multiple of four bytes (width 10 gives (13) & ~3 = 12), and 32-bit
  // rows are four bytes a pixel.
  l.stride = bpp == 8 ? (l.width + 3) & ~3 : static_cast<ptrdiff_t>(l.width) * 4;
  return true;
}

// Truncated mean of a pixel's first three bytes: (10 + 20 + 31) / 3 = 20.
int Intensity(const uint8_t* p, int bytes) { return bytes == 1 ? p[0] : (p[0] + p[1] + p[2]) / 3; }

}  // namespace

int NeighbourNoise(const Frame* frame) {
  Layout l;
  if (!LayoutOf(frame, l) || l.width < 2) return 0;
  // Disjoint pairs on 16 rows spread over the frame: the median is steady
  // long before that, and it is paid by every search, clean or not.
  const int step = std::max(1, l.depth / 16);
  std::array<int, 256> counts{};
  int64_t total = 0;
  // Rows start half a step in. Depth 100 gives step 6, so rows 3, 9, ..., 99 are read: 17 rows.
  for (int y = step / 2; y < l.depth; y += step) {
    const uint8_t* p = l.data + y * l.stride;
    if (l.bytes == 1) {
      // Pairs (0,1), (2,3), ... do not overlap; an odd width leaves its last pixel out.
      for (int x = 0; x + 1 < l.width; x += 2) ++counts[static_cast<size_t>(std::abs(p[x + 1] - p[x]))];
    } else {
      for (int x = 0; x + 1 < l.width; x += 2, p += 8)
        ++counts[static_cast<size_t>(std::abs(Intensity(p + 4, 4) - Intensity(p, 4)))];
    }
    // width / 2 equals the pairs just counted: width 7 reads x = 0, 2, 4.
    total += l.width / 2;
  }
  int64_t seen = 0;
  for (int d = 0; d < 256; ++d) {
    seen += counts[static_cast<size_t>(d)];
    // The first difference at which more than half the pairs are counted is the median. With 10
    // pairs and 5 zeros, 2 x 5 is not over 10, so the search goes on to 1.
    if (2 * seen > total) return d;
  }
  return 255;
}

const Frame* SmoothedFrame::Make(const Frame* source) {
  Layout l;
  if (!LayoutOf(source, l)) return nullptr;
  const int size = GetFrameSizeParam(l.width, l.depth, 8);
  if (size <= 0) return nullptr;
  bytes_.resize(static_cast<size_t>(size));
  InitFrameDIB(bytes_.data(), l.width, l.depth, 8);
  Frame* out = reinterpret_cast<Frame*>(bytes_.data());
  uint8_t* target = GetFrameDataAddr(out);
  const ptrdiff_t outStride = (l.width + 3) & ~3;
  const int w = l.width, d = l.depth;
  // A colour frame's rows as intensities, three at a time.
  if (l.bytes == 4) grey_.resize(static_cast<size_t>(3) * w);
  auto row = [&](int y) -> const uint8_t* {
    const uint8_t* p = l.data + y * l.stride;
    if (l.bytes == 1) return p;
    uint8_t* g = grey_.data() + static_cast<size_t>(y % 3) * w;
    for (int x = 0; x < w; ++x, p += 4) g[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    return g;
  };
  // Column sums of three rows with a column repeated at each end.
  columns_.resize(static_cast<size_t>(w) + 2 + 8);
  uint16_t* col = columns_.data() + 1;
  const uint8_t* above = row(0);
  // The top border is replicated: the row above row 0 is row 0.
  const uint8_t* here = above;
  // A one-row frame sums its single row three times.
  const uint8_t* below = d > 1 ? row(1) : here;
  for (int y = 0; y < d; ++y) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= w; x += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + x));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
      // Bytes are widened to 16 bits; a column sum is at most 3 x 255 = 765.
      const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                       _mm_unpacklo_epi8(c, zero));
      const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                       _mm_unpackhi_epi8(c, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(col + x), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(col + x + 8), hi);
    }
#endif
    for (; x < w; ++x) col[x] = static_cast<uint16_t>(above[x] + here[x] + below[x]);
    // The end columns are copied outward so x - 1 and x + 1 exist at both edges.
    col[-1] = col[0];
    col[w] = col[w - 1];
    // The sum of nine over 9, rounded: (s + 4) * 7282 / 65536 is (s + 4) / 9
    // for every sum up to 9 x 255.
    uint8_t* o = target + y * outStride;
    x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi16(4), ninth = _mm_set1_epi16(7282);
    for (; x + 16 <= w; x += 16) {
      __m128i s[2];
      for (int k = 0; k < 2; ++k) {
        const uint16_t* c = col + x + 8 * k;
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c - 1)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c))),
                          _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 1)), four));
        // The high half of the 16-bit product is the >> 16 of the scalar path. A sum of 900 gives
        // (904 x 7282) >> 16 = 100.
        s[k] = _mm_mulhi_epu16(sum, ninth);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(s[0], s[1]));
    }
#endif
    for (; x < w; ++x) o[x] = static_cast<uint8_t>(((col[x - 1] + col[x] + col[x + 1] + 4) * 7282) >> 16);
    above = here;
    here = below;
    // Near the bottom, below stays on the last row, so the last row is also replicated.
    if (y + 2 < d) below = row(y + 2);
  }
  return out;
}

}  // namespace dunsel
