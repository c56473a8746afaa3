// Edge matrices of the two scan-line families and the edge segments linked
// across them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dm_location.h"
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
// a pixel is marked in `exact` and computed as the reals compute it.
struct PathShape {
  int span;
  int pixels;  // start of the offsets of pixels 0..span in the pool
};
class PathShapes {
 public:
  static constexpr int32_t kHalfWay = INT32_MIN;
  PathShapes(ptrdiff_t row, int reach) : row_(row), reach_(reach) {
    index_.assign(static_cast<size_t>(2 * reach + 1) * (2 * reach + 1), PathShape{0, -1});
  }
  PathShape Of(int dx, int dy) {
    const bool held = std::abs(dx) <= reach_ && std::abs(dy) <= reach_;
    const size_t key = held ? static_cast<size_t>(dy + reach_) * (2 * reach_ + 1) + (dx + reach_) : 0;
    if (held && index_[key].pixels >= 0) return index_[key];
    // The root of a whole number is never half-way between two: rounding it
    // half up is lround of the hypotenuse.
    const int span = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    const PathShape shape{span, static_cast<int>(up_.size())};
    const int den = 2 * span;
    for (int k = 0; k <= span; ++k) {
      const int nx = 2 * k * dx + span, ny = 2 * k * dy + span;
      int qx = nx / den, rx = nx - qx * den, qy = ny / den, ry = ny - qy * den;
      if (rx < 0) rx += den, --qx;
      if (ry < 0) ry += den, --qy;
      up_.push_back(static_cast<int32_t>(qy * row_ + qx));
      exact_.push_back(rx == 0 || ry == 0 ? kHalfWay : up_.back());
    }
    if (held) index_[key] = shape;
    return shape;
  }
  const int32_t* offsets(bool halfUp) const { return halfUp ? up_.data() : exact_.data(); }

