// Edge matrices of the two scan-line families and the edge segments linked
// across them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dm_location.h"
#include "dm_path_lanes.h"
#include "dm_profile.h"

namespace dunsel {

namespace {

// True when the three points lie within 45 (factor 0.5) or about 18 (0.1)
// degrees of a straight line through the middle one.
bool Straight(double ax, double ay, double bx, double by, double factor) {
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, dot = ax * bx + ay * by;
  return factor * a2 * b2 > std::abs(dot * dot - a2 * b2);
}

// Straight(..., 0.5) in whole numbers: the products of a triple's columns
// and line distances are exact either way.
bool StraightWide(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  const int64_t a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, dot = ax * bx + ay * by;
  const int64_t d = dot * dot - a2 * b2;
  return a2 * b2 > 2 * (d < 0 ? -d : d);
}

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
  [[gnu::noinline]] PathShape Make(int dx, int dy, bool held, size_t key) {
    // The root of a whole number is never half-way between two: rounding it
    // half up is lround of the hypotenuse.
    const int span = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    PathShape shape{static_cast<int32_t>(up_.size()), static_cast<int16_t>(span),
                    static_cast<int8_t>(3 - (span + 3) % 4), false};
    const int den = 2 * span;
    for (int k = 0; k <= span; ++k) {
      const int nx = 2 * k * dx + span, ny = 2 * k * dy + span;
      int qx = nx / den, rx = nx - qx * den, qy = ny / den, ry = ny - qy * den;
      if (rx < 0) rx += den, --qx;
      if (ry < 0) ry += den, --qy;
      up_.push_back(static_cast<int32_t>(qy * row_ + qx));
      exact_.push_back(RoundsDown(k, span, dx, rx) || RoundsDown(k, span, dy, ry) ? kHalfWay : up_.back());
      shape.exact = shape.exact || exact_.back() == kHalfWay;
    }
    for (int k = 0; k < shape.padding; ++k) {
      up_.push_back(0);
      exact_.push_back(0);
    }
    if (held) index_[key] = shape;
    return shape;
  }
  // Whether the reals may round the coordinate of pixel k of (d, span) down
  // from a half-way point c + k / span * d + 1/2 (a whole number, remainder 0)
  // for some c >= 0: only when k / span * d falls below its exact value in
  // doubles, as it seldom does; otherwise c + k / span * d + 0.5 reaches the
  // whole number for every c, rounding being monotonic.
  static bool RoundsDown(int k, int span, int d, int remainder) {
    if (remainder != 0) return false;
    const double exact = (2.0 * k * d) / (2.0 * span);  // an odd multiple of 1/2, held exactly
    return static_cast<double>(k) / span * d < exact;
  }
  ptrdiff_t row_ = -1;
  int reach_ = -1;
  std::vector<PathShape> index_;
  std::vector<int32_t> up_, exact_;
};

// Coordinates from which on x0 + k / span * dx + 0.5 in doubles rounds a
// half-way pixel up, whatever the error of k / span * dx: that error is
// under half the spacing of doubles there for the steps of a path.
constexpr int kHalfUpFrom = 300, kHalfUpSteps = 64;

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
using Mark = ScanFamily::Mark;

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
  int u(const Mark& m) const { return swap ? m.y : m.x; }
  int v(const Mark& m) const { return swap ? m.x : m.y; }
  const uint8_t* pixel(int u, int v) const { return data + static_cast<ptrdiff_t>(v - v0) * row + (u - u0); }
  const uint8_t* pixel(const Mark& m) const { return pixel(u(m), v(m)); }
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

// Misses of the path's pixels 1..span, four at a time: the padding pixels
// are pixel 0, whose misses `own` are taken off again.
[[gnu::always_inline]] inline uint32_t CountMisses(const uint8_t* first, const int32_t* offsets, const PathShape& shape,
                                                   uint32_t own, const MissTable& table) {
  uint32_t m = 0 - shape.padding * own;
  for (const int32_t *o = offsets + 1, *end = o + shape.span + shape.padding; o != end; o += 4)
    m += table.of[first[o[0]]] + table.of[first[o[1]]] + table.of[first[o[2]]] + table.of[first[o[3]]];
  return m;
}
// The same where some pixels are decided as the reals decide them.
[[gnu::noinline]] uint32_t CountMissesExactly(const Mark& a, const Mark& b, const int32_t* offsets, int span,
                                              const MissTable& table, const MissView& misses) {
  const int au = misses.u(a), av = misses.v(a), du = misses.u(b) - au, dv = misses.v(b) - av;
  const uint8_t* first = misses.pixel(au, av);
  uint32_t m = 0;
  for (int k = 1; k <= span; ++k) {
    if (const int32_t o = offsets[k]; o != PathShapes::kHalfWay) {
      m += table.of[first[o]];
    } else {
      const double t = static_cast<double>(k) / span;
      m += table.of[*misses.pixel(static_cast<int>(std::floor(au + t * du + 0.5)),
                                  static_cast<int>(std::floor(av + t * dv + 0.5)))];
    }
  }
  return m;
}
// The score of a path of `span` pixels missing m; as it comes first it also
// counts its first mark, whose misses own add to u and v `firstU` and
// `firstV` (OwnScore).
[[gnu::always_inline]] inline PathScore ScoreOf(uint32_t m, int span, int firstU, int firstV) {
  const int u = 4 * static_cast<int>(m >> 16) - span, v = 2 * static_cast<int>(m & 0xffff) - span;
  return PathScore{static_cast<int16_t>(u + firstU), static_cast<int16_t>(v + firstV), static_cast<int16_t>(u),
                   static_cast<int16_t>(v)};
}
[[gnu::always_inline]] inline std::pair<int, int> OwnScore(uint32_t own) {
  return {4 * static_cast<int>(own >> 16) - 1, 2 * static_cast<int>(own & 0xffff) - 1};
}
// Whether half-way pixels of the path from a to b round up (see kHalfUpFrom).
[[gnu::always_inline]] inline bool HalfUp(const Mark& a, const Mark& b) {
  const int dx = b.x - a.x, dy = b.y - a.y;
  return std::min({a.x, b.x, a.y, b.y}) >= kHalfUpFrom && std::abs(dx) <= kHalfUpSteps && std::abs(dy) <= kHalfUpSteps;
}

// Counts the misses of the path from a to b and scores it; `own` holds the
// misses of a's byte.
PathScore Score(const Mark& a, const Mark& b, uint32_t own, const MissTable& table, const MissView& misses,
                PathShapes& shapes) {
  const PathShape shape = shapes.Of(misses.u(b) - misses.u(a), misses.v(b) - misses.v(a));
  uint32_t m;
  if (!shape.exact || HalfUp(a, b)) {
    m = CountMisses(misses.pixel(a), shapes.offsets(true) + shape.pixels, shape, own, table);
  } else {
    m = CountMissesExactly(a, b, shapes.offsets(false) + shape.pixels, shape.span, table, misses);
  }
  const auto [firstU, firstV] = OwnScore(own);
  return ScoreOf(m, shape.span, firstU, firstV);
}

constexpr int16_t kNoPath = INT16_MAX / 2;

// The marks of a line's bits within columns c - w..c + w (w < 32), as bits
// from c - w on.
[[gnu::always_inline]] inline uint64_t WindowBits(const uint64_t* bits, int c, int w) {
  const int at = c - w + 64, word = at >> 6, shift = at & 63;
  const uint64_t v = (bits[word] >> shift) | ((bits[word + 1] << 1) << (63 - shift));
  return v & ((uint64_t{2} << (2 * w)) - 1);
}
// The first and one past the last list place of the window's marks.
[[gnu::always_inline]] inline std::pair<int, int> WindowMarks(uint64_t window, const int* index, int c, int w) {
  if (window == 0) return {0, 0};
  return {index[c - w + __builtin_ctzll(window)], index[c - w + 63 - __builtin_clzll(window)] + 1};
}

// The paths of one polarity from the marks of a line to those of the line k
// on within the window, scored; and for each mark the least u and v of the
// paths that leave it (where it is the middle of a triple, they come
// second) and of those that reach it (first).
struct PathGap {
  const std::vector<Mark>* from = nullptr;
  const std::vector<Mark>* to = nullptr;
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
           const MissView& misses, PathShapes& shapes, LaneShapeCache& laneShapes) {
    const std::vector<Mark>& a = f.byPolarity[polarity][static_cast<size_t>(lineA)];
    const std::vector<Mark>& b = f.byPolarity[polarity][static_cast<size_t>(lineB)];
    from = &a;
    to = &b;
    const size_t na = a.size(), nb = b.size();
    toLo.resize(na);
    first.resize(na);
    leave.resize(na);
    reach.assign(nb, Pair(kNoPath, kNoPath));
    const size_t most = na * static_cast<size_t>(2 * window + 1);
    if (firsts.size() < most) {
      firsts.resize(most);
      seconds.resize(most);
    }
    byColumns.resize(static_cast<size_t>(2 * window + 1));
    const uint64_t* bitsB = f.bitsOf(polarity, lineB);
    const int* indexB = f.indexOf(lineB);
    // Along rows or columns every path of the gap crosses the same distance
    // between the lines and its shape follows from its marks' columns.
    const ScanFamily::Axis& axisA = f.axes[static_cast<size_t>(lineA)];
    const ScanFamily::Axis& axisB = f.axes[static_cast<size_t>(lineB)];
    const int across = axisB.fixed - axisA.fixed, shift = axisB.start - axisA.start;
    const bool axial = axisA.step != 0 && axisA.step == axisB.step && axisA.row == axisB.row &&
                       std::abs(across) <= kHalfUpSteps && std::abs(shift) + window <= kHalfUpSteps;
    if (axial) {
      along.resize(static_cast<size_t>(2 * window + 1));
      for (int d = -window; d <= window; ++d) {
        const int moved = shift + axisA.step * d;
        along[static_cast<size_t>(d + window)] = moved;
        byColumns[static_cast<size_t>(d + window)] =
            axisA.row != misses.swap ? shapes.Of(moved, across) : shapes.Of(across, moved);
      }
      // The lines run along the rows the walks read.
      if (axisA.row != misses.swap && LanesAvailable()) {
        if (const LaneShapes* lanes = laneShapes.Of(along, across)) {
          LayInLanes(a, b, bitsB, indexB, window, across, table, misses, shapes, *lanes);
          return;
        }
      }
    }
    const int32_t* up = shapes.offsets(true);
    size_t path = 0;
    for (size_t i = 0; i < na; ++i) {
      const Mark& ma = a[i];
      const auto [lo, hi] = WindowMarks(WindowBits(bitsB, ma.col, window), indexB, ma.col, window);
      toLo[i] = lo;
      first[i] = static_cast<int>(path);
      const uint32_t own = table.of[*misses.pixel(ma)];
      const auto [firstU, firstV] = OwnScore(own);
      int16_t lu = kNoPath, lv = kNoPath;
      if (axial) {
        const uint8_t* pixel0 = misses.pixel(ma);
        const bool far = std::min(ma.x, ma.y) >= kHalfUpFrom;
        const PathShape* shapeAt = byColumns.data() + window - ma.col;
        for (int j = lo; j < hi; ++j, ++path) {
          const Mark& mb = b[static_cast<size_t>(j)];
          const PathShape& shape = shapeAt[mb.col];
          const uint32_t m =
              !shape.exact || (far && std::min(mb.x, mb.y) >= kHalfUpFrom)
                  ? CountMisses(pixel0, up + shape.pixels, shape, own, table)
                  : CountMissesExactly(ma, mb, shapes.offsets(false) + shape.pixels, shape.span, table, misses);
          Put(path, static_cast<size_t>(j), ScoreOf(m, shape.span, firstU, firstV), lu, lv);
        }
      } else {
        for (int j = lo; j < hi; ++j, ++path)
          Put(path, static_cast<size_t>(j), Score(ma, b[static_cast<size_t>(j)], own, table, misses, shapes), lu, lv);
      }
      leave[i] = Pair(lu, lv);
    }
  }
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
  void LayInLanes(const std::vector<Mark>& a, const std::vector<Mark>& b, const uint64_t* bitsB, const int* indexB,
                  int window, int across, const MissTable& table, const MissView& misses, PathShapes& shapes,
                  const LaneShapes& lanes) {
    constexpr int kLanes = LaneShapes::kLanes;
    static_assert(sizeof(Mark) == 3 * sizeof(int));
    const size_t na = a.size();
    if (na == 0) return;
    if (pathShape.size() < firsts.size() + kLanes) pathShape.resize(firsts.size() + kLanes);
    const size_t paths =
        ListPaths(&a[0].col, 3, na, bitsB, indexB, window, toLo.data(), first.data(), pathShape.data());
    laneSlot.resize(2 * kLanes);
    leaves.resize(kLanes);
    std::fill(leave.begin(), leave.end(), Pair(kNoPath, kNoPath));
    bool exactShapes = false;
    for (const PathShape& ps : byColumns) exactShapes = exactShapes || ps.exact;
    const int spread = 127 - 2 * lanes.reach;
    const ptrdiff_t step = across > 0 ? misses.row : -misses.row;
    // Per mark slot of the run: its mark, start, own scores, and its first
    // path's mark of `to` less its first lane.
    int slotMark[kLanes + 1], slotU[kLanes + 1], slotTo[kLanes + 1], slotStart[kLanes + 1];
    alignas(64) uint8_t slotBase[kLanes];
    alignas(64) int8_t slotOwnU[kLanes + 1], slotOwnV[kLanes + 1];
    int n = 0, slots = 0, lowest = 0, highest = 0, nearest = INT32_MAX;
    size_t at = 0;  // the run's first path
    auto score = [&] {
      if (n == 0) return;
      const int from = lowest - lanes.reach;
      for (int s = 0; s < slots; ++s) slotBase[s] = static_cast<uint8_t>(slotU[s] - from);
      CountLanes(lanes, misses.pixel(from, misses.v(a[0])), step, pathShape.data() + at, laneSlot.data(),
                 LaneMarks{slotBase, slotOwnU, slotOwnV}, n, table.exact, table.near,
                 LaneScores{firsts.data() + at, seconds.data() + at, leaves.data()});
      // Near the frame's origin some shapes' pixels are counted again as
      // the reals round them; a path's marks lie within 64 pixels.
      if (exactShapes && nearest < kHalfUpFrom + 64) [[unlikely]] {
        for (int l = 0; l < n; ++l) {
          const int s = laneSlot[static_cast<size_t>(l)];
          const Mark& ma = a[static_cast<size_t>(slotMark[s])];
          const Mark& mb = b[static_cast<size_t>(slotTo[s] + l)];
          const PathShape& ps = byColumns[pathShape[at + static_cast<size_t>(l)]];
          if (!ps.exact || (std::min(ma.x, ma.y) >= kHalfUpFrom && std::min(mb.x, mb.y) >= kHalfUpFrom)) continue;
          const uint32_t m = CountMissesExactly(ma, mb, shapes.offsets(false) + ps.pixels, ps.span, table, misses);
          const PathScore sc = ScoreOf(m, ps.span, slotOwnU[s], slotOwnV[s]);
          const size_t p = at + static_cast<size_t>(l);
          firsts[p] = Pair(sc.u1, sc.v1);
          seconds[p] = Pair(sc.u2, sc.v2);
        }
        // The slots' least seconds again.
        for (int l = 0; l < n; ++l) {
          const ScorePair sc = seconds[at + static_cast<size_t>(l)];
          leaves[static_cast<size_t>(l)] =
              l > 0 && laneSlot[static_cast<size_t>(l) - 1] == laneSlot[static_cast<size_t>(l)]
                  ? MinPair(leaves[static_cast<size_t>(l) - 1], sc)
                  : sc;
        }
      }
      for (int l = 0; l < n; ++l) {
        const size_t j = static_cast<size_t>(slotTo[laneSlot[static_cast<size_t>(l)]] + l);
        reach[j] = MinPair(reach[j], firsts[at + static_cast<size_t>(l)]);
      }
      slotStart[slots] = n;
      for (int s = 0; s < slots; ++s)
        leave[static_cast<size_t>(slotMark[s])] = leaves[static_cast<size_t>(slotStart[s + 1] - 1)];
      at += static_cast<size_t>(n);
      n = slots = 0;
      nearest = INT32_MAX;
    };
    for (size_t i = 0; i < na; ++i) {
      const Mark& ma = a[i];
      const int count = (i + 1 < na ? first[i + 1] : static_cast<int>(paths)) - first[i], u = misses.u(ma);
      if (n + count > kLanes || (n > 0 && std::max(highest, u) - std::min(lowest, u) > spread)) score();
      lowest = n == 0 ? u : std::min(lowest, u);
      highest = n == 0 ? u : std::max(highest, u);
      nearest = std::min(nearest, std::min(ma.x, ma.y));
      const auto [ownU, ownV] = OwnScore(table.of[*misses.pixel(ma)]);
      slotMark[slots] = static_cast<int>(i);
      slotU[slots] = u;
      slotTo[slots] = toLo[i] - n;
      slotStart[slots] = n;
      slotOwnU[slots] = static_cast<int8_t>(ownU);
      slotOwnV[slots] = static_cast<int8_t>(ownV);
      std::memset(laneSlot.data() + n, slots, kLanes);
      slots += count > 0;
      n += count;
    }
    score();
  }
  ScorePair firstOf(int i, int j) const {
    return firsts[static_cast<size_t>(first[static_cast<size_t>(i)] + j - toLo[static_cast<size_t>(i)])];
  }
};

