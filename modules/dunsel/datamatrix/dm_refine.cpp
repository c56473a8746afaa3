// From a finder L to a symbol: the two sides opposite the legs, the four
// corners, and the module counts and centres along the two clock tracks.
// Also the duplicate removal and the module threshold.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "dm_location.h"
#include "dm_profile.h"
#include "dm_region_lines.h"

namespace dunsel {

namespace {

struct P2 {
  double x, y;
};

// Two running minima of the first-edge index over a group of lines: the
// first and the last line that reach the minimum.
struct EdgeGroup {
  int min1, min2;
  double first[2] = {0, 0}, second[2] = {0, 0};
  explicit EdgeGroup(int start) : min1(start), min2(start) {}
  void Add(int index, double x, double y) {
    if (index < min1) {
      min1 = index;
      first[0] = x;
      first[1] = y;
    }
    if (index <= min2) {
      min2 = index;
      second[0] = x;
      second[1] = y;
    }
  }
};

void WalkLine(const LocateContext& lc, SampleSlot& slot, TLine line, ScanStop stop = ScanStop::Never) {
  ScanGreyLine(lc.frame, line, slot, stop);
}

// How far the lines of a fitted side reach out of the candidate's region.
constexpr double kFittedReach = 6;

// A side line from the first edges met on a family of lines across the
// candidate's region, walked from outside the symbol towards it. Fitted, a
// line's edge counts only with an edge beside it, and the line is fitted to
// all of them; false when no line was fitted (the line then goes through
// two of them as unfitted).
bool WalkSideLine(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count, double angle,
                  bool clip, bool fromEnd, bool fitted, double line[4], std::vector<SideHit>* kept = nullptr) {
  using Hit = SideHit;
  std::vector<Hit> hits(static_cast<size_t>(std::max(count, 0)));
  double walkX = 0, walkY = 0;
  const RegionLines family(lc.frame, &region, count, angle);
  const RegionClip cut(lc.frame, lc.region);
  for (int l = 0; l < count; ++l) {
    int x0, y0, x1, y1;
    if (!family.Line(l, &x0, &y0, &x1, &y1)) continue;
    TLine t{double(x0), double(y0), double(x1), double(y1)};
    if (fitted) {
      // The region ends a few pixels past the side the extent found, a
      // turned leg's far end inside it: fitted, the lines start outside.
      const double len = std::hypot(t.x1 - t.x0, t.y1 - t.y0);
      if (len > 0) {
        const double ex = kFittedReach * (t.x1 - t.x0) / len, ey = kFittedReach * (t.y1 - t.y0) / len;
        t = TLine{t.x0 - ex, t.y0 - ey, t.x1 + ex, t.y1 + ey};
      }
    }
    if (clip) cut.Clip(t.x0, t.y0, t.x1, t.y1, t);
    if (fromEnd) t = TLine{t.x1, t.y1, t.x0, t.y0};
    if (const double len = std::hypot(t.x1 - t.x0, t.y1 - t.y0); len > 0 && walkX == 0 && walkY == 0)
      walkX = (t.x1 - t.x0) / len, walkY = (t.y1 - t.y0) / len;
    WalkLine(lc, slot, t, lc.negative ? ScanStop::AtFirstRising : ScanStop::AtFirstFalling);
    const int e = FindFirstEdge(slot, slot.count, lc.negative);
    if (e >= 0)
      hits[static_cast<size_t>(l)] = {e, double(slot.sampleX[static_cast<size_t>(e)]),
                                      double(slot.sampleY[static_cast<size_t>(e)])};
  }
  // Noise in the margin puts a lone edge before the side on a line here and
  // there, and the nearest edge wins; the side itself is met on a line
  // beside it too, within the jitter of a pixel either way.
  auto beside = [&](int l, int m) {
    return m >= 0 && m < count && hits[static_cast<size_t>(m)].e >= 0 &&
           std::abs(hits[static_cast<size_t>(m)].e - hits[static_cast<size_t>(l)].e) <= 2;
  };
  const int start = static_cast<int>(std::max(region.width, region.height));
  EdgeGroup outer(start), middle(start), firstHalf(start), secondHalf(start);
  std::vector<TPoint> points;
  for (int l = 0; l < count; ++l) {
    const Hit& h = hits[static_cast<size_t>(l)];
    if (h.e < 0 || (fitted && !beside(l, l - 1) && !beside(l, l + 1))) continue;
    (l <= count / 4 || l >= 3 * count / 4 ? outer : middle).Add(h.e, h.x, h.y);
    (l <= count / 2 ? firstHalf : secondHalf).Add(h.e, h.x, h.y);
    if (fitted) points.push_back({h.x, h.y});
  }
  if (fitted && FitOuterEdge(points, walkX, walkY, line)) return true;
  const double pairs[4][4] = {{outer.first[0], outer.first[1], outer.second[0], outer.second[1]},
                              {middle.first[0], middle.first[1], middle.second[0], middle.second[1]},
                              {firstHalf.first[0], firstHalf.first[1], firstHalf.second[0], firstHalf.second[1]},
                              {secondHalf.first[0], secondHalf.first[1], secondHalf.second[0], secondHalf.second[1]}};
  line[0] = region.cx + region.width / 2;
  line[1] = -1;
  line[2] = -1;
  line[3] = region.cy + region.height / 2;
  SelectLegLine(pairs, line);
  if (kept && !fitted) *kept = std::move(hits);
  return !fitted;
}

// WalkSideLine once for each region and walk in a search; `hits`, where
// asked, receives an unfitted walk's first edges.
bool SideLine(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count, double angle,
              bool clip, bool fromEnd, bool fitted, double line[4], std::vector<SideHit>* hits = nullptr) {
  const std::array<double, 9> key{region.cx,     region.cy,     region.width, region.height,
                                  region.angle,  double(count), angle,        double(clip + 2 * fromEnd),
                                  double(fitted)};
  if (!lc.sides || !std::all_of(key.begin(), key.end(), [](double v) { return std::isfinite(v); }))
    return WalkSideLine(lc, slot, region, count, angle, clip, fromEnd, fitted, line, hits);
  const auto [at, added] = lc.sides->lines.try_emplace(key);
  SideLineMemo::Line& kept = at->second;
  if (added) kept.fitted = WalkSideLine(lc, slot, region, count, angle, clip, fromEnd, fitted, kept.ends, &kept.hits);
  std::copy(kept.ends, kept.ends + 4, line);
  if (hits) *hits = kept.hits;
  return kept.fitted;
}

// Hits within a pixel and a half of the line e = a + b l across lines l, of
// every `step`th walked line.
int Support(const std::vector<SideHit>& hits, const std::vector<int>& walked, int step, double a, double b) {
  int in = 0;
  for (size_t k = 0; k < walked.size(); k += static_cast<size_t>(step)) {
    const int l = walked[k];
    in += std::abs(hits[static_cast<size_t>(l)].e - (a + b * l)) <= 1.5;
  }
  return in;
}

}  // namespace

// The outermost line that many lines' first edges agree on. A ground a
// module past the paper puts its own edges before the side on many lines,
// scattered; the side's lie in line, and so do those a module inside it
// (where the track's module is light). The best line through two hits a
// quarter of the lines apart or more, within 19 degrees of the walk's
// square, is fitted to its hits; then, of the lines parallel to it, the
// outermost holding half its hits is fitted to its own. False where too few
// hits agree.
bool OutermostAgreedLine(const std::vector<SideHit>& hits, int count, double line[4]) {
  std::vector<int> walked;
  for (int l = 0; l < count && l < static_cast<int>(hits.size()); ++l)
    if (hits[static_cast<size_t>(l)].e >= 0) walked.push_back(l);
  const int n = static_cast<int>(walked.size());
  if (n < 8) return false;
  auto e = [&](int l) { return double(hits[static_cast<size_t>(l)].e); };
  // Some 70 lines, each scored on some 60 hits.
  const int stride = std::max(1, n / 12), step = std::max(1, n / 60), scored = (n + step - 1) / step;
  int best = 0;
  double a = 0, b = 0;
  for (int p = 0; p < n; p += stride)
    for (int q = p + 1; q < n; q += stride) {
      const int l1 = walked[static_cast<size_t>(p)], l2 = walked[static_cast<size_t>(q)];
      if (4 * (l2 - l1) < count) continue;
      const double slope = (e(l2) - e(l1)) / (l2 - l1);
      if (std::abs(slope) > 0.35) continue;
      const int support = Support(hits, walked, step, e(l1) - slope * l1, slope);
      if (support > best) best = support, a = e(l1) - slope * l1, b = slope;
    }
  if (4 * best < scored || best < 6) return false;
  // Least squares of e against l over the hits within a pixel and a half.
  auto refit = [&](double& fa, double& fb) {
    double sl = 0, se = 0, sll = 0, sle = 0;
    int m = 0;
    for (int l : walked)
      if (std::abs(e(l) - (fa + fb * l)) <= 1.5) sl += l, se += e(l), sll += double(l) * l, sle += l * e(l), ++m;
    const double det = m * sll - sl * sl;
    if (m < 6 || !(det > 0)) return 0;
    fb = (m * sle - sl * se) / det;
    fa = (se - fb * sl) / m;
    return m;
  };
  const int held = refit(a, b);
  if (held == 0) return false;
  for (double shift = -30; shift < 0; shift += 0.5) {
    double sa = a + shift, sb = b;
    if (2 * Support(hits, walked, 1, sa, sb) < held) continue;
    if (refit(sa, sb) >= 6) a = sa, b = sb;
    break;
  }
  // The line through the hits' own points, end to end.
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  int m = 0;
  auto on = [&](int l) { return std::abs(e(l) - (a + b * l)) <= 1.5; };
  for (int l : walked) {
    if (!on(l)) continue;
    const SideHit& h = hits[static_cast<size_t>(l)];
    sx += h.x, sy += h.y, sxx += h.x * h.x, sxy += h.x * h.y, syy += h.y * h.y, ++m;
  }
  if (m < 6) return false;
  const double mx = sx / m, my = sy / m;
  const double theta = 0.5 * std::atan2(2 * (sxy / m - mx * my), (sxx / m - mx * mx) - (syy / m - my * my));
  const double dx = std::cos(theta), dy = std::sin(theta);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int l : walked) {
    if (!on(l)) continue;
    const double t = (hits[static_cast<size_t>(l)].x - mx) * dx + (hits[static_cast<size_t>(l)].y - my) * dy;
    lo = std::min(lo, t), hi = std::max(hi, t);
  }
  line[0] = mx + lo * dx, line[1] = my + lo * dy, line[2] = mx + hi * dx, line[3] = my + hi * dy;
  return true;
}

