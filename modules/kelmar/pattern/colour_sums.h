// The sums of one colour score on a 32-bit frame: n pixels read at base +
// offsets[i], each channel against the pattern's values for it. The three
// channels come from one pass: eight pixels at a time, each 32-bit lane of a
// multiply-add pairing one channel of two pixels. Each byte product fits a
// 16 x 16-bit multiply, pairs of them add exactly in 32 bits, and the totals
// wrap modulo 2^32 in any order, so they equal SampleSums::add over the same
// points channel by channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pattern/sampling.h"

namespace kelmar {

// The pattern's values laid out for ColourSums: per group of eight points
// i .. i+7, four rows of eight 16-bit values, row q holding points i+q and
// i+q+4 as (B, B, G, G, R, R, 0, 0); the points past the last whole group
// follow as R, G, B triples. red, green and blue hold n values each (0..255).
inline std::vector<int16_t> ColourLanes(const int32_t* red, const int32_t* green, const int32_t* blue, int n) {
  std::vector<int16_t> lanes;
  lanes.reserve(static_cast<size_t>(n) * 4 + 8);
  const int whole = n / 8 * 8;
  for (int i = 0; i < whole; i += 8) {
    for (int q = 0; q < 4; ++q) {
      for (const int32_t* channel : {blue, green, red}) {
        lanes.push_back(static_cast<int16_t>(channel[i + q]));
        lanes.push_back(static_cast<int16_t>(channel[i + q + 4]));
      }
      lanes.push_back(0);
      lanes.push_back(0);
    }
  }
  for (int i = whole; i < n; ++i) {
    for (const int32_t* channel : {red, green, blue}) lanes.push_back(static_cast<int16_t>(channel[i]));
  }
  return lanes;
}

// sums[0], [1], [2]: red, green and blue (bytes 2, 1 and 0 of a pixel).
inline void ColourSums(const uint8_t* base, const ptrdiff_t* offsets, const int16_t* lanes, int n, SampleSums* sums) {
  const auto pixel = [&](int i) {
    uint32_t v;
    std::memcpy(&v, base + offsets[i], sizeof v);
    return v;
  };
  int i = 0;
  sums[0] = sums[1] = sums[2] = SampleSums{};
#if defined(__SSE2__)
  const __m128i ones = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  __m128i sum = zero, squares = zero, cross = zero;
  const auto add = [&](__m128i v, const int16_t* p) {
    sum = _mm_add_epi32(sum, _mm_madd_epi16(v, ones));
    squares = _mm_add_epi32(squares, _mm_madd_epi16(v, v));
    cross = _mm_add_epi32(cross, _mm_madd_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  };
  for (; i + 8 <= n; i += 8, lanes += 32) {
    const int a0 = static_cast<int>(pixel(i)), a1 = static_cast<int>(pixel(i + 1));
    const int a2 = static_cast<int>(pixel(i + 2)), a3 = static_cast<int>(pixel(i + 3));
    const int b0 = static_cast<int>(pixel(i + 4)), b1 = static_cast<int>(pixel(i + 5));
    const int b2 = static_cast<int>(pixel(i + 6)), b3 = static_cast<int>(pixel(i + 7));
    const __m128i a = _mm_set_epi32(a3, a2, a1, a0), b = _mm_set_epi32(b3, b2, b1, b0);
    // Bytes of pixels i+q and i+q+4 side by side: B B G G R R X X.
    const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
    add(_mm_unpacklo_epi8(low, zero), lanes);
    add(_mm_unpackhi_epi8(low, zero), lanes + 8);
    add(_mm_unpacklo_epi8(high, zero), lanes + 16);
    add(_mm_unpackhi_epi8(high, zero), lanes + 24);
  }
  // Lanes 2, 1, 0: red, green, blue; lane 3 holds the fourth bytes.
  alignas(16) uint32_t s[4], q[4], c[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(s), sum);
  _mm_store_si128(reinterpret_cast<__m128i*>(q), squares);
  _mm_store_si128(reinterpret_cast<__m128i*>(c), cross);
  for (int ch = 0; ch < 3; ++ch) sums[ch] = SampleSums{s[2 - ch], q[2 - ch], c[2 - ch]};
#else
  for (; i + 8 <= n; i += 8, lanes += 32) {
    for (int k = 0; k < 8; ++k) {
      const uint32_t v = pixel(i + k);
      const int16_t* row = lanes + 8 * (k % 4) + k / 4;
      for (int ch = 0; ch < 3; ++ch) sums[ch].add((v >> (8 * (2 - ch))) & 0xff, static_cast<uint32_t>(row[4 - 2 * ch]));
    }
  }
#endif
  for (; i < n; ++i, lanes += 3) {
    const uint32_t v = pixel(i);
    for (int ch = 0; ch < 3; ++ch) sums[ch].add((v >> (8 * (2 - ch))) & 0xff, static_cast<uint32_t>(lanes[ch]));
  }
}

}  // namespace kelmar