// A middle mark of a triple, its column and its place in its polarity's list.
struct Middle {
  int col, polarity, index;
};

// What the segment building keeps from run to run: the path shapes of each
// pass (for planes of one width), the paths of two gaps, the middle marks.
struct SegmentScratch {
  PathShapes shapes[3];
  LaneShapeCache lanes;
  PathGap gaps[2][2];
  std::vector<Middle> middles;
};

}  // namespace

// Read from the frame's rows instead of one callback a pixel.
bool ScanRowOrColumn(const Frame* frame, const TLine& line, SampleSlot& slot) {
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
  for (int i = 0; i < n; ++i, p += along) {
    const int walked = start + step * i;
    xs[i] = row ? walked : fixed;
    ys[i] = row ? fixed : walked;
    values[i] = bpp == 8 ? p[0] : (p[0] + p[1] + p[2]) / 3;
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
  f.lines = across > 0 ? static_cast<int>(across) / 7 : 0;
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
      if (!GetScanRectangularRegionLine(lc.frame, lc.region, f.lines, i, angle, &x0, &y0, &x1, &y1)) {
        f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
        continue;
      }
      f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
      if (const double len = std::hypot(x1 - x0, y1 - y0); len > 0) {
        f.stepX = (x1 - x0) / len;
        f.stepY = (y1 - y0) / len;
      }
      TLine line{};
      ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1);
      s.count = 0;
      ProfileScan scan{&s};
      const bool axial = ScanRowOrColumn(lc.frame, line, s);
      if (!axial) ScanLine(lc.frame, nullptr, &line, 1, &scan, CollectScanSample);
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
        uint64_t marked = 0;
        for (int j = 0; j < count; ++j) marked |= static_cast<uint64_t>(marks[c0 + j] != 0) << j;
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

bool FindLegTriples(ScanFamily& f, int direction, int k, const EdgeMissPlane& plane) {
  f.segments.clear();
  f.tripleStart.clear();
  if (2 * k >= f.lines) return false;
  const int window = 8 * k;
  const int shift = 4 * direction;
  // A path joins marks at most a window apart along lines 7 k or so apart.
  if (!f.scratch) f.scratch = std::make_shared<SegmentScratch>();
  SegmentScratch& scratch = *static_cast<SegmentScratch*>(f.scratch.get());
  PathShapes& shapes = scratch.shapes[k % 3];
  const MissView misses(plane, direction);
  shapes.Reset(misses.row, window + 8 * k + 2);
  const MissTable tables[2] = {{kExactFalling << shift, kNearFalling << shift},
                               {kExactRising << shift, kNearRising << shift}};
  // Every path is scored once. A middle mark has a standing triple only when
  // the least u (and v) of the paths reaching it and of those leaving it make
  // up for each other, which a texture's seldom do; its pairs are tried, in
  // the list's order, only then and only with paths that its other side's
  // best can make up for.
  std::vector<Middle>& middles = scratch.middles;
  const int rowTriples = (f.lines - 1) / k - 1;
  PathGap(&gaps)[2][2] = scratch.gaps;  // [gap % 2][polarity]; gap j joins lines j k and (j + 1) k
  auto lay = [&](int j) {
    for (int pol = 0; pol < 2; ++pol)
      gaps[j % 2][pol].Lay(f, pol, j * k, (j + 1) * k, window, tables[pol], misses, shapes, scratch.lanes);
  };
  lay(0);
  for (int t = 0; t < rowTriples; ++t) {
    lay(t + 1);
    f.tripleStart.push_back(static_cast<int>(f.segments.size()));
    const int p = t * k, q = p + k, r = q + k;
    const int64_t ayAll = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(r)];
    const int64_t byAll = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(p)];
    // The middle marks whose paths can make up for each other, by polarity,
    // then in column order.
    size_t split = 0;
    middles.clear();
    for (int pol = 0; pol < 2; ++pol) {
      const PathGap& g0 = gaps[t % 2][pol];
      const PathGap& g1 = gaps[(t + 1) % 2][pol];
      const std::vector<Mark>& Q = f.byPolarity[pol][static_cast<size_t>(q)];
      for (size_t iq = 0; iq < Q.size(); ++iq)
        if (PairU(g0.reach[iq]) + PairU(g1.leave[iq]) <= 0 && PairV(g0.reach[iq]) + PairV(g1.leave[iq]) <= 0 &&
            Q[iq].col >= 1)
          middles.push_back(Middle{Q[iq].col, pol, static_cast<int>(iq)});
      if (pol == 0) split = middles.size();
    }
    std::inplace_merge(middles.begin(), middles.begin() + static_cast<ptrdiff_t>(split), middles.end(),
                       [](const Middle& a, const Middle& b) { return a.col < b.col; });
    for (const Middle& middle : middles) {
      const int pol = middle.polarity;
      const size_t iq = static_cast<size_t>(middle.index);
      const PathGap& g0 = gaps[t % 2][pol];
      const PathGap& g1 = gaps[(t + 1) % 2][pol];
      const int reachU = PairU(g0.reach[iq]), reachV = PairV(g0.reach[iq]);
      const Mark& mq = f.byPolarity[pol][static_cast<size_t>(q)][iq];
      const std::vector<Mark>& P = *g0.from;
      const std::vector<Mark>& R = *g1.to;
      const auto [pLo, pHi] = WindowMarks(WindowBits(f.bitsOf(pol, p), mq.col, window), f.indexOf(p), mq.col, window);
      const auto [rLo, rHi] = WindowMarks(WindowBits(f.bitsOf(pol, r), mq.col, window), f.indexOf(r), mq.col, window);
      const size_t seconds = static_cast<size_t>(g1.first[iq]);
      for (int l = rLo; l < rHi; ++l) {
        const ScorePair second = g1.seconds[seconds + static_cast<size_t>(l - rLo)];
        const int u2 = PairU(second), v2 = PairV(second);
        if (u2 + reachU > 0 || v2 + reachV > 0) continue;
        const Mark& mr = R[static_cast<size_t>(l)];
        for (int i = pLo; i < pHi; ++i) {
          const ScorePair first = g0.firstOf(i, static_cast<int>(iq));
          if (PairU(first) + u2 > 0 || PairV(first) + v2 > 0) continue;
          const Mark& mp = P[static_cast<size_t>(i)];
          if (!StraightWide(mq.col - mr.col, ayAll, mq.col - mp.col, byAll)) continue;
          f.segments.push_back(LegSegment{mp.x, mq.x, mr.x, mp.y, mq.y, mr.y, pol == 1, true});
        }
      }
    }
  }
  f.tripleStart.push_back(static_cast<int>(f.segments.size()));
  return !f.segments.empty();
}

