// The paths between the marks of two scan lines of a family, scored one by
// one; where the processor has the byte permutes, the gaps whose lines run
// along the rows are scored in lanes (dm_path_scores_avx512.cpp) to the same
// scores.
//
// A finder leg is a straight solid bar, so its edge is crossed wherever a scan
// line would cross the leg, not only on the lines that traced it; a texture's
// three marks line up by chance and the edge comes and goes between them.
// A triple of marks p, q, r stands when the path p -> q -> r (q counted once)
// misses the step of the marks' polarity, as a scan line of the family sees
// it, at no more than half its pixels between the pixel and the next (exact)
// and at no more than a quarter of them within a pixel of that (near). A
// point is the last sample before its step, so the edge lies half a step on.
//
// The path p -> q is the path a -> b from a mark of one line to a mark of
// the line k on, as is q -> r; the triple counts the first's pixels 0..span
// and the second's pixels 1..span. Pixel 0 of a path is its first mark: a
// path's count of its pixels 1..span serves both uses, the first mark's own
// byte added where the path comes first. With n and e the near and exact
// misses of a path and s the pixels it counts, the triple stands exactly when
//   u1 + u2 <= 0 and v1 + v2 <= 0, for u = 4 n - s and v = 2 e - s
// (whole misses are at most a quarter and a half of the whole pixels, or of
// those rounded down to a whole quarter and half, alike).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dm_location.h"
#include "dm_path_scores_avx512.h"
#include "reader2d.h"

namespace dunsel {

// The pixels of a path of one shape (dx, dy) as offsets from its first in
// the plane's bytes, the same for every path of that shape: pixel k is
// floor(x0 + k / span * dx + 0.5), a whole quotient of (2 k dx + span) /
// (2 span). Where a remainder is 0 (exactly half-way) the reals round it half
// up far enough from the frame's origin (the offsets `up`); nearer to it such
// a pixel is marked in `exact` where the reals may round it down for some x0
// (RoundsDown, a few pixels of a few shapes) and computed as they compute it.
// The offsets of a shape are padded with pixel 0's to a multiple of four.
struct PathShape {
  int32_t pixels;  // start of the offsets of pixels 0..span in the pool
  int16_t span;
  int8_t padding;  // offsets past the span, of pixel 0, making the count a multiple of 4
  bool exact;      // some pixel of `exact` is kHalfWay
};
class PathShapes {
 public:
  static constexpr int32_t kHalfWay = INT32_MIN;
  // Shapes for a plane of rows `row` apart, those within `reach` held.
  void Reset(ptrdiff_t row, int reach) {
    if (row == row_ && reach == reach_) return;
    row_ = row;
    reach_ = reach;
    index_.assign(static_cast<size_t>(2 * reach + 1) * (2 * reach + 1), PathShape{-1, 0, 0, false});
    up_.clear();
    exact_.clear();
  }
  PathShape Of(int dx, int dy) {
    const bool held = std::abs(dx) <= reach_ && std::abs(dy) <= reach_;
    const size_t key = held ? static_cast<size_t>(dy + reach_) * (2 * reach_ + 1) + (dx + reach_) : 0;
    if (held && index_[key].pixels >= 0) [[likely]]
      return index_[key];
    return Make(dx, dy, held, key);
  }
  const int32_t* offsets(bool halfUp) const { return halfUp ? up_.data() : exact_.data(); }

