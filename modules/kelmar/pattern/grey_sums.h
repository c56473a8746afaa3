// The sums of one grey score: n bytes read at base + offsets[i] against the
// pattern's values held as 16-bit ints. Each byte product fits a 16 x 16-bit
// multiply, and pairs of them add exactly in 32 bits; the totals wrap modulo
// 2^32 in any order, so they equal SampleSums::add over the same points.
// Where the plane holds a readable byte after every sample (`padded`), each
// point is read as a 16-bit word straight into its lane and one mask drops
// the byte after it: a point costs two instructions instead of three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pattern/sampling.h"

namespace kelmar {

namespace detail {

// Point o of base in a lane's low byte: the byte alone, or the word from it
// whose high byte the caller masks off.
template <bool kWords>
inline int Lane(const uint8_t* base, ptrdiff_t o) {
  if constexpr (kWords) {
    uint16_t w;
    std::memcpy(&w, base + o, sizeof w);
    return w;
  } else {
    return base[o];
  }
}

template <bool kWords>
inline SampleSums GreySums(const uint8_t* base, const ptrdiff_t* offsets, const int16_t* pattern, int n) {
  SampleSums s;
  int i = 0;
#if defined(__SSE2__)
  const __m128i ones = _mm_set1_epi16(1);
  __m128i sum = _mm_setzero_si128(), squares = sum, cross = sum;
  for (; i + 8 <= n; i += 8) {
    const ptrdiff_t* o = offsets + i;
    __m128i v = _mm_cvtsi32_si128(Lane<kWords>(base, o[0]));
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[1]), 1);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[2]), 2);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[3]), 3);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[4]), 4);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[5]), 5);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[6]), 6);
    v = _mm_insert_epi16(v, Lane<kWords>(base, o[7]), 7);
    if constexpr (kWords) v = _mm_and_si128(v, _mm_set1_epi16(0xff));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + i));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(v, ones));
    squares = _mm_add_epi32(squares, _mm_madd_epi16(v, v));
    cross = _mm_add_epi32(cross, _mm_madd_epi16(v, p));
  }
  const auto total = [](__m128i x) {
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
  };
  s.sum = total(sum);
  s.squares = total(squares);
  s.cross = total(cross);
#endif
  for (; i < n; ++i) s.add(base[offsets[i]], static_cast<uint32_t>(pattern[i]));
  return s;
}

}  // namespace detail

// `padded`: a byte after every point may be read.
inline SampleSums GreySums(const uint8_t* base, const ptrdiff_t* offsets, const int16_t* pattern, int n,
                           bool padded = false) {
  return padded ? detail::GreySums<true>(base, offsets, pattern, n)
                : detail::GreySums<false>(base, offsets, pattern, n);
}

}  // namespace kelmar