bool BuildLegSegments(ScanFamily& f, int direction, int k, const EdgeMissPlane& misses) {
  if (!FindLegTriples(f, direction, k, misses)) return false;

  // Chaining: a segment takes over a later one that starts with its last two
  // points and goes on straight; only segments that took one over remain.
  // The later segments that can match begin on the next triple of rows; each
  // triple's segments are looked up by their first two points, which no
  // segment of a later triple has changed yet when it is looked up (a texture
  // makes thousands of segments per triple).
  const int triples = static_cast<int>(f.tripleStart.size()) - 1;
  std::vector<LegSegment>& s = f.segments;
  using Start = std::array<int, 5>;  // x0, y0, x1, y1, index
  std::vector<Start> starts(s.size());
  for (size_t j = 0; j < s.size(); ++j) starts[j] = Start{s[j].x0, s[j].y0, s[j].x1, s[j].y1, static_cast<int>(j)};
  for (int t = 0; t < triples; ++t)
    std::sort(starts.begin() + f.tripleStart[static_cast<size_t>(t)],
              starts.begin() + f.tripleStart[static_cast<size_t>(t) + 1]);
  // How many triples each segment's chain can reach, counted from the last
  // triple back: where an edge branches, the chaining follows the branch that
  // runs on, so a leg is not cut short by a data module's edge or by noise
  // leaving its line.
  std::vector<int> reach(s.size(), 1);
  for (int t = triples - 2; t >= 0; --t) {
    const auto first = starts.begin() + f.tripleStart[static_cast<size_t>(t) + 1];
    const auto last = starts.begin() + f.tripleStart[static_cast<size_t>(t) + 2];
    for (int i = f.tripleStart[static_cast<size_t>(t)]; i < f.tripleStart[static_cast<size_t>(t) + 1]; ++i) {
      const LegSegment& a = s[static_cast<size_t>(i)];
      const Start lo{a.x1, a.y1, a.x2, a.y2, 0};
      for (auto it = std::lower_bound(first, last, lo);
           it != last && (*it)[0] == a.x1 && (*it)[1] == a.y1 && (*it)[2] == a.x2 && (*it)[3] == a.y2; ++it) {
        const LegSegment& b = s[static_cast<size_t>((*it)[4])];
        if (Straight(a.x1 - a.x0, a.y1 - a.y0, a.x1 - b.x2, a.y1 - b.y2, 0.1))
          reach[static_cast<size_t>(i)] =
              std::max(reach[static_cast<size_t>(i)], 1 + reach[static_cast<size_t>((*it)[4])]);
      }
    }
  }
  for (int t = 0; t < triples; ++t) {
    for (int i = f.tripleStart[static_cast<size_t>(t)]; i < f.tripleStart[static_cast<size_t>(t) + 1]; ++i) {
      LegSegment& a = s[static_cast<size_t>(i)];
      if (!a.alive()) continue;
      bool absorbed = false;
      for (int next = t + 1; next < triples; ++next) {
        bool found = false;
        // The segments of the next triple that start where a ends, in list
        // order.
        const auto first = starts.begin() + f.tripleStart[static_cast<size_t>(next)];
        const auto last = starts.begin() + f.tripleStart[static_cast<size_t>(next) + 1];
        const Start lo{a.x1, a.y1, a.x2, a.y2, 0};
        // Of the segments that go on straight, the one reaching furthest.
        LegSegment* best = nullptr;
        int bestReach = 0;
        double bestBend = 0;
        for (auto it = std::lower_bound(first, last, lo);
             it != last && (*it)[0] == a.x1 && (*it)[1] == a.y1 && (*it)[2] == a.x2 && (*it)[3] == a.y2; ++it) {
          LegSegment& b = s[static_cast<size_t>((*it)[4])];
          if (!b.alive()) continue;
          const double ax = a.x1 - a.x0, ay = a.y1 - a.y0, bx = a.x1 - b.x2, by = a.y1 - b.y2;
          if (!Straight(ax, ay, bx, by, 0.1)) continue;
          const int r = reach[static_cast<size_t>((*it)[4])];
          const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, dot = ax * bx + ay * by;
          const double bend = std::abs(dot * dot - a2 * b2) / (a2 * b2);
          if (r > bestReach || (r == bestReach && bend < bestBend)) {
            best = &b;
            bestReach = r;
            bestBend = bend;
          }
        }
        if (best) {
          a.x1 = best->x1;
          a.x2 = best->x2;
          a.y1 = best->y1;
          a.y2 = best->y2;
          best->erase();
          absorbed = found = true;
        }
        if (!found) break;
      }
      if (!absorbed) a.erase();
    }
  }
  return true;
}