namespace {

// The side from the same walk as SideLine's unfitted one, chosen as the
// outermost line its hits agree on; SideLine's line where they agree on none.
void AgreedSideLine(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count,
                    double angle, bool clip, bool fromEnd, double line[4]) {
  std::vector<SideHit> hits;
  SideLine(lc, slot, region, count, angle, clip, fromEnd, false, line, &hits);
  double agreed[4];
  if (OutermostAgreedLine(hits, count, agreed)) std::copy(agreed, agreed + 4, line);
}

bool Regular(int a, int b, int c) {
  a = std::abs(a);
  b = std::abs(b);
  c = std::abs(c);
  const int lo = std::min({a, b, c}), hi = std::max({a, b, c});
  return lo >= 1 && static_cast<double>(hi) / lo < 3.0;
}

struct TrackLine {
  int score = 0;
  int irregular = 0;
  double widthSum = 0;
};

// Scores one clock-track line from its runs. notedDark carries the polarity
// of the last regular window over from line to line.
bool ScoreTrackLine(const int* runs, int n, bool negative, bool& notedDark, TrackLine& out) {
  int regular = 0, irregular = 0, stretch = 2, initialStretch = 0;
  double widthSum = 0;
  bool lookAhead = true;
  auto count = [&](int a, int b, int c) {
    ++regular;
    ++stretch;
    const int lo = std::min({std::abs(a), std::abs(b), std::abs(c)}),
              hi = std::max({std::abs(a), std::abs(b), std::abs(c)});
    widthSum += (lo + hi) / 2.0;
  };
  for (int r = 1; r <= n - 2; ++r) {
    if (lookAhead && r <= n - 3 && Regular(runs[r], runs[r + 1], runs[r + 2])) {
      count(runs[r], runs[r + 1], runs[r + 2]);
      continue;
    }
    if (r > 1) {
      if (lookAhead) {
        initialStretch = stretch;
        lookAhead = false;
      }
      if (Regular(runs[r - 2], runs[r - 1], runs[r])) {
        count(runs[r - 2], runs[r - 1], runs[r]);
        notedDark = runs[r] > 0;
      } else {
        ++irregular;
      }
    } else {
      ++irregular;
    }
  }
  if (regular == 0 || notedDark == negative) return false;
  out.score = std::min(regular, initialStretch);
  out.irregular = irregular;
  out.widthSum = widthSum;
  return true;
}

// The best line along a track from `from` to `to`, moved inwards by 0, 1, ...
// pixels while under `offsets`; -1 when no line counts.
int BestTrackOffset(const LocateContext& lc, SampleSlot& slot, P2 from, P2 to, P2 inward, int offsets, bool& notedDark,
                    TrackLine& best, double reach) {
  const double len = std::hypot(to.x - from.x, to.y - from.y);
  if (!(len > 0)) return -1;
  const P2 dir{(to.x - from.x) / len, (to.y - from.y) / len};
  int bestOffset = -1, runEnd = -1;
  best = TrackLine{};
  for (int t = 0; t < offsets; ++t) {
    const double x0 = from.x - reach * dir.x + t * inward.x, y0 = from.y - reach * dir.y + t * inward.y;
    const double x1 = to.x + reach * dir.x + t * inward.x, y1 = to.y + reach * dir.y + t * inward.y;
    TLine line{x0, y0, x1, y1};
    if (!ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1)) continue;
    WalkLine(lc, slot, line);
    const int last = ProfileRunLengths(slot, slot.count, lc.midGrey);
    TrackLine score;
    if (!ScoreTrackLine(slot.barSpace.data(), last + 1, lc.negative, notedDark, score)) continue;
    // Of lines counting alike, one with fewer irregular runs lies inside the
    // track rather than on its staircase edge, and the middle of a run of
    // such lines on the modules' centres.
    if (score.score > best.score || (score.score == best.score && score.irregular < best.irregular)) {
      best = score;
      bestOffset = t;
      runEnd = t;
    } else if (bestOffset >= 0 && runEnd == t - 1 && score.score == best.score && score.irregular == best.irregular) {
      runEnd = t;
    }
  }
  return bestOffset < 0 ? -1 : (bestOffset + runEnd) / 2;
}

