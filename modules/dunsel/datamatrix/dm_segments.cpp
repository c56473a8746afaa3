// The edge segments of a scan-line family: triples of marks on lines k
// apart whose paths score as an edge (dm_path_scores.cpp), chained into legs
// and joined across gaps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dm_location.h"
#include "dm_path_scores.h"
#include "dm_paths.h"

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

// The plane holds the miss bits of a family in a nibble of its own
// (EdgeMissBits), the vertical family's above the horizontal's.
constexpr int kMissBitsPerFamily = 4;

// How far a path's shapes are held in the table, in either coordinate: a
// path moves at most the window along and k kLineSpacing (under
// PathWindow(k)) across, with two to spare; shapes further out are made
// again each time.
constexpr int kShapeMargin = 2;
int ShapesHeld(int k) { return PathWindow(k) + PathWindow(k) + kShapeMargin; }

using Mark = ScanFamily::Mark;

// A finder leg crosses five scan lines at least (a symbol whose short side
// is under about 35 px is not found).
constexpr int64_t kLeastPart = 5 * kLineSpacing;

int64_t Length2(const LegSegment& a) {
  return static_cast<int64_t>(a.x2 - a.x0) * (a.x2 - a.x0) + static_cast<int64_t>(a.y2 - a.y0) * (a.y2 - a.y0);
}

}  // namespace

bool FindLegTriples(ScanFamily& f, int direction, int k, const EdgeMissPlane& plane) {
  f.segments.clear();
  f.parts = 0;
  f.tripleStart.clear();
  if (2 * k >= f.lines) return false;
  // A path joins marks at most a window apart along lines k kLineSpacing
  // apart.
  const int window = PathWindow(k);
  const int shift = kMissBitsPerFamily * direction;
  if (!f.scratch) f.scratch = std::make_shared<SegmentScratch>();
  SegmentScratch& scratch = *static_cast<SegmentScratch*>(f.scratch.get());
  PathShapes& shapes = scratch.shapes[k % 3];
  const MissView misses(plane, direction);
  shapes.Reset(misses.row, ShapesHeld(k));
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
  // A join may carry a leg across a module of paper onto the ground's edge
  // past its corner (a board's square, a stripe), and the joined segment
  // then meets the other leg nowhere near its end: the parts long enough
  // for a leg are kept too, as they were, after the others.
  // Room for every part up front: a growth inside the pair loop would make
  // it keep its counters in memory.
  std::vector<LegSegment> parts(2 * alive.size());
  size_t kept = 0;
  LegSegment* const segments = s.data();
  const int* const order = alive.data();
  const size_t count = alive.size();
  // The next segment starts within the gap along the family's lines and
  // within 7 px across them.
  const int reachX = direction == kVertical ? gap : 7, reachY = direction == kVertical ? 7 : gap;
  for (size_t ai = 0; ai < count; ++ai) {
    LegSegment& a = segments[order[ai]];
    if (!a.alive()) continue;
    int ax2 = a.x2, ay2 = a.y2;
    for (size_t bi = ai + 1; bi < count; ++bi) {
      LegSegment& b = segments[order[bi]];
      if (!b.alive()) continue;
      if (std::abs(ax2 - b.x0) > reachX || std::abs(ay2 - b.y0) > reachY) continue;
      if (!Straight(a.x0 - a.x1, a.y0 - a.y1, b.x2 - a.x1, b.y2 - a.y1, 0.1)) continue;
      for (const LegSegment* part : {&a, &b})
        if (Length2(*part) >= kLeastPart * kLeastPart) parts[kept++] = *part;
      a.x1 = b.x1;
      a.x2 = ax2 = b.x2;
      a.y1 = b.y1;
      a.y2 = ay2 = b.y2;
      b.erase();
    }
  }
  s.insert(s.end(), parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(kept));
  f.parts = kept;
}

}  // namespace dunsel