PassBudget BudgetOfRegion(int64_t area) {
  // Ordinary pictures stay well below both bounds: a symbol of fine modules
  // that fills its frame makes about one segment per 170 pixels and one
  // scanned pair per 250, and the largest symbol (144 x 144) at the finest
  // modules read (3 px) makes about 1100 segments and 800 scanned pairs in
  // the pass that reads it, whatever the frame around it. A fine
  // texture (a checkerboard of single pixels, noise) makes a segment every
  // 10 to 100 pixels and a scanned pair every one to twenty, and the pairs
  // grow with the square of the segments.
  constexpr int64_t kPixelsPerSegment = 128, kPixelsPerExtent = 64, kLeast = 64, kMost = 4096;
  return PassBudget{static_cast<int>(std::clamp(area / kPixelsPerSegment, kLeast, kMost)),
                    std::clamp(area / kPixelsPerExtent, kLeast, kMost)};
}

void KeepLongestSegments(ScanFamily& f, int most) {
  std::vector<LegSegment>& s = f.segments;
  std::vector<int> alive;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].alive()) alive.push_back(static_cast<int>(i));
  if (alive.size() <= static_cast<size_t>(most)) return;
  auto length2 = [&](int i) {
    const LegSegment& a = s[static_cast<size_t>(i)];
    return static_cast<int64_t>(a.x2 - a.x0) * (a.x2 - a.x0) + static_cast<int64_t>(a.y2 - a.y0) * (a.y2 - a.y0);
  };
  // A finder leg runs along the whole symbol; a texture's segments are many
  // and mostly short.
  std::nth_element(alive.begin(), alive.begin() + most, alive.end(), [&](int a, int b) {
    const int64_t la = length2(a), lb = length2(b);
    return la != lb ? la > lb : a < b;
  });
  for (auto it = alive.begin() + most; it != alive.end(); ++it) s[static_cast<size_t>(*it)].erase();
}

void JoinLegSegments(ScanFamily& f, int direction, int gap) {
  std::vector<LegSegment>& s = f.segments;
  // Most traced segments were taken over by the chaining: walk the others.
  std::vector<int> alive;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].alive()) alive.push_back(static_cast<int>(i));
  for (size_t ai = 0; ai < alive.size(); ++ai) {
    LegSegment& a = s[static_cast<size_t>(alive[ai])];
    if (!a.alive()) continue;
    for (size_t bi = ai + 1; bi < alive.size(); ++bi) {
      LegSegment& b = s[static_cast<size_t>(alive[bi])];
      if (!b.alive()) continue;
      const int dx = std::abs(a.x2 - b.x0), dy = std::abs(a.y2 - b.y0);
      const bool near = direction == kVertical ? (dx <= gap && dy < 8) : (dx < 8 && dy <= gap);
      if (!near) continue;
      if (!Straight(a.x0 - a.x1, a.y0 - a.y1, b.x2 - a.x1, b.y2 - a.y1, 0.1)) continue;
      a.x1 = b.x1;
      a.x2 = b.x2;
      a.y1 = b.y1;
      a.y2 = b.y2;
      b.erase();
    }
  }
}

}  // namespace dunsel