// Walks the winning line again (extended by `reach` pixels), writes the
// centres of its inner runs and adds its dark and light run widths.
int ClockPoints(const LocateContext& lc, SampleSlot& slot, P2 from, P2 to, P2 inward, int offset, float* xs, float* ys,
                int& dark, int& light, double reach) {
  const double len = std::hypot(to.x - from.x, to.y - from.y);
  const P2 dir{(to.x - from.x) / len, (to.y - from.y) / len};
  const double x0 = from.x - reach * dir.x + offset * inward.x, y0 = from.y - reach * dir.y + offset * inward.y;
  const double x1 = to.x + reach * dir.x + offset * inward.x, y1 = to.y + reach * dir.y + offset * inward.y;
  TLine line{x0, y0, x1, y1};
  if (!ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1)) return 0;
  WalkLine(lc, slot, line);
  const int last = ProfileRunLengths(slot, slot.count, lc.midGrey);
  if (last < 0) return 0;
  const int* runs = slot.barSpace.data();
  int points = 0, start = std::abs(runs[0]);
  for (int r = 1; r < last && points < kMaxClockPoints; ++r) {
    const int next = start + std::abs(runs[r]);
    const size_t a = static_cast<size_t>(start), b = static_cast<size_t>(std::min(next, slot.count - 1));
    xs[points] = static_cast<float>((slot.sampleX[a] + slot.sampleX[b]) / 2.0);
    ys[points] = static_cast<float>((slot.sampleY[a] + slot.sampleY[b]) / 2.0);
    ++points;
    (r % 2 == 1 ? dark : light) += std::abs(runs[r]);
    start = next;
  }
  return points;
}

// How far from square the sides may meet, as the sine of the angle: about
// 15 degrees, as the finder's legs, for a label tilted towards the camera.
constexpr double kSquare = 0.26;

P2 Unit(P2 a, P2 b) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  return len > 0 ? P2{(b.x - a.x) / len, (b.y - a.y) / len} : P2{0, 0};
}

}  // namespace