 private:
  [[gnu::noinline]] PathShape Make(int dx, int dy, bool held, size_t key);
  static bool RoundsDown(int k, int span, int d, int remainder);
  ptrdiff_t row_ = -1;
  int reach_ = -1;
  std::vector<PathShape> index_;
  std::vector<int32_t> up_, exact_;
};

// A family's miss bytes as its walks read them, a mark at (u, v): as the
// plane's rows hold them, or the vertical family's from its transposed copy
// where the plane has one, so that its paths, which run across the lines,
// read neighbouring bytes as the horizontal family's do.
struct MissView {
  const uint8_t* data;
  ptrdiff_t row;
  int u0, v0;
  bool swap;
  MissView(const EdgeMissPlane& plane, int direction)
      : data(Swaps(plane, direction) ? plane.columns() : plane.rows()),
        row(Swaps(plane, direction) ? plane.depth : plane.width),
        u0(Swaps(plane, direction) ? plane.y0 : plane.x0),
        v0(Swaps(plane, direction) ? plane.x0 : plane.y0),
        swap(Swaps(plane, direction)) {}
  static bool Swaps(const EdgeMissPlane& plane, int direction) { return direction == kVertical && plane.transposed; }
  int u(const ScanFamily::Mark& m) const { return swap ? m.y : m.x; }
  int v(const ScanFamily::Mark& m) const { return swap ? m.x : m.y; }
  const uint8_t* pixel(int u, int v) const { return data + static_cast<ptrdiff_t>(v - v0) * row + (u - u0); }
  const uint8_t* pixel(const ScanFamily::Mark& m) const { return pixel(u(m), v(m)); }
};

// The misses one byte of the plane counts for one polarity of the family:
// exact in the low half, near in the high.
struct MissTable {
  uint32_t of[256];
  uint8_t exact, near;
  MissTable(int exactBit, int nearBit) : exact(static_cast<uint8_t>(exactBit)), near(static_cast<uint8_t>(nearBit)) {
    for (int b = 0; b < 256; ++b) of[b] = ((b & exactBit) != 0 ? 1u : 0u) + ((b & nearBit) != 0 ? 1u << 16 : 0u);
  }
};

// u and v of a path as it comes first and second in a triple.
struct PathScore {
  int16_t u1, v1, u2, v2;
};

constexpr int16_t kNoPath = INT16_MAX / 2;

// The paths of one polarity from the marks of a line to those of the line k
// on within the window, scored; and for each mark the least u and v of the
// paths that leave it (where it is the middle of a triple, they come
// second) and of those that reach it (first).
struct PathGap {
  const std::vector<ScanFamily::Mark>* from = nullptr;
  const std::vector<ScanFamily::Mark>* to = nullptr;
  std::vector<int> toLo, first;            // per mark of `from`: its first mark of `to` and its first path
  std::vector<ScorePair> firsts, seconds;  // per path: its scores as it comes first and second
  std::vector<ScorePair> leave;            // per mark of `from`: the least seconds of its paths
  std::vector<ScorePair> reach;            // per mark of `to`: the least firsts of the paths to it
  std::vector<ScorePair> leaves;           // per lane of a run: see CountLanes
  std::vector<PathShape> byColumns;        // of the paths from a column, by the other's column
  std::vector<int> along;                  // of the same: how far they move along the lines
  std::vector<uint8_t> pathShape;          // per path: its shape's place in byColumns
  std::vector<uint8_t> laneSlot;           // per lane of a run: its mark's slot
  void Lay(const ScanFamily& f, int polarity, int lineA, int lineB, int window, const MissTable& table,
           const MissView& misses, PathShapes& shapes, LaneShapeCache& laneShapes);
  // A path's scores, and the least of those leaving its first mark (lu, lv)
  // and reaching its last.
  [[gnu::always_inline]] void Put(size_t path, size_t j, const PathScore& sc, int16_t& lu, int16_t& lv) {
    firsts[path] = Pair(sc.u1, sc.v1);
    seconds[path] = Pair(sc.u2, sc.v2);
    lu = std::min(lu, sc.u2);
    lv = std::min(lv, sc.v2);
    reach[j] = MinPair(reach[j], firsts[path]);
  }
  // Lay's paths of an axial gap whose lines run along the rows, listed and
  // scored in lanes (ListPaths, CountLanes): runs of paths whose starts lie
  // close enough together that their pixels fall in 128 bytes of every row,
  // a mark's paths in one run.
  void LayInLanes(const std::vector<ScanFamily::Mark>& a, const std::vector<ScanFamily::Mark>& b, const uint64_t* bitsB,
                  const int* indexB, int window, int across, const MissTable& table, const MissView& misses,
                  PathShapes& shapes, const LaneShapes& lanes);
  ScorePair firstOf(int i, int j) const {
    return firsts[static_cast<size_t>(first[static_cast<size_t>(i)] + j - toLo[static_cast<size_t>(i)])];
  }
};

}  // namespace dunsel
