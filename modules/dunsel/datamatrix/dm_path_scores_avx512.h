// The misses of many paths of one gap between two scan lines, counted side
// by side: 64 paths a vector, a byte each, one row of the gap at a time.
// Where the processor lacks byte permutes across a vector the paths are
// counted one by one (dm_path_scores.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reader2d.h"

namespace dunsel {

// The pixels of a gap's path shapes row by row. A path leaves a mark on one
// line and crosses `rows` rows of the plane to the next line; shape s moves
// along the rows by along[s] and across them by `across`, and pixel k of it
// lies at floor((2 k along + span) / (2 span)) along and likewise across,
// span the rounded length. Every row after the first holds one pixel of each
// shape or two.
struct LaneShapes {
  static constexpr int kLanes = 64;
  // A run's paths read the bytes of two vectors of every row.
  static constexpr int kRunBytes = 2 * kLanes;
  int rows = 0;
  int reach = 0;                      // the most columns a pixel lies along from its path's start
  std::vector<int8_t> first, second;  // per row and shape: the columns of its first and second pixel
  std::vector<uint8_t> twice;         // per row and shape: 0xff where it holds two pixels
  std::vector<uint8_t> anyTwice;      // per row
  std::vector<uint8_t> spans;         // per shape: its pixels after the first
  // False where the shapes don't fit the lanes (over kLanes shapes, a pixel
  // after the first in the first row, one reaching 64 columns along).
  bool Set(const std::vector<int>& along, int across);
  bool Holds(const std::vector<int>& along, int across) const { return across == across_ && along == along_; }

 private:
  std::vector<int> along_;
  int across_ = 0;
};

// The shapes of the few gaps a family's lines make (their spacing varies by
// a pixel), kept from gap to gap: null where they don't fit the lanes.
class LaneShapeCache {
 public:
  const LaneShapes* Of(const std::vector<int>& along, int across);

 private:
  std::vector<LaneShapes> held_;
  std::vector<bool> fits_;
  size_t next_ = 0, last_ = 0;
};

// Whether the counting runs in lanes here; tests turn the lanes off to hold
// the counting one by one to the same counts.
bool LanesAvailable();
void UseLanes(bool on);

// The paths from each of the `count` marks of a line to the marks of the
// next line within `window` columns of it, whose columns are set in `bitsB`
// from a word before column 0 on and whose list places `indexB` gives by
// column: the mark's first path in first[i] and its first mark of the next
// line in toLo[i]; the paths' shapes (the other mark's column less the
// mark's, plus the window) in order into `shape`, which holds kLanes bytes
// more than the paths. Returns the paths.
size_t ListPaths(const ScanFamily::Mark* marks, size_t count, const uint64_t* bitsB, const int* indexB, int window,
                 int* toLo, int* first, uint8_t* shape);

// A path's u and v as it comes first or second in a triple: u in the low
// half, v in the high, so that one minimum in word lanes takes both.
using ScorePair = uint32_t;
inline ScorePair Pair(int u, int v) {
  return static_cast<uint32_t>(static_cast<uint16_t>(u)) | static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16;
}
inline int PairU(ScorePair p) { return static_cast<int16_t>(p & 0xffff); }
inline int PairV(ScorePair p) { return static_cast<int16_t>(p >> 16); }
inline ScorePair MinPair(ScorePair a, ScorePair b) {
#if defined(__SSE2__)
  return static_cast<ScorePair>(
      _mm_cvtsi128_si32(_mm_min_epi16(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
#else
  return Pair(std::min(PairU(a), PairU(b)), std::min(PairV(a), PairV(b)));
#endif
}

// The paths of a run of `lanes` (at most kLanes) scored: path l has shape
// shape[l] and leaves the run's mark slot[l], whose path starts at byte
// base[slot] of the run of 128 bytes at `origin`; row t of the gap is t
// `step` bytes on. The path's pixels 1..span miss where their bytes hold
// `exactBit` (e of them) or `nearBit` (n); as it comes second its u is
// 4 n - span and its v 2 e - span, as it comes first those plus the mark's
// ownU and ownV. leaves[l] is the least of seconds[l] and those of the
// lanes before it of its slot; slots run in order.
struct LaneScores {
  ScorePair *firsts, *seconds, *leaves;
};
struct LaneMarks {
  const uint8_t* base;
  const int8_t *ownU, *ownV;
};
void CountLanes(const LaneShapes& g, const uint8_t* origin, ptrdiff_t step, const uint8_t* shape, const uint8_t* slot,
                const LaneMarks& marks, int lanes, uint8_t exactBit, uint8_t nearBit, const LaneScores& out);

}  // namespace dunsel