namespace {

// The sides opposite the legs, the corners and the squareness; `agreed`
// takes the unfitted sides from the line most of their walk's hits agree on.
bool SidesMeet(SymbolCandidate& c, const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
               const LocateContext& lc, bool fitted, bool agreed) {
  const TRectangularRegion& r = c.region;
  c.tracked = false;
  c.fitted = fitted;
  // 1. Sides of comparable length.
  if (std::min(r.width, r.height) / std::max(r.width, r.height) < lc.legRatio) {
    c.valid = false;
    return false;
  }
  // 2. The sides opposite the legs.
  const int o = c.orientation;
  double side1[4], side2[4];
  if (agreed) {
    AgreedSideLine(lc, slot, r, static_cast<int>(r.height), 0.0, true, o <= 2, side1);
    AgreedSideLine(lc, slot, r, static_cast<int>(r.width), -90.0, false, o == 2 || o == 3, side2);
  } else {
    SideLine(lc, slot, r, static_cast<int>(r.height), 0.0, true, o <= 2, fitted, side1);
    SideLine(lc, slot, r, static_cast<int>(r.width), -90.0, false, o == 2 || o == 3, fitted, side2);
  }
  // 3. Corners.
  const LegSegment& i = horizontal.segments[static_cast<size_t>(c.horizontalLeg)];
  const LegSegment& j = vertical.segments[static_cast<size_t>(c.verticalLeg)];
  // A leg's segment ends on two marks, each a pixel's jitter off its edge;
  // fitted, the legs are measured across as the sides are, from outside.
  double legI[4] = {double(i.x0), double(i.y0), double(i.x2), double(i.y2)};
  double legJ[4] = {double(j.x0), double(j.y0), double(j.x2), double(j.y2)};
  if (fitted) {
    double fit[4];
    if (SideLine(lc, slot, r, static_cast<int>(r.height), 0.0, true, o > 2, true, fit)) std::copy(fit, fit + 4, legI);
    if (SideLine(lc, slot, r, static_cast<int>(r.width), -90.0, false, o == 1 || o == 4, true, fit))
      std::copy(fit, fit + 4, legJ);
  }
  float fx[4], fy[4];  // far end of i, far corner, far end of j, vertex
  LineIntersection(side2[0], side2[1], side2[2], side2[3], legI[0], legI[1], legI[2], legI[3], &fx[0], &fy[0]);
  LineIntersection(side2[0], side2[1], side2[2], side2[3], side1[0], side1[1], side1[2], side1[3], &fx[1], &fy[1]);
  LineIntersection(legJ[0], legJ[1], legJ[2], legJ[3], side1[0], side1[1], side1[2], side1[3], &fx[2], &fy[2]);
  LineIntersection(legJ[0], legJ[1], legJ[2], legJ[3], legI[0], legI[1], legI[2], legI[3], &fx[3], &fy[3]);
  for (int k = 0; k < 4; ++k) {
    if (!(fx[k] > 0) || !(fy[k] > 0) || fx[k] >= lc.width || fy[k] >= lc.depth) {
      c.valid = false;
      return false;
    }
  }
  const P2 farI{fx[0], fy[0]}, farCorner{fx[1], fy[1]}, farJ{fx[2], fy[2]}, vertex{fx[3], fy[3]};
  const bool jFirst = o == 1 || o == 3;  // corner 1 is the far end of j
  const P2 corner1 = jFirst ? farJ : farI, corner2 = jFirst ? farI : farJ;
  const P2 corners[4] = {vertex, corner1, corner2, farCorner};
  for (int k = 0; k < 4; ++k) {
    c.cornerX[k] = static_cast<float>(corners[k].x);
    c.cornerY[k] = static_cast<float>(corners[k].y);
    c.trackCorners[2 * k] = corners[k].x;
    c.trackCorners[2 * k + 1] = corners[k].y;
  }
  P2 outline[4], sides[4];
  switch (o) {
    case 1:
      outline[0] = vertex, outline[1] = farI, outline[2] = farJ, outline[3] = vertex;
      sides[0] = farCorner, sides[1] = farJ, sides[2] = farI, sides[3] = farCorner;
      break;
    case 2:
      outline[0] = farI, outline[1] = vertex, outline[2] = farJ, outline[3] = vertex;
      sides[0] = farJ, sides[1] = farCorner, sides[2] = farI, sides[3] = farCorner;
      break;
    case 3:
      outline[0] = farI, outline[1] = vertex, outline[2] = vertex, outline[3] = farJ;
      sides[0] = farJ, sides[1] = farCorner, sides[2] = farCorner, sides[3] = farI;
      break;
    default:
      outline[0] = vertex, outline[1] = farI, outline[2] = vertex, outline[3] = farJ;
      sides[0] = farCorner, sides[1] = farJ, sides[2] = farCorner, sides[3] = farI;
      break;
  }
  for (int k = 0; k < 4; ++k) {
    c.outline[2 * k] = static_cast<int>(outline[k].x);
    c.outline[2 * k + 1] = static_cast<int>(outline[k].y);
    c.clockSides[2 * k] = sides[k].x;
    c.clockSides[2 * k + 1] = sides[k].y;
  }
  // 4. Squareness: the side from corner 2 to 3 is the other two turned by 90
  // degrees.
  const P2 u = Unit(corners[2], corners[3]), p = Unit(corners[0], corners[2]), q = Unit(corners[1], corners[3]);
  if ((u.x == 0 && u.y == 0) || (p.x == 0 && p.y == 0) || (q.x == 0 && q.y == 0) || !(std::abs(u.y + p.x) <= kSquare) ||
      !(std::abs(u.y + q.x) <= kSquare) || !(std::abs(u.x - q.y) <= kSquare) || !(std::abs(u.x - p.y) <= kSquare)) {
    c.valid = false;
    return false;
  }
  return true;
}

}  // namespace