 private:
  ptrdiff_t row_;
  int reach_;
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
// The walk of a path from one mark to the next (the first mark counted when
// asked), counting the pixels at which the step of the marks' polarity, as a
// scan line of the family sees it, is missed: between the pixel and the next
// (exact) and within a pixel of that (near). A point is the last sample
// before its step, so the edge lies half a step on. A walk stops as soon as
// its misses pass what a pairing allows, and goes on from there when a later
// pairing allows more: noise fails most paths part way, and no
// pixel of a path is read twice.
struct EdgeWalk {
  int x0 = 0, y0 = 0, dx = 0, dy = 0, span = 0;
  int k = 0, samples = 0;  // next pixel, pixels the whole walk counts
  int exact = 0, near = 0;
  bool started = false;
  bool halfUp = false;  // half-way pixels round up
  ptrdiff_t base = 0;   // the first pixel's byte in the plane
  int pixels = 0;       // of the path's shape in the pool
  void Start(int ax, int ay, int bx, int by, bool withFirst, const EdgeMissPlane& misses, PathShapes& shapes) {
    x0 = ax;
    y0 = ay;
    dx = bx - ax;
    dy = by - ay;
    const PathShape shape = shapes.Of(dx, dy);
    span = shape.span;
    pixels = shape.pixels;
    k = withFirst ? 0 : 1;
    samples = span + 1 - k;
    exact = near = 0;
    started = true;
    base = static_cast<ptrdiff_t>(y0 - misses.y0) * misses.width + (x0 - misses.x0);
    halfUp = std::min({ax, bx, ay, by}) >= kHalfUpFrom && std::abs(dx) <= kHalfUpSteps && std::abs(dy) <= kHalfUpSteps;
  }
};
// Walks on until the path ends or its misses pass either limit.
[[gnu::always_inline]] inline void WalkUntil(EdgeWalk& w, int exactLimit, int nearLimit, int exactBit, int nearBit,
                                             const EdgeMissPlane& misses, const PathShapes& shapes) {
  int k = w.k, exact = w.exact, near = w.near;
  const uint8_t* bits = misses.bits.data() + w.base;
  const int32_t* offsets = shapes.offsets(w.halfUp) + w.pixels;
  for (; k <= w.span && exact <= exactLimit && near <= nearLimit; ++k) {
    int b;
    if (const int32_t o = offsets[k]; o != PathShapes::kHalfWay) [[likely]] {
      b = bits[o];
    } else {
      const double t = static_cast<double>(k) / w.span;
      const int px = static_cast<int>(std::floor(w.x0 + t * w.dx + 0.5));
      const int py = static_cast<int>(std::floor(w.y0 + t * w.dy + 0.5));
      b = misses.at(px, py);
    }
    exact += (b & exactBit) != 0;
    near += (b & nearBit) != 0;
  }
  w.k = k;
  w.exact = exact;
  w.near = near;
}

// A straight edge's step falls between the point and the next pixel at least
// at every other pixel of the path, and within a pixel of that at three
// quarters of them; a staircase of squares (a board seen aslant) strays a
// pixel either way at most of its steps, and noise at half its pixels.
bool EdgeRunsAlong(EdgeWalk& first, EdgeWalk& second, int exactBit, int nearBit, const EdgeMissPlane& misses,
                   const PathShapes& shapes) {
  const int samples = first.samples + second.samples;
  const int exactMost = samples / 2, nearMost = samples / 4;
  WalkUntil(second, exactMost, nearMost, exactBit, nearBit, misses, shapes);
  if (second.exact > exactMost || second.near > nearMost) return false;
  WalkUntil(first, exactMost - second.exact, nearMost - second.near, exactBit, nearBit, misses, shapes);
  // A walk stops early only past a limit, so both halves are whole here when
  // the pair stands.
  return first.exact + second.exact <= exactMost && first.near + second.near <= nearMost;
}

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
  const size_t cells = static_cast<size_t>(f.lines) * f.columns;
  if (f.marks.size() < cells) {
    f.marks.resize(cells);
    f.xs.resize(cells);
    f.ys.resize(cells);
  }
  if (f.lineCoord.size() < static_cast<size_t>(f.lines)) f.lineCoord.resize(static_cast<size_t>(f.lines));
  if (f.marked.size() < static_cast<size_t>(f.lines)) {
    f.marked.resize(static_cast<size_t>(f.lines));
    for (auto& m : f.byPolarity) m.resize(static_cast<size_t>(f.lines));
  }
  for (int i = 0; i < f.lines; ++i) {
    int* marks = f.marks.data() + static_cast<size_t>(i) * f.columns;
    int* xs = f.xs.data() + static_cast<size_t>(i) * f.columns;
    int* ys = f.ys.data() + static_cast<size_t>(i) * f.columns;
    // Positions are read only where a mark is, so only the marks of a row
    // are cleared past its samples.
    std::vector<ScanFamily::Mark>& marked = f.marked[static_cast<size_t>(i)];
    std::vector<ScanFamily::Mark>& falling = f.byPolarity[0][static_cast<size_t>(i)];
    std::vector<ScanFamily::Mark>& rising = f.byPolarity[1][static_cast<size_t>(i)];
    marked.clear();
    falling.clear();
    rising.clear();
    int x0, y0, x1, y1;
    if (!GetScanRectangularRegionLine(lc.frame, lc.region, f.lines, i, angle, &x0, &y0, &x1, &y1)) {
      f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
      std::fill(marks, marks + f.columns, 0);
      continue;
    }
    f.lineCoord[static_cast<size_t>(i)] = direction == kHorizontal ? y0 : x0;
    if (const double len = std::hypot(x1 - x0, y1 - y0); len > 0) {
      f.stepX = (x1 - x0) / len;
      f.stepY = (y1 - y0) / len;
    }
    TLine line{};
    ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1);
    slot.count = 0;
    ProfileScan scan{&slot};
    if (!ScanRowOrColumn(lc.frame, line, slot)) ScanLine(lc.frame, nullptr, &line, 1, &scan, CollectScanSample);
    const int n = slot.count;
    MarkEdges(slot, n, 3);
    // A turned line can hold more samples than a row has columns.
    const int copy = std::min(n, f.columns);
    std::copy(slot.barSpace.begin(), slot.barSpace.begin() + copy, marks);
    std::copy(slot.sampleX.begin(), slot.sampleX.begin() + copy, xs);
    std::copy(slot.sampleY.begin(), slot.sampleY.begin() + copy, ys);
    std::fill(marks + copy, marks + f.columns, 0);
    // The walks run between marks: their bounds are the plane's.
    for (int c = 0; c < copy; ++c) {
      if (marks[c] == 0) continue;
      marked.push_back({c, xs[c], ys[c]});
      (marks[c] == kRisingMark ? rising : falling).push_back({c, xs[c], ys[c]});
      if (f.maxX < f.minX) {
        f.minX = f.maxX = xs[c];
        f.minY = f.maxY = ys[c];
      }
      f.minX = std::min(f.minX, xs[c]), f.maxX = std::max(f.maxX, xs[c]);
      f.minY = std::min(f.minY, ys[c]), f.maxY = std::max(f.maxY, ys[c]);
    }
    // A line's pixels run monotonically from its first to its last.
    if (copy > 0) {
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

bool BuildLegSegments(ScanFamily& f, int direction, int k, const EdgeMissPlane& misses) {
  f.segments.clear();
  f.tripleStart.clear();
  if (2 * k >= f.lines) return false;
  const int window = 8 * k;
  const int cols = f.columns;
  // The marks of each line, in order: most of a row is unmarked.
  using Mark = ScanFamily::Mark;
  std::vector<EdgeWalk> toP;
  const int shift = 4 * direction;
  // A path joins marks at most a window apart along lines 7 k or so apart.
  PathShapes shapes(misses.width, window + 8 * k + 2);
  // The windows slide along the rows as the middle marks do: each line's
  // first and last mark in the window only move on.
  struct Window {
    const std::vector<Mark>* marks;
    size_t first = 0, last = 0;
    void Slide(int lo, int hi) {
      const std::vector<Mark>& m = *marks;
      while (first < m.size() && m[first].col < lo) ++first;
      if (last < first) last = first;
      while (last < m.size() && m[last].col <= hi) ++last;
    }
  };
  for (int q = k; q + k < f.lines; q += k) {
    const int p = q - k, r = q + k;
    f.tripleStart.push_back(static_cast<int>(f.segments.size()));
    const int64_t ayAll = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(r)];
    const int64_t byAll = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(p)];
    Window windows[2][2];  // [polarity][p or r]
    for (int pol = 0; pol < 2; ++pol) {
      windows[pol][0].marks = &f.byPolarity[pol][static_cast<size_t>(p)];
      windows[pol][1].marks = &f.byPolarity[pol][static_cast<size_t>(r)];
    }
    for (const Mark& mq : f.marked[static_cast<size_t>(q)]) {
      const int c = mq.col;
      if (c < 1) continue;
      const bool rising = f.at(f.marks, q, c) == kRisingMark;
      const int exactBit = (rising ? kExactRising : kExactFalling) << shift;
      const int nearBit = (rising ? kNearRising : kNearFalling) << shift;
      const int qx = mq.x, qy = mq.y;
      // Only marks of the same polarity meet; the window is kept inside the
      // row.
      const int lo = std::max(0, c - window), hi = std::min(cols - 1, c + window);
      Window& wp = windows[rising][0];
      Window& wr = windows[rising][1];
      wp.Slide(lo, hi);
      wr.Slide(lo, hi);
      const Mark* pFirst = wp.marks->data() + wp.first;
      const Mark* pLast = wp.marks->data() + wp.last;
      const Mark* rFirst = wr.marks->data() + wr.first;
      const Mark* rLast = wr.marks->data() + wr.last;
      // Each half path is walked once, when a straight triple first needs it,
      // not once per pairing with the other half.
      toP.assign(static_cast<size_t>(pLast - pFirst), EdgeWalk{});
      for (const Mark* jt = rFirst; jt != rLast; ++jt) {
        const int64_t ax = c - jt->col, ay = ayAll;
        const int rx = jt->x, ry = jt->y;
        EdgeWalk toR;
        for (const Mark* lt = pFirst; lt != pLast; ++lt) {
          if (!StraightWide(ax, ay, c - lt->col, byAll)) continue;
          if (!toR.started) toR.Start(qx, qy, rx, ry, false, misses, shapes);
          EdgeWalk& fromP = toP[static_cast<size_t>(lt - pFirst)];
          if (!fromP.started) fromP.Start(lt->x, lt->y, qx, qy, true, misses, shapes);
          if (!EdgeRunsAlong(fromP, toR, exactBit, nearBit, misses, shapes)) continue;
          f.segments.push_back(LegSegment{lt->x, qx, rx, lt->y, qy, ry, rising, true});
        }
      }
    }
  }
  f.tripleStart.push_back(static_cast<int>(f.segments.size()));
  if (f.segments.empty()) return false;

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
          reach[static_cast<size_t>(i)] = std::max(reach[static_cast<size_t>(i)], 1 + reach[static_cast<size_t>((*it)[4])]);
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
