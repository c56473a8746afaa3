#include "dm_path_scores.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dm_paths.h"

namespace dunsel {

PathShape PathShapes::Make(int dx, int dy, bool held, size_t key) {
  const int span = PathSpan(dx, dy);
  PathShape shape{static_cast<int32_t>(up_.size()), static_cast<int16_t>(span), static_cast<int8_t>(3 - (span + 3) % 4),
                  false};
  for (int k = 0; k <= span; ++k) {
    const FloorQuotient x = PathStep(k, dx, span), y = PathStep(k, dy, span);
    up_.push_back(static_cast<int32_t>(y.q * row_ + x.q));
    exact_.push_back(RoundsDown(k, span, dx, x.r) || RoundsDown(k, span, dy, y.r) ? kHalfWay : up_.back());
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
bool PathShapes::RoundsDown(int k, int span, int d, int remainder) {
  if (remainder != 0) return false;
  const double exact = (2.0 * k * d) / (2.0 * span);  // an odd multiple of 1/2, held exactly
  return static_cast<double>(k) / span * d < exact;
}

namespace {

using Mark = ScanFamily::Mark;

// Coordinates from which on x0 + k / span * dx + 0.5 in doubles rounds a
// half-way pixel up, whatever the error of k / span * dx: that error is
// under half the spacing of doubles there for the steps of a path.
constexpr int kHalfUpFrom = 300, kHalfUpSteps = 64;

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

// Whether the lanes would score the gap for less than the walk: a run costs
// them alike however few of its 64 lanes hold a path, so they pay only where
// marks lie densely along the line (in noise and fine texture, about four in
// 64 pixels and more), seldom in a label or a photograph, whose runs the walk
// scores for less.
bool LanesPay(const std::vector<Mark>& a, const MissView& misses) {
  constexpr int kMarksPerRun = 4;
  if (a.size() < 2) return false;
  const int extent = std::abs(misses.u(a.back()) - misses.u(a.front())) + 1;
  return static_cast<int64_t>(a.size()) * LaneShapes::kLanes >= static_cast<int64_t>(kMarksPerRun) * extent;
}

}  // namespace

void PathGap::Lay(const ScanFamily& f, int polarity, int lineA, int lineB, int window, const MissTable& table,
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
      if (const LaneShapes* lanes = LanesPay(a, misses) ? laneShapes.Of(along, across) : nullptr) {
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

void PathGap::LayInLanes(const std::vector<Mark>& a, const std::vector<Mark>& b, const uint64_t* bitsB,
                         const int* indexB, int window, int across, const MissTable& table, const MissView& misses,
                         PathShapes& shapes, const LaneShapes& lanes) {
  constexpr int kLanes = LaneShapes::kLanes;
  const size_t na = a.size();
  if (na == 0) return;
  if (pathShape.size() < firsts.size() + kLanes) pathShape.resize(firsts.size() + kLanes);
  const size_t paths = ListPaths(a.data(), na, bitsB, indexB, window, toLo.data(), first.data(), pathShape.data());
  laneSlot.resize(2 * kLanes);
  leaves.resize(kLanes);
  std::fill(leave.begin(), leave.end(), Pair(kNoPath, kNoPath));
  bool exactShapes = false;
  for (const PathShape& ps : byColumns) exactShapes = exactShapes || ps.exact;
  const int spread = LaneShapes::kRunBytes - 1 - 2 * lanes.reach;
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
    // the reals round them; a path's marks lie within kHalfUpSteps pixels.
    if (exactShapes && nearest < kHalfUpFrom + kHalfUpSteps) [[unlikely]] {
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

}  // namespace dunsel