bool RefineSides(SymbolCandidate& c, const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                 const LocateContext& lc, bool fitted) {
  if (SidesMeet(c, horizontal, vertical, slot, lc, fitted, false)) return true;
  // Paper a module or two wide before a ground: the ground's edges come
  // first on many lines, and the side is the line most of the rest agree on.
  if (fitted || !c.narrowPaper || !SidesMeet(c, horizontal, vertical, slot, lc, false, true)) return false;
  c.valid = true;
  return true;
}

namespace {

// A size taken below a track's counts, and the runs counted over it.
struct SizeBelow {
  int modules1, modules2, extra1, extra2;
  void Apply(SymbolCandidate& c) const {
    c.valid = true;
    c.sizeBelow = true;
    c.modules1 = modules1, c.modules2 = modules2;
    c.extra1 = extra1, c.extra2 = extra2;
  }
};

// The size at most kMaxExtraRuns modules below the counts (`points`: below
// the runs the module centres were taken from), fewest below first; false
// where none is.
bool FindSizeBelow(const SymbolCandidate& c, bool points, SizeBelow& out) {
  const int n1 = points ? c.columnPoints + 1 : c.modules1, n2 = points ? c.rowPoints + 1 : c.modules2;
  for (int d = 0; d <= 2 * kMaxExtraRuns; ++d)
    for (int d1 = std::max(0, d - kMaxExtraRuns); d1 <= std::min(d, kMaxExtraRuns); ++d1)
      if (FindSymbolSize(n2 - (d - d1), n1 - d1)) {
        out = {n1 - d1, n2 - (d - d1), d1, d - d1};
        return true;
      }
  return false;
}

// The clock tracks' lines reach `walkReach` pixels past the corners, their
// module centres `pointReach`.
void CountTracks(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc, double walkReach, double pointReach) {
  const TRectangularRegion& r = c.region;
  const bool fitted = c.fitted;
  c.extra1 = c.extra2 = 0;
  c.sizeBelow = c.countsNameNoSize = false;
  P2 corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = P2{c.trackCorners[2 * k], c.trackCorners[2 * k + 1]};
  // 5. Clock tracks: corner 2 to 3, and corner 1 to 3.
  bool notedDark = false;
  const P2 in1 = Unit(corners[2], corners[0]), in2 = Unit(corners[1], corners[0]);
  TrackLine best1, best2;
  const int t1 = BestTrackOffset(lc, slot, corners[2], corners[3], in1, static_cast<int>(r.height) / 8 - 3, notedDark,
                                 best1, walkReach);
  if (t1 < 0) {
    c.valid = false;
    return;
  }
  c.tracked = true;
  const int t2 = BestTrackOffset(lc, slot, corners[1], corners[3], in2, static_cast<int>(r.width) / 8 - 3, notedDark,
                                 best2, walkReach);
  // 6. Module centres along both tracks.
  int dark = 0, light = 0;
  c.columnPoints = ClockPoints(lc, slot, corners[2], corners[3], in1, t1, c.columnX.data(), c.columnY.data(), dark,
                               light, pointReach);
  c.rowPoints = t2 < 0 ? 0
                       : ClockPoints(lc, slot, corners[1], corners[3], in2, t2, c.rowX.data(), c.rowY.data(), dark,
                                     light, pointReach);
  if (fitted) {
    // A run's ends each stray by a pixel's jitter under noise, its centre
    // by most of one, a third of a small module.
    SmoothClockPoints(c.columnX.data(), c.columnY.data(), c.columnPoints);
    SmoothClockPoints(c.rowX.data(), c.rowY.data(), c.rowPoints);
  }
  c.darkWidth = lc.negative ? light : dark;
  c.lightWidth = lc.negative ? dark : light;
  // 7. Counts in the band of the nearest ECC 200 aspect ratio.
  if (t2 < 0) {
    c.valid = false;
    return;
  }
  const double s = std::min(r.width, r.height) / std::max(r.width, r.height);
  struct Band {
    double ratio, lo, hi;
  };
  constexpr Band bands[] = {{0.25, 0.125, 0.5},
                            {1.0 / 3, 1.0 / 6, 2.0 / 3},
                            {4.0 / 9, 2.0 / 9, 8.0 / 9},
                            {6.0 / 13, 3.0 / 13, 12.0 / 13},
                            {1.0, 0.5, 1.0}};
  const Band* band = &bands[0];
  for (const Band& b : bands)
    if (std::abs(b.ratio - s) < std::abs(band->ratio - s)) band = &b;
  const int c1 = best1.score, c2 = best2.score;
  const double countRatio = static_cast<double>(std::min(c1, c2)) / std::max(c1, c2);
  const bool widths = (best1.widthSum >= r.height / 2 && best2.widthSum >= r.width / 2) ||
                      (best1.widthSum >= r.width / 2 && best2.widthSum >= r.height / 2);
  if (countRatio < band->lo || countRatio > band->hi || c1 < best1.irregular || c2 < best2.irregular || c1 <= 1 ||
      c2 <= 1 || !widths) {
    c.valid = false;
    return;
  }
  c.modules1 = c1 + 1;
  c.modules2 = c2 + 1;
  // Fitted, a track line reaching 8 pixels past the corners can count one
  // window of noise in the margin; its module centres, walked 5 past them,
  // then count one run less, and those name the size.
  if (fitted && !FindSymbolSize(c.modules2, c.modules1) && std::abs(c.columnPoints - c1) <= 1 &&
      std::abs(c.rowPoints - c2) <= 1 && FindSymbolSize(c.rowPoints + 1, c.columnPoints + 1)) {
    c.modules1 = c.columnPoints + 1;
    c.modules2 = c.rowPoints + 1;
  }
  // Every symbol has an even count of rows and of columns. Where an odd
  // count names no size, the track's line ran on past the far corner, into
  // a ground a module or two past the symbol, and counted one window there.
  if (!FindSymbolSize(c.modules2, c.modules1)) {
    const int even1 = c.modules1 - c.modules1 % 2, even2 = c.modules2 - c.modules2 % 2;
    if (FindSymbolSize(even2, even1)) c.modules1 = even1, c.modules2 = even2;
  }
  // Counts of no symbol size are no symbol: such a candidate, often an L
  // made of one leg and a clock track that the scan lines cross in step,
  // must not take the place of the symbol's own L among the duplicates.
  c.countsNameNoSize = !FindSymbolSize(c.modules2, c.modules1);
  if (c.countsNameNoSize) c.valid = false;
}

// How far the leg from the vertex to `end` stays dark, walked 1 and 2
// pixels inside it; the longer walk, for a line fitted a little askew.
double DarkLegLength(const LocateContext& lc, SampleSlot& slot, P2 vertex, P2 end, P2 inward) {
  const P2 dir = Unit(vertex, end);
  const double len = std::hypot(end.x - vertex.x, end.y - vertex.y);
  double longest = 0;
  for (int t = 1; t <= 2; ++t) {
    const double x0 = vertex.x + dir.x + t * inward.x, y0 = vertex.y + dir.y + t * inward.y;
    const double x1 = end.x + 4 * dir.x + t * inward.x, y1 = end.y + 4 * dir.y + t * inward.y;
    TLine line{x0, y0, x1, y1};
    if (!ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1)) return len;
    WalkLine(lc, slot, line);
    const int last = ProfileRunLengths(slot, slot.count, lc.midGrey);
    if (last < 1) return len;
    const int first = slot.barSpace[0];
    if ((first > 0) == lc.negative) return len;
    const size_t k = static_cast<size_t>(std::min(std::abs(first), slot.count - 1));
    longest = std::max(longest, (slot.sampleX[k] - vertex.x) * dir.x + (slot.sampleY[k] - vertex.y) * dir.y);
  }
  return longest;
}

