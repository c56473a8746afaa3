// The geometry of a path from a mark of one scan line to a mark of a line
// further on, shared by the paths counted one by one (dm_path_scores.cpp) and
// those counted in lanes (dm_path_scores_avx512.cpp), which must agree pixel
// for pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace dunsel {

// Neighbouring scan lines of a family lie this many pixels apart.
constexpr int kLineSpacing = 7;
// A path moves at most this many columns along the lines per line it crosses:
// marks k lines apart join within a window of kWindowPerLine k columns.
constexpr int kWindowPerLine = 8;
inline constexpr int PathWindow(int k) { return kWindowPerLine * k; }

// The pixels a path of (dx, dy) steps after its first: its length rounded
// half up (the root of a whole number is never half-way between two), at
// least one.
inline int PathSpan(int dx, int dy) {
  return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
}

// n / d rounded down and its remainder (0 <= r < d), for d > 0.
struct FloorQuotient {
  int q, r;
};
inline FloorQuotient FloorDiv(int n, int d) {
  int q = n / d, r = n - q * d;
  if (r < 0) r += d, --q;
  return {q, r};
}

// Pixel k of a path of `span` pixels moving d in one coordinate lies
// floor(k / span * d + 1/2) on from its first, the whole quotient of
// (2 k d + span) / (2 span); a remainder of 0 is exactly half-way.
inline FloorQuotient PathStep(int k, int d, int span) { return FloorDiv(2 * k * d + span, 2 * span); }

// The window's bits: those of columns c - w..c + w (w < 32).
inline uint64_t WindowMask(int w) { return (uint64_t{2} << (2 * w)) - 1; }
// The marks of a line's bits (set from a word before column 0 on) within
// columns c - w..c + w, as bits from c - w on.
[[gnu::always_inline]] inline uint64_t WindowBits(const uint64_t* bits, int c, int w) {
  const int at = c - w + 64, word = at >> 6, shift = at & 63;
  const uint64_t v = (bits[word] >> shift) | ((bits[word + 1] << 1) << (63 - shift));
  return v & WindowMask(w);
}
// The first and one past the last list place of the window's marks.
[[gnu::always_inline]] inline std::pair<int, int> WindowMarks(uint64_t window, const int* index, int c, int w) {
  if (window == 0) return {0, 0};
  return {index[c - w + __builtin_ctzll(window)], index[c - w + 63 - __builtin_clzll(window)] + 1};
}

}  // namespace dunsel