// Where a leg's segment ran on past the symbol, along ground edges in line
// with it, the leg's dark run ends a module or more short of its far end:
// the corners move back to that end, the far corner with them.
bool TrimLegs(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc) {
  P2 k[4];
  for (int i = 0; i < 4; ++i) k[i] = P2{c.trackCorners[2 * i], c.trackCorners[2 * i + 1]};
  P2 moved[4] = {k[0], k[1], k[2], k[3]};
  bool trimmed = false;
  for (int leg = 1; leg <= 2; ++leg) {
    const P2 end = k[leg], other = k[3 - leg];
    const double len = std::hypot(end.x - k[0].x, end.y - k[0].y);
    const double dark = DarkLegLength(lc, slot, k[0], end, Unit(k[0], other));
    if (!(dark > len / 2) || dark > len - 3) continue;
    const P2 dir = Unit(k[0], end);
    const P2 shift{(dark - len) * dir.x, (dark - len) * dir.y};
    moved[leg] = P2{moved[leg].x + shift.x, moved[leg].y + shift.y};
    moved[3] = P2{moved[3].x + shift.x, moved[3].y + shift.y};
    trimmed = true;
  }
  if (!trimmed) return false;
  auto replace = [&](double& x, double& y) {
    for (int i = 1; i < 4; ++i)
      if (std::abs(x - k[i].x) < 1 && std::abs(y - k[i].y) < 1) {
        x = moved[i].x, y = moved[i].y;
        return;
      }
  };
  for (int i = 0; i < 4; ++i) {
    c.trackCorners[2 * i] = moved[i].x;
    c.trackCorners[2 * i + 1] = moved[i].y;
    c.cornerX[i] = static_cast<float>(moved[i].x);
    c.cornerY[i] = static_cast<float>(moved[i].y);
    replace(c.clockSides[2 * i], c.clockSides[2 * i + 1]);
    double ox = c.outline[2 * i], oy = c.outline[2 * i + 1];
    replace(ox, oy);
    c.outline[2 * i] = static_cast<int>(ox);
    c.outline[2 * i + 1] = static_cast<int>(oy);
  }
  return true;
}

}  // namespace

void RefineTracks(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc) { CountTracks(c, slot, lc, 8, 5); }

bool TracksWorthRetry(const SymbolCandidate& c) { return !c.valid && c.narrowPaper && c.tracked; }

void RetryTracks(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc) {
  // Over a board or stripes a track's line may run on at either end into a
  // ground that alternates as a track does, counting some of its runs, or a
  // run split inside may end the count early. Where no walk's counts name a
  // size, the size a little below the counts of the first walk whose counts
  // named none is taken, else the size below the runs its module centres
  // came from, the runs over it noted.
  std::optional<SymbolCandidate> below;
  int belowRank = 2;
  auto keepBelow = [&] {
    SizeBelow size;
    for (int k = 0; k < belowRank && c.countsNameNoSize; ++k)
      if (FindSizeBelow(c, k == 1, size)) {
        below = c;
        size.Apply(*below);
        belowRank = k;
        return;
      }
  };
  keepBelow();
  c.valid = true;
  CountTracks(c, slot, lc, 3, 3);
  c.tracked = true;
  if (c.valid) return;
  keepBelow();
  // Still no count: a leg may have run on into the ground.
  if (TrimLegs(c, slot, lc)) {
    c.valid = true;
    CountTracks(c, slot, lc, 3, 3);
    c.tracked = true;
    if (c.valid) return;
    keepBelow();
  }
  if (below) c = *below;
}

namespace {

// A clock track walked from a leg's far end: how many runs from the leg's
// end module on keep a module's width (each against the last of its shade,
// as blur thins one shade), where the last dark one ends along the walk and
// the last light one's width.
struct TrackWalk {
  int runs = 0;
  double darkEnd = 0, light = 0;
};

TrackWalk WalkTrack(const LocateContext& lc, SampleSlot& slot, P2 start, P2 dir, P2 inward, int offset, double length) {
  TrackWalk walk;
  constexpr double kBefore = 3;
  const double x0 = start.x - kBefore * dir.x + offset * inward.x, y0 = start.y - kBefore * dir.y + offset * inward.y;
  const double x1 = start.x + length * dir.x + offset * inward.x, y1 = start.y + length * dir.y + offset * inward.y;
  TLine line{x0, y0, x1, y1};
  if (!ClipLine(lc.frame, lc.region, x0, y0, x1, y1, &line.x0, &line.y0, &line.x1, &line.y1)) return walk;
  WalkLine(lc, slot, line);
  const int last = ProfileRunLengths(slot, slot.count, lc.midGrey);
  if (last < 2) return walk;
  const int* runs = slot.barSpace.data();
  auto along = [&](int sample) {
    const size_t k = static_cast<size_t>(std::clamp(sample, 0, slot.count - 1));
    return (slot.sampleX[k] - start.x) * dir.x + (slot.sampleY[k] - start.y) * dir.y;
  };
  // The first dark run, the leg's end module, starts near the walk's start.
  int r = 0, at = 0;
  while (r <= last && (runs[r] > 0) == lc.negative) at += std::abs(runs[r++]);
  if (r > last || along(at) > kBefore) return walk;
  double width[2] = {0, 0};  // of the last run kept, dark and light
  for (; r < last; ++r) {
    const int shade = (runs[r] > 0) == lc.negative ? 1 : 0;
    const double from = along(at), to = along(at + std::abs(runs[r])), w = to - from;
    // The leg's end module, cut by the walk's start, sets no width: the
    // first light one does for both. The light corner module and the paper
    // past it make a run of two modules or more, which ends the walk.
    const double ref = width[shade] > 0 ? width[shade] : width[1 - shade];
    if (!(w > 0) || (ref > 0 && (w < 0.6 * ref || w > 1.6 * ref))) break;
    if (walk.runs > 0 || shade == 1) width[shade] = w;
    if (shade == 0) walk.darkEnd = to;
    at += std::abs(runs[r]);
    ++walk.runs;
  }
  walk.light = width[1];
  return walk;
}

// The track's walk from a leg's far end, the best of 1 to `offsets` pixels
// inwards; turned, along the direction within about 11 degrees of `dir`
// that alternates longest (the middle of equal ones), `dir` then set to it.
TrackWalk WalkTrackFrom(const LocateContext& lc, SampleSlot& slot, P2 start, P2& dir, P2 inward, double length,
                        int offsets, bool turned) {
  TrackWalk best;
  int offset = 1;
  for (int t = 1; t <= offsets; ++t) {
    const TrackWalk w = WalkTrack(lc, slot, start, dir, inward, t, length);
    if (w.runs > best.runs) best = w, offset = t;
  }
  if (!turned) return best;
  const double base = std::atan2(dir.y, dir.x), step = 1.0 / length;
  const int turns = static_cast<int>(0.2 / step);
  int first = 0, lastBest = 0;
  for (int t = 1; t <= offsets; ++t)
    for (int k = -turns; k <= turns; ++k) {
      const double a = base + k * step;
      const TrackWalk w = WalkTrack(lc, slot, start, P2{std::cos(a), std::sin(a)}, inward, t, length);
      if (w.runs > best.runs)
        best = w, first = lastBest = k, offset = t;
      else if (w.runs == best.runs && offset == t && lastBest == k - 1)
        lastBest = k;
    }
  const double a = base + (first + lastBest) / 2 * step;
  dir = P2{std::cos(a), std::sin(a)};
  return WalkTrack(lc, slot, start, dir, inward, offset, length);
}

}  // namespace

int FarCornersFromTracks(const SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc, double corners[2][2]) {
  P2 k[4];
  for (int i = 0; i < 4; ++i) k[i] = P2{c.trackCorners[2 * i], c.trackCorners[2 * i + 1]};
  P2 dirs[2];
  TrackWalk walks[2];
  double lengths[2];
  int offsets[2];
  for (int e = 0; e < 2; ++e) {
    const P2 end = k[1 + e], other = k[2 - e];
    dirs[e] = Unit(end, k[3]);
    lengths[e] =
        1.3 * std::max(std::hypot(k[3].x - end.x, k[3].y - end.y), std::hypot(other.x - k[0].x, other.y - k[0].y));
    offsets[e] = std::clamp(static_cast<int>(std::hypot(end.x - k[0].x, end.y - k[0].y) / 20), 2, 6);
    walks[e] = WalkTrackFrom(lc, slot, end, dirs[e], Unit(end, k[0]), lengths[e], offsets[e], false);
  }
  // A side through the leg's end leaves the track by a few degrees at most:
  // it alternates for some modules first. The ends of a photograph's or a
  // texture's Ls seldom do, and are not turned.
  if (std::max(walks[0].runs, walks[1].runs) < 5) return 0;
  for (int e = 0; e < 2; ++e) {
    walks[e] = WalkTrackFrom(lc, slot, k[1 + e], dirs[e], Unit(k[1 + e], k[0]), lengths[e], offsets[e], true);
    if (walks[e].runs < 6) return 0;
  }
  // Where a walk's alternation ends against a far corner: past it by a
  // module and a half or more (1), within that (0), or short of it (-1).
  auto against = [&](int e, P2 far) {
    const P2 end = k[1 + e];
    const double reach = walks[e].darkEnd + walks[e].light, slack = 1.5 * walks[e].light + 1;
    const double at = (far.x - end.x) * dirs[e].x + (far.y - end.y) * dirs[e].y;
    return at < reach - slack ? 1 : at > reach + slack ? -1 : 0;
  };
  auto walkEnd = [&](int e) {
    const double reach = walks[e].darkEnd + walks[e].light;
    return P2{k[1 + e].x + reach * dirs[e].x, k[1 + e].y + reach * dirs[e].y};
  };
  P2 found[2];
  int count = 0;
  float fx, fy;
  if (LineIntersection(k[1].x, k[1].y, k[1].x + 100 * dirs[0].x, k[1].y + 100 * dirs[0].y, k[2].x, k[2].y,
                       k[2].x + 100 * dirs[1].x, k[2].y + 100 * dirs[1].y, &fx, &fy)) {
    const P2 far{fx, fy};
    const int a0 = against(0, far), a1 = against(1, far);
    if (a0 <= 0 && a1 <= 0 && (a0 == 0 || a1 == 0)) {
      found[count++] = far;
      // One track ended early, its direction taken from part of it: where
      // the other ends is the corner too.
      if (a0 + a1 == -1) found[count++] = walkEnd(a0 == 0 ? 0 : 1);
    }
  }
  if (count == 0) {
    // Blur or a broken run ends one track early and turns its walk: the
    // far corner is where the longer alternation ends, if the other track,
    // walked towards it, does not run on past it.
    const int e = walks[0].runs >= walks[1].runs ? 0 : 1, o = 1 - e;
    if (walks[e].runs < 12) return 0;
    const P2 far = walkEnd(e), toFar = Unit(k[1 + o], far);
    if (toFar.x * dirs[o].x + toFar.y * dirs[o].y < std::cos(0.2)) return 0;
    dirs[o] = toFar;
    walks[o] = WalkTrackFrom(lc, slot, k[1 + o], dirs[o], Unit(k[1 + o], k[0]), lengths[o], offsets[o], false);
    if (walks[o].runs < 6 || against(o, far) > 0) return 0;
    found[count++] = far;
  }
  int moved = 0;
  for (int i = 0; i < count; ++i)
    if (std::hypot(found[i].x - k[3].x, found[i].y - k[3].y) >= 1.5)
      corners[moved][0] = found[i].x, corners[moved][1] = found[i].y, ++moved;
  return moved;
}

void MoveFarCorner(SymbolCandidate& c, const double corner[2]) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(c.clockSides[2 * i] - c.trackCorners[6]) < 1 &&
        std::abs(c.clockSides[2 * i + 1] - c.trackCorners[7]) < 1)
      c.clockSides[2 * i] = corner[0], c.clockSides[2 * i + 1] = corner[1];
  c.trackCorners[6] = corner[0], c.trackCorners[7] = corner[1];
  c.cornerX[3] = static_cast<float>(corner[0]), c.cornerY[3] = static_cast<float>(corner[1]);
}

void RefineCandidate(SymbolCandidate& c, const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                     const LocateContext& lc, bool fitted) {
  if (!RefineSides(c, horizontal, vertical, slot, lc, fitted)) return;
  RefineTracks(c, slot, lc);
  if (TracksWorthRetry(c)) RetryTracks(c, slot, lc);
}

void RemoveDuplicateCandidates(std::vector<SymbolCandidate>& candidates, const Frame* frame) {
  for (size_t a = 0; a < candidates.size(); ++a) {
    for (size_t b = a + 1; b < candidates.size(); ++b) {
      SymbolCandidate& ca = candidates[a];
      SymbolCandidate& cb = candidates[b];
      if (!ca.valid || !cb.valid) continue;
      const double areaA = ca.region.width * ca.region.height, areaB = cb.region.width * cb.region.height;
      SymbolCandidate& small = areaA < areaB ? ca : cb;
      const SymbolCandidate& large = areaA < areaB ? cb : ca;
      // Counts over any size are a weak sign of a symbol: such a candidate
      // takes no other's place.
      if (large.sizeBelow) continue;
      if (PixelInRectangularRegion(frame, &large.region, TPoint{small.region.cx, small.region.cy}, large.axisX,
                                   large.axisY))
        small.valid = false;
    }
  }
}

namespace {

bool CountHistogramSample(void* user, int, int, unsigned value) {
  (*static_cast<std::array<int, 64>*>(user))[std::min(value, 255u) / 4]++;
  return true;
}

}  // namespace

int ModuleThreshold(const Frame* frame, const TRectangularRegion& region, std::array<int, 64>& h) {
  h.fill(0);
  ScanRectangularRegion(frame, &region, 1, &h, CountHistogramSample);
  long total = 0;
  for (int v : h) total += v;
  const double tenth = 0.1 * static_cast<double>(total);
  int dark = 40;
  long below = 0;
  for (int b = 0; b < 40; ++b) {
    if (below > tenth && h[b] >= h[b + 1] && h[b] > h[b + 2] && h[b] > h[b + 3]) {
      dark = b;
      break;
    }
    below += h[b];
  }
  int light = dark + 4;
  long above = 0;
  for (int t = 63; t > dark + 4; --t) {
    if (above > tenth && h[t] >= h[t - 1] && h[t] > h[t - 2] && h[t] > h[t - 3]) {
      light = t;
      break;
    }
    above += h[t];
  }
  return (dark + light) * 2;
}

bool TrimLegsToDarkRuns(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc) { return TrimLegs(c, slot, lc); }

double LegDarkRun(const LocateContext& lc, SampleSlot& slot, const double vertex[2], const double end[2],
                  const double inward[2]) {
  return DarkLegLength(lc, slot, P2{vertex[0], vertex[1]}, P2{end[0], end[1]}, P2{inward[0], inward[1]});
}

}  // namespace dunsel
