// The solid L of the finder pattern: pairs of a horizontal-scan and a
// vertical-scan segment that meet at a right angle, with polarities and
// placement of one of four orientations, measured out to the symbol's extent
// by the first edge-free test lines beyond it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dm_location.h"
#include "dm_paths.h"
#include "dm_profile.h"
#include "dm_region_lines.h"
#include "frame/image_stats.h"

namespace dunsel {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// A finder leg crosses five scan lines at least (squared length).
constexpr int64_t kLeastLeg2 = int64_t{5 * kLineSpacing} * (5 * kLineSpacing);

struct P2 {
  double x, y;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator*(double k, P2 a) { return {k * a.x, k * a.y}; }
P2 Mean4(P2 a, P2 b, P2 c, P2 d) { return 0.25 * (a + b + c + d); }

int64_t Sq(int64_t v) { return v * v; }

int64_t Length2(const LegSegment& g) { return Sq(g.x2 - g.x0) + Sq(g.y2 - g.y0); }

// Squared distance of a segment end from the corner, differences rounded.
int64_t RoundedDistance2(int x, int y, float cx, float cy) {
  return Sq(RoundReal(static_cast<float>(x) - cx)) + Sq(RoundReal(static_cast<float>(y) - cy));
}

// The paper along a far side that no whole test line clears: on a label
// tilted towards the camera the far side is not parallel to the leg the lines
// follow, and with a module or two of paper before texture every line meets
// the symbol or the texture. A stretch of some line still runs clean along
// the paper, a quarter of it or more, where a texture's lines break within
// a few pixels.
struct PaperStrip {
  int reach;  // steps of the walk in which it is looked for
  bool found = false;
};

// Scans a test line into the slot, stopping at its first edge; the samples
// before that edge, or -1 when the line runs clean.
int CleanRun(const LocateContext& lc, SampleSlot& slot, const TLine& line) {
  ScanGreyLine(lc.frame, line, slot, ScanStop::AtAnyEdge);
  return ProfileHasEdge(slot, slot.count) ? slot.count - 2 : -1;
}

// Looks for the paper's strip on a test line whose first `run` samples are
// clean, from either end; the ends' eighths may lie past the paper's
// corners.
void LookForStrip(const LocateContext& lc, SampleSlot& slot, const TLine& line, int run, PaperStrip& strip) {
  const double dx = line.x1 - line.x0, dy = line.y1 - line.y0, length = std::max(std::abs(dx), std::abs(dy));
  if (length < 16) return;
  const double trim = std::floor(length / 8), wanted = length / 4;
  const TLine from{line.x0 + dx * trim / length, line.y0 + dy * trim / length, line.x1, line.y1};
  const TLine back{line.x1 - dx * trim / length, line.y1 - dy * trim / length, line.x0, line.y0};
  strip.found = run >= wanted || (run < trim && CleanRun(lc, slot, from) + trim >= wanted) ||
                CleanRun(lc, slot, back) + trim >= wanted;
}

// The line of a family at `idx`, clipped to the frame where asked; false
// where the region has no such line.
bool FamilyLine(const RegionLines& family, const RegionClip& cut, int count, int idx, bool clip, TLine& line) {
  int x0, y0, x1, y1;
  if (idx < 0 || idx >= count || !family.Line(idx, &x0, &y0, &x1, &y1)) return false;
  line = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)};
  if (clip) cut.Clip(x0, y0, x1, y1, line);
  return true;
}

// The strip on lines turned against the family's, each from the start of a
// line of the walk's first steps to the end of a line up to a fifth of its
// length on either side. A tilted label turns its far side by up to a dozen
// degrees against the leg, and a module of paper blurred at both edges leaves
// a clean band a pixel or two wide, which a line parallel to the leg leaves
// within a couple of dozen pixels.
void LookForTurnedStrip(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count,
                        double angle, int from, int step, bool clip, PaperStrip& strip) {
  TLine start, end;
  const RegionLines family(lc.frame, &region, count, angle);
  const RegionClip cut(lc.frame, &region);
  for (int walked = 0; walked < strip.reach && !strip.found; ++walked) {
    const int idx = from + step * walked;
    if (!FamilyLine(family, cut, count, idx, clip, start)) continue;
    const int turns = static_cast<int>(std::max(std::abs(start.x1 - start.x0), std::abs(start.y1 - start.y0)) / 5);
    for (int t = -turns; t <= turns && !strip.found; ++t) {
      if (t == 0 || !FamilyLine(family, cut, count, idx + t, clip, end)) continue;
      const TLine turned{start.x0, start.y0, end.x1, end.y1};
      const int run = CleanRun(lc, slot, turned);
      if (run < 0)
        strip.found = true;
      else
        LookForStrip(lc, slot, turned, run, strip);
    }
  }
}

// Index of the first line of a family, taken in the given order, whose
// profile has no edge; -1 when every line has one. With `strip`, the walk's
// first steps look for the paper's strip too, on turned lines where none of
// them shows it.
int FirstEdgeFreeLine(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count,
                      double angle, int from, int to, bool clip, PaperStrip* strip = nullptr) {
  const int step = from <= to ? 1 : -1;
  const RegionLines family(lc.frame, &region, count, angle);
  const RegionClip cut(lc.frame, &region);
  for (int idx = from, walked = 0;; idx += step, ++walked) {
    int x0, y0, x1, y1;
    if (idx >= 0 && idx < count && family.Line(idx, &x0, &y0, &x1, &y1)) {
      TLine line{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)};
      if (clip) cut.Clip(x0, y0, x1, y1, line);
      const int run = CleanRun(lc, slot, line);
      if (run < 0) return idx;
      if (strip && !strip->found && walked < strip->reach) LookForStrip(lc, slot, line, run, *strip);
    }
    if (idx == to) break;
  }
  if (strip && !strip->found) LookForTurnedStrip(lc, slot, region, count, angle, from, step, clip, *strip);
  return -1;
}

// Whether a test line alternates as a clock track does: at least four edge
// marks, spaced evenly within blur's jitter, over two thirds of the line or
// more.
bool TrackLike(const LocateContext& lc, SampleSlot& slot, const TLine& line, int fewestMarks = 4) {
  ScanGreyLine(lc.frame, line, slot);
  const int n = slot.count;
  if (n < 4) return false;
  MarkEdges(slot, n, 2);
  int marks = 0, first = -1, last = -1, shortest = n, longest = 0;
  for (int k = 0; k < n; ++k) {
    if (slot.barSpace[static_cast<size_t>(k)] == 0) continue;
    if (last >= 0) shortest = std::min(shortest, k - last), longest = std::max(longest, k - last);
    if (first < 0) first = k;
    last = k, ++marks;
  }
  // A track's marks run the side's length; a curve's staircase meets a
  // line only where the two run alongside.
  return marks >= fewestMarks && 2 * longest <= 5 * shortest && 3 * (last - first) >= 2 * n;
}

// Whether a line of a family, of lines from..to, alternates as a clock
// track does.
bool TrackLikeLine(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count, double angle,
                   int from, int to, bool clip) {
  TLine line;
  const RegionLines family(lc.frame, &region, count, angle);
  const RegionClip cut(lc.frame, &region);
  for (int idx = std::max(std::min(from, to), 0); idx <= std::min(std::max(from, to), count - 1); ++idx)
    if (FamilyLine(family, cut, count, idx, clip, line) && TrackLike(lc, slot, line)) return true;
  return false;
}

// Whether each half of a family's lines, of lines from..to, alternates as a
// clock track in one of them, without the ends' eighths. A tilted far side
// runs out of a whole line, not out of a half; a smooth texture's clean
// stretches do not alternate so. A short line's half may hold too few
// modules for a track's marks: there, with reachShort, a half reaching an
// eighth past the middle will do too. Where no line's halves both
// alternate, a whole line without its ends' eighths may, with six marks or
// more (its halves' eight); on a rectangle's short side, which holds too
// few modules for a half to alternate four times, with five.
constexpr double kShortTrackLine = 64;
constexpr int kWholeTrackMarks = 6, kShortSideTrackMarks = 5;
bool HalvesTrackLike(const LocateContext& lc, SampleSlot& slot, const TRectangularRegion& region, int count,
                     double angle, int from, int to, bool clip, bool reachShort, bool shortSide) {
  bool found[2] = {false, false};
  TLine line;
  const RegionLines family(lc.frame, &region, count, angle);
  const RegionClip cut(lc.frame, &region);
  for (int idx = std::max(std::min(from, to), 0); idx <= std::min(std::max(from, to), count - 1); ++idx) {
    if (!FamilyLine(family, cut, count, idx, clip, line)) continue;
    const double dx = line.x1 - line.x0, dy = line.y1 - line.y0, length = std::max(std::abs(dx), std::abs(dy));
    if (length < 16) continue;
    const double trim = std::floor(length / 8) / length;
    const TLine halves[2] = {{line.x0 + dx * trim, line.y0 + dy * trim, line.x0 + dx / 2, line.y0 + dy / 2},
                             {line.x0 + dx / 2, line.y0 + dy / 2, line.x1 - dx * trim, line.y1 - dy * trim}};
    const double reach = reachShort && length < kShortTrackLine ? 0.125 : 0;
    const TLine reaching[2] = {{halves[0].x0, halves[0].y0, halves[0].x1 + dx * reach, halves[0].y1 + dy * reach},
                               {halves[1].x0 - dx * reach, halves[1].y0 - dy * reach, halves[1].x1, halves[1].y1}};
    for (int h = 0; h < 2; ++h)
      found[h] = found[h] || TrackLike(lc, slot, halves[h]) || (reach > 0 && TrackLike(lc, slot, reaching[h]));
    if (found[0] && found[1]) return true;
    const TLine whole{line.x0 + dx * trim, line.y0 + dy * trim, line.x1 - dx * trim, line.y1 - dy * trim};
    if (TrackLike(lc, slot, whole, shortSide ? kShortSideTrackMarks : kWholeTrackMarks)) return true;
  }
  return false;
}

// Later stages take the candidates in their legs' list order: a picture
// under the bound answers as when each segment's pairs were tried at once.
void SortByLegs(std::vector<SymbolCandidate>& out, size_t first) {
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const SymbolCandidate& a, const SymbolCandidate& b) {
              if (a.horizontalLeg != b.horizontalLeg) return a.horizontalLeg < b.horizontalLeg;
              if (a.verticalLeg != b.verticalLeg) return a.verticalLeg < b.verticalLeg;
              return !a.pastLegs && b.pastLegs;
            });
}

// Whether a leg's edge, from the corner along `along`, ends at the corner:
// just past it, on the leg's inner side (towards the other leg's end,
// `other`), the grey lies within a third of the edge's step of the outer
// side's, as on the paper beyond a solid L, where a ground's edge joined to
// the leg runs on.
bool EndsAtCorner(const Frame* frame, P2 corner, P2 along, P2 other) {
  const double length = std::hypot(along.x, along.y);
  if (!(length > 0)) return false;
  const P2 u = (1 / length) * along;
  P2 n{-u.y, u.x};
  if (n.x * other.x + n.y * other.y < 0) n = -1.0 * n;
  auto grey = [&](P2 p) {
    return static_cast<double>(
        frame::GetPixelIntensity(frame, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))));
  };
  const P2 middle = corner + 0.5 * along;
  const double inner = grey(middle + 1.5 * n), outer = grey(middle - 1.5 * n);
  const double past = (grey(corner - 2.0 * u + 1.5 * n) + grey(corner - 3.0 * u + 1.5 * n)) / 2;
  return 3 * std::abs(past - outer) < std::abs(inner - outer);
}

// Calls found(k) for each segment k of `which` that may pair with a part
// kept from a join: some ends of the two lie within a seventh of both
// lengths (and two pixels) of each other, as a pair of a part must start at
// its corner. `longest2` bounds the squared lengths of `which`.
template <class Found>
void NearEnds(const ScanFamily& f, const std::vector<size_t>& which, int64_t longest2, const LegSegment& part,
              Found found) {
  const int64_t lp2 = Length2(part);
  const int reach = static_cast<int>(std::sqrt(static_cast<double>(4 * (lp2 + longest2) / 49 + 8))) + 1;
  // The box about the part that such an end lies in.
  const int x0 = std::min(part.x0, part.x2) - reach, y0 = std::min(part.y0, part.y2) - reach;
  const unsigned w = static_cast<unsigned>(std::abs(part.x2 - part.x0) + 2 * reach),
                 h = static_cast<unsigned>(std::abs(part.y2 - part.y0) + 2 * reach);
  auto inBox = [&](int x, int y) { return static_cast<unsigned>(x - x0) <= w && static_cast<unsigned>(y - y0) <= h; };
  for (const size_t k : which) {
    const LegSegment& q = f.segments[k];
    if (!inBox(q.x0, q.y0) && !inBox(q.x2, q.y2)) continue;
    const int64_t ends = std::min({Sq(part.x0 - q.x0) + Sq(part.y0 - q.y0), Sq(part.x0 - q.x2) + Sq(part.y0 - q.y2),
                                   Sq(part.x2 - q.x0) + Sq(part.y2 - q.y0), Sq(part.x2 - q.x2) + Sq(part.y2 - q.y2)});
    if (ends <= 4 * (lp2 + Length2(q)) / 49 + 8) found(k);
  }
}

// The longest squared length of some of a family's segments.
int64_t Longest2(const ScanFamily& f, const std::vector<size_t>& which) {
  int64_t longest2 = 0;
  for (const size_t k : which) longest2 = std::max(longest2, Length2(f.segments[k]));
  return longest2;
}

// The pairs with a part kept from a join (the last segments of each list),
// by horizontal and vertical segment: each part with the other family's
// segments ending near it. `verticalAlive` and `horizontalAlive` hold the
// segments that are no parts.
[[gnu::noinline]] std::vector<std::pair<size_t, size_t>> PartPairs(const ScanFamily& horizontal,
                                                                   const ScanFamily& vertical,
                                                                   const std::vector<size_t>& verticalAlive,
                                                                   const std::vector<size_t>& horizontalAlive) {
  const size_t partsH = horizontal.segments.size() - horizontal.parts;
  const size_t partsV = vertical.segments.size() - vertical.parts;
  std::vector<std::pair<size_t, size_t>> pairs;
  if (horizontal.parts > 0) {
    std::vector<size_t> verticalAll = verticalAlive;
    for (size_t vi = partsV; vi < vertical.segments.size(); ++vi) verticalAll.push_back(vi);
    const int64_t longest2 = Longest2(vertical, verticalAll);
    for (size_t hi = partsH; hi < horizontal.segments.size(); ++hi)
      NearEnds(vertical, verticalAll, longest2, horizontal.segments[hi], [&](size_t vi) { pairs.push_back({hi, vi}); });
  }
  if (vertical.parts > 0) {
    const int64_t longest2 = Longest2(horizontal, horizontalAlive);
    for (size_t vi = partsV; vi < vertical.segments.size(); ++vi)
      NearEnds(horizontal, horizontalAlive, longest2, vertical.segments[vi], [&](size_t hi) {
        pairs.push_back({hi, vi});
      });
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// Whether a pair with a part kept from a join starts as a solid L does: both
// legs start within a seventh of their length of the corner, and each part's
// edge ends there (iPart, jPart: which of the two are parts).
bool PartMeetsCorner(const Frame* frame, const LegSegment& i, bool iPart, const LegSegment& j, bool jPart) {
  float cx, cy;
  if (!LineIntersection(i.x0, i.y0, i.x2, i.y2, j.x0, j.y0, j.x2, j.y2, &cx, &cy)) return false;
  const int64_t i0 = RoundedDistance2(i.x0, i.y0, cx, cy), i2 = RoundedDistance2(i.x2, i.y2, cx, cy);
  const int64_t j0 = RoundedDistance2(j.x0, j.y0, cx, cy), j2 = RoundedDistance2(j.x2, j.y2, cx, cy);
  if (49 * std::min(i0, i2) > Length2(i) || 49 * std::min(j0, j2) > Length2(j)) return false;
  const P2 corner{cx, cy};
  const P2 a = (i0 > i2 ? P2{double(i.x0), double(i.y0)} : P2{double(i.x2), double(i.y2)}) - corner;
  const P2 b = (j0 > j2 ? P2{double(j.x0), double(j.y0)} : P2{double(j.x2), double(j.y2)}) - corner;
  return (!iPart || EndsAtCorner(frame, corner, a, b)) && (!jPart || EndsAtCorner(frame, corner, b, a));
}

}  // namespace

bool LineIntersection(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, float* x,
                      float* y) {
  *x = *y = -1.0f;
  const double dx1 = x1 - x0, dy1 = y1 - y0, dx2 = x3 - x2, dy2 = y3 - y2;
  if ((std::abs(dx1) < 1 && std::abs(dy1) < 1) || (dx2 == 0 && dy2 == 0)) return false;
  // Each line along its dominant axis: y = m x + b (a) or x = m y + b (b).
  const bool a1 = std::abs(dx1) >= std::abs(dy1), a2 = std::abs(dx2) >= std::abs(dy2);
  const double m1 = a1 ? dy1 / dx1 : dx1 / dy1, b1 = a1 ? y0 - m1 * x0 : x0 - m1 * y0;
  const double m2 = a2 ? dy2 / dx2 : dx2 / dy2, b2 = a2 ? y2 - m2 * x2 : x2 - m2 * y2;
  double rx, ry;
  // Parallel legs have no crossing.
  constexpr double kTiny = 1e-9;
  if (a1 && a2) {
    if (std::abs(m1 - m2) < kTiny) return false;
    rx = (b2 - b1) / (m1 - m2);
    ry = m1 * rx + b1;
  } else if (!a1 && !a2) {
    if (std::abs(m1 - m2) < kTiny) return false;
    ry = (b2 - b1) / (m1 - m2);
    rx = m1 * ry + b1;
  } else if (a1) {
    if (std::abs(1 - m1 * m2) < kTiny) return false;
    rx = (m2 * b1 + b2) / (1 - m1 * m2);
    ry = m1 * rx + b1;
  } else {
    if (std::abs(1 - m1 * m2) < kTiny) return false;
    ry = (m2 * b1 + b2) / (1 - m1 * m2);
    rx = m1 * ry + b1;
  }
  if (!std::isfinite(rx) || !std::isfinite(ry)) return false;
  *x = static_cast<float>(rx);
  *y = static_cast<float>(ry);
  return true;
}

PairWork PairFinderLegs(const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                        const LocateContext& lc, int64_t extentBudget, std::vector<SymbolCandidate>& out,
                        std::vector<LegPair>* offSquare, const std::vector<LegPair>* setApart) {
  PairWork work;
  // The pairs set apart before are scanned now, none set aside again.
  std::vector<LegPair>* const setAside = setApart ? nullptr : offSquare;
  const double ratio2 = static_cast<double>(lc.legRatio) * lc.legRatio;
  // A pair fails a cheap test, has its extent scanned, or would pass the bound.
  enum class Tried { Rejected, Scanned, OverBound };
  // The tests past the cheap ones, apart from the pairing loops.
  auto rest = [&](size_t hi, size_t vi, int64_t li2, int64_t lj2) {
    const LegSegment& i = horizontal.segments[hi];
    const LegSegment& j = vertical.segments[vi];
    // 2. The corner lies near one end of each leg.
    float cx, cy;
    if (!LineIntersection(i.x0, i.y0, i.x2, i.y2, j.x0, j.y0, j.x2, j.y2, &cx, &cy)) return Tried::Rejected;
    if (std::abs(cx) > 1e6f || std::abs(cy) > 1e6f) return Tried::Rejected;
    const int64_t i0 = RoundedDistance2(i.x0, i.y0, cx, cy), i2 = RoundedDistance2(i.x2, i.y2, cx, cy);
    const int64_t j0 = RoundedDistance2(j.x0, j.y0, cx, cy), j2 = RoundedDistance2(j.x2, j.y2, cx, cy);
    const int64_t iNear = std::min(i0, i2), iFar = std::max(i0, i2), jNear = std::min(j0, j2), jFar = std::max(j0, j2);
    // A leg's edge may run on past the corner by a module or so where the
    // other leg starts right at the corner (within a twentieth of its length).
    // On a short leg a twentieth is under the corner's rounding, so two
    // pixels will do, and a module is more than that share of it: the run
    // on may reach a line's spacing, where its segment starts.
    // Where the other leg starts further off, within a sixth of its length
    // (on a module of paper over a dark ground its edge blurs into the
    // ground's near the corner while this one runs on along it), the pair
    // is set aside with the Ls off square: a photograph gives many.
    bool overrunOff = false;
    auto overruns = [&overrunOff](int64_t len2, int64_t far2, int64_t otherNear2, int64_t otherLen2) {
      if (400 * otherNear2 > otherLen2 && otherNear2 > 4) {
        if (36 * otherNear2 > otherLen2) return false;
        overrunOff = true;
      }
      if (static_cast<double>(len2) <= 1.32 * static_cast<double>(far2)) return true;
      const double far = std::sqrt(static_cast<double>(far2));
      return std::sqrt(static_cast<double>(len2)) <= far + kLineSpacing;
    };
    if ((static_cast<double>(li2) > 1.21 * static_cast<double>(iFar) && !overruns(li2, iFar, jNear, lj2)) ||
        (static_cast<double>(lj2) > 1.21 * static_cast<double>(jFar) && !overruns(lj2, jFar, iNear, li2)))
      return Tried::Rejected;
    // 3. A right angle, within about 15 degrees: a label tilted towards the
    // camera opens or closes its L by ten and more.
    const P2 corner{cx, cy};
    const P2 a = (i0 > i2 ? P2{double(i.x0), double(i.y0)} : P2{double(i.x2), double(i.y2)}) - corner;
    const P2 b = (j0 > j2 ? P2{double(j.x0), double(j.y0)} : P2{double(j.x2), double(j.y2)}) - corner;
    const double dot = a.x * b.x + a.y * b.y, aa = a.x * a.x + a.y * a.y, bb = b.x * b.x + b.y * b.y;
    if (!(aa > 0 && bb > 0) || dot * dot / (aa * bb) >= 0.07) return Tried::Rejected;
    // 4. Orientation from the polarities.
    const bool ri = i.risingFirst != lc.negative, rj = j.risingFirst != lc.negative;
    int orientation = !ri ? (rj ? 1 : 2) : (rj ? 4 : 3);
    // 5. Placement of the legs' middles.
    const double lenI = std::sqrt(static_cast<double>(li2)), lenJ = std::sqrt(static_cast<double>(lj2));
    const P2 u{(i.x2 - i.x0) / lenI, (i.y2 - i.y0) / lenI};
    const P2 d = P2{(j.x0 + j.x2) / 2.0, (j.y0 + j.y2) / 2.0} - P2{(i.x0 + i.x2) / 2.0, (i.y0 + i.y2) / 2.0};
    const double cross = d.x * u.y - d.y * u.x, along = d.x * u.x + d.y * u.y;
    const double hj = lenJ / 2, hiHalf = lenI / 2;
    // Off square by up to 15 degrees, the other leg's middle moves along
    // this one by up to a quarter of its half; a leg's edge may run on past
    // the corner by a module, up to an eighth of the leg, or its segment
    // start off the corner, which moves its middle by up to a sixth of its
    // half: the room is a third of the half, which holds most of both
    // together. Only legs that start within a sixth of their length of the
    // corner, as a solid L's do, are given that room: a photograph's and a
    // texture's pairs seldom do. On a module of paper over a dark ground a
    // leg's edge blurs into the ground's near the corner, and its segment
    // starts that far off. A leg running on past the corner by up to a sixth
    // of its length, the other starting right at it, starts there too.
    auto runsOn = [](int64_t len2, int64_t near2, int64_t far2) { return len2 > far2 && 36 * near2 <= len2; };
    // A rectangle's short leg crosses few scan lines: its segment may start a
    // line's spacing off the corner, which can be more than a sixth of it.
    auto startsNear = [](int64_t len2, int64_t near2, int64_t otherLen2) {
      return 36 * near2 <= len2 || (3 * len2 <= otherLen2 && near2 <= int64_t{kLineSpacing} * kLineSpacing);
    };
    auto nearCorner = [&] {
      return (startsNear(li2, iNear, lj2) || (400 * jNear <= lj2 && runsOn(li2, iNear, iFar))) &&
             (startsNear(lj2, jNear, li2) || (400 * iNear <= li2 && runsOn(lj2, jNear, jFar)));
    };
    auto placedWith = [&](double mp, double mq) {
      const bool pHigh = cross >= hj - mp, pLow = cross <= mp - hj, qHigh = along >= hiHalf - mq,
                 qLow = along <= mq - hiHalf;
      return orientation == 1   ? pHigh && qLow
             : orientation == 2 ? pHigh && qHigh
             : orientation == 3 ? pLow && qHigh
                                : pLow && qLow;
    };
    // Wider room only matters where the legs are not placed square.
    bool square = placedWith(5, 5);
    // On a module of paper over a dark ground a leg's edge may blur into the
    // ground's, and its segment is the ground's edge a module outside it,
    // of the other polarity. Legs long enough for a finder that start at
    // their corner but that their polarities place nowhere take the
    // orientation with one polarity turned that places them square; the
    // short Ls of a text's strokes are left out.
    if (!square && std::min(li2, lj2) >= kLeastLeg2 && nearCorner()) {
      const int byPolarity = orientation;
      for (const int turned : {!ri ? (rj ? 4 : 3) : (rj ? 1 : 2), !ri ? (rj ? 2 : 1) : (rj ? 3 : 4)}) {
        orientation = turned;
        if ((square = placedWith(5, 5))) break;
      }
      if (!square) orientation = byPolarity;
    }
    if (!square && !(nearCorner() && placedWith(5 + hiHalf / 3, 5 + hj / 3))) return Tried::Rejected;
    // Only for legs half as long again as a finder's least: a photograph's
    // short Ls pass so by the hundred, each refined to no symbol.
    if (overrunOff && 4 * std::min(li2, lj2) < 9 * kLeastLeg2) return Tried::Rejected;
    if (setAside && (!square || overrunOff)) {
      setAside->push_back({static_cast<uint32_t>(hi), static_cast<uint32_t>(vi)});
      return Tried::Rejected;
    }
    // 6. The corner outside neither leg (the ends' distance is tested above).
    if (li2 <= iNear || lj2 <= jNear) return Tried::Rejected;
    // The extent is the costly test: a texture passes the others by the
    // thousand.
    if (work.extents == extentBudget) return Tried::OverBound;
    ++work.extents;
    // 7. Extent: the first edge-free test line beyond the symbol.
    const P2 v{(j.x0 - j.x2) / lenJ, (j.y0 - j.y2) / lenJ}, w{-v.y, v.x};
    const double lv = lenJ, lh = lenI;
    const P2 f{double(i.x0), double(i.y0)}, e{double(i.x2), double(i.y2)};
    const P2 jf{double(j.x0), double(j.y0)}, jl{double(j.x2), double(j.y2)};
    const double angle = std::asin(std::clamp(v.y, -1.0, 1.0)) * kDegreesPerRadian;
    P2 c1;
    switch (orientation) {
      case 1:
        c1 = Mean4(f + 2 * lv * v + lh * w, f + 2 * lv * v, f, e);
        break;
      case 2:
        c1 = Mean4(e + 2 * lv * v - lh * w, e + 2 * lv * v, e, f);
        break;
      case 3:
        c1 = Mean4(e - 2 * lv * v - lh * w, e - 2 * lv * v, e, f);
        break;
      default:
        c1 = Mean4(f - 2 * lv * v + lh * w, f - 2 * lv * v, f, e);
        break;
    }
    const double s = orientation == 1 || orientation == 4 ? 1.0 : -1.0;
    const P2 c2 = Mean4(jf, jl, jf + s * 2 * lh * w, jl + s * 2 * lh * w);
    const TRectangularRegion region1{c1.x, c1.y, 2 * lv, lh, angle};
    const TRectangularRegion region2{c2.x, c2.y, lv, 2 * lh, angle};
    const int n1 = static_cast<int>(2 * lv), n2 = static_cast<int>(2 * lh);
    const bool outward1 = orientation <= 2;  // family 1 walks its indices downwards
    const bool upward2 = orientation == 1 || orientation == 4;
    const double sa = orientation <= 2 ? 1.0 : -1.0, sb = orientation == 1 || orientation == 4 ? 1.0 : -1.0;
    const P2 farJ = (j0 > j2 ? P2{double(j.x0), double(j.y0)} : P2{double(j.x2), double(j.y2)}) - corner;
    const P2 farI = (i0 > i2 ? P2{double(i.x0), double(i.y0)} : P2{double(i.x2), double(i.y2)}) - corner;
    double endJ = sa * (farJ.x * v.x + farJ.y * v.y), endI = sb * (farI.x * w.x + farI.y * w.y);
    // Where no line past a far side runs clean but the paper's strip runs
    // along it within an eighth of the other leg (a module or more) past the
    // leg's end, the symbol ends just past its leg. A symbol's solid legs run
    // from their corner: an L whose legs start a fifth of their length away
    // from it (the edges of a texture's or a text's patches) is not looked at
    // so. The walks start 5 lines within a leg's length, which falls short of
    // its end by as much as it starts off the corner.
    const bool fromCorner = 25 * iNear <= li2 && 25 * jNear <= lj2;
    PaperStrip strip1{fromCorner ? static_cast<int>(lh / 8 + std::max(0.0, endJ - lv)) + 6 : 0};
    const int k1 =
        outward1
            ? FirstEdgeFreeLine(lc, slot, region1, n1, -90.0, static_cast<int>(lv + 5), 0, orientation != 1, &strip1)
            : FirstEdgeFreeLine(lc, slot, region1, n1, -90.0, static_cast<int>(lv - 5), n1 - 1, true, &strip1);
    if (k1 < 0 && !strip1.found) return Tried::Scanned;
    PaperStrip strip2{fromCorner ? static_cast<int>(lv / 8 + std::max(0.0, endI - lh)) + 6 : 0};
    const int k2 = upward2
                       ? FirstEdgeFreeLine(lc, slot, region2, n2, 0.0, static_cast<int>(lh - 5), n2 - 1, true, &strip2)
                       : FirstEdgeFreeLine(lc, slot, region2, n2, 0.0, static_cast<int>(lh + 5), 0, true, &strip2);
    if (k2 < 0 && !strip2.found) return Tried::Scanned;
    // Family 1 indexes its lines by distance e, or by 2 lv - e outwards.
    auto line1 = [&](double e) { return static_cast<int>(outward1 ? 2 * lv - e : e); };
    auto line2 = [&](double e) { return static_cast<int>(upward2 ? e : 2 * lh - e); };
    const bool clip1 = orientation != 1 || !outward1;
    // There the far side's clock track is looked for in halves, from an
    // eighth of the other leg within the leg's end to a quarter past it: a
    // leg's edge blurred into a dark ground at the far corner ends its
    // segment up to two modules short.
    // A rectangle's legs differ by twice and more (by 2.2 at least).
    auto shorter = [](double a, double b) { return 1.8 * a < b; };
    auto track1 = [&](bool reachShort) {
      return HalvesTrackLike(lc, slot, region1, n1, -90.0, line1(endJ - lh / 8), line1(endJ + lh / 4), clip1,
                             reachShort, shorter(lh, lv));
    };
    auto track2 = [&](bool reachShort) {
      return HalvesTrackLike(lc, slot, region2, n2, 0.0, line2(endI - lv / 8), line2(endI + lv / 4), true, reachShort,
                             shorter(lv, lh));
    };
    // A leg's segment may run on past the symbol along a ground edge in line
    // with it: where no track stands about its end, the track is looked for
    // where the leg's dark run ends instead, a few pixels or more short of
    // it, and the leg ends there.
    auto trackAtDarkEnd = [&](double& end, P2 leg, P2 other, const auto& track) {
      const double len = std::hypot(leg.x, leg.y), across = std::hypot(other.x, other.y);
      const double from[2] = {cx, cy}, to[2] = {cx + leg.x, cy + leg.y};
      const double inward[2] = {other.x / across, other.y / across};
      const double dark = LegDarkRun(lc, slot, from, to, inward);
      if (!(dark > len / 2) || dark > len - 3) return false;
      const double kept = end;
      end -= len - dark;
      if (track(true)) return true;
      end = kept;
      return false;
    };
    if (k1 < 0 && !track1(true) && !trackAtDarkEnd(endJ, farJ, farI, track1)) return Tried::Scanned;
    if (k2 < 0 && !track2(true) && !trackAtDarkEnd(endI, farI, farJ, track2)) return Tried::Scanned;
    constexpr int kPastLeg = 2;
    int e1 = k1 < 0 ? static_cast<int>(endJ) + kPastLeg : outward1 ? static_cast<int>(2 * lv - k1) : k1;
    int e2 = k2 < 0 ? static_cast<int>(endI) + kPastLeg : upward2 ? k2 : static_cast<int>(2 * lh - k2);
    // A clean line may lie far out, in a smooth ground past a narrow paper:
    // where the strip and the track show a far side at the leg's end, the
    // symbol ending there is tried too, after the symbol out to that line.
    // Its track is looked for in plain halves: a photograph's many Ls would
    // pass by the reaching ones and each be refined again.
    const bool farOut1 = k1 >= 0 && strip1.found && e1 > endJ + lh / 8 + 2 && track1(false);
    const bool farOut2 = k2 >= 0 && strip2.found && e2 > endI + lv / 8 + 2 && track2(false);
    // 8. Corners and the legs within them. An extent taken from a leg's end
    // holds that leg along the symbol's axes; on a tilted L turned near 45
    // degrees the leg's far end can leave the frame's axes by more than the
    // margin, so only the other leg is tested.
    P2 k1p, k2p, k3p;
    bool legEnd1 = k1 < 0, legEnd2 = k2 < 0;
    // A leg running on past the corner may reach past it by its run.
    const double mi = runsOn(li2, iNear, iFar) ? 5 + std::sqrt(static_cast<double>(iNear)) : 5,
                 mj = runsOn(lj2, jNear, jFar) ? 5 + std::sqrt(static_cast<double>(jNear)) : 5;
    auto legsInside = [&] {
      k1p = corner + sa * e1 * v, k2p = corner + sb * e2 * w, k3p = k1p + k2p - corner;
      bool inI, inJ;
      switch (orientation) {
        case 1:
          inI = i.y0 >= cy - mi && i.y2 <= k2p.y + 5, inJ = j.x2 >= cx - mj && j.x0 <= k1p.x + 5;
          break;
        case 2:
          inI = i.y0 >= k2p.y - 5 && i.y2 <= cy + mi, inJ = j.x2 >= cx - mj && j.x0 <= k1p.x + 5;
          break;
        case 3:
          inI = i.y0 >= k2p.y - 5 && i.y2 <= cy + mi, inJ = j.x2 >= k1p.x - 5 && j.x0 <= cx + mj;
          break;
        default:
          inI = i.y0 >= cy - mi && i.y2 <= k2p.y + 5, inJ = j.x2 >= k1p.x - 5 && j.x0 <= cx + mj;
          break;
      }
      return (inI || legEnd2) && (inJ || legEnd1);
    };
    // A data column beside the far clock track that is all light or all
    // dark is edge-free too (on a symbol of few rows, one in a few dozen),
    // and the track beyond it alternates. A module is at most an eighth of
    // the other leg: where the first clean line falls short of a leg's far
    // end by up to two modules and a line between them alternates as a
    // track does, the extent is the first clean line within two modules past
    // that end.
    auto shortOf = [](int e, double end, double twoModules) { return e < end - 1 && e >= end - twoModules; };
    int past1 = -1, past2 = -1;
    if (const double two = lh / 4 + 1; shortOf(e1, endJ, two) && endJ + two < 2 * lv &&
                                       TrackLikeLine(lc, slot, region1, n1, -90.0, line1(e1 + 1), line1(endJ), clip1)) {
      const int k =
          FirstEdgeFreeLine(lc, slot, region1, n1, -90.0, line1(std::ceil(endJ + 1)), line1(endJ + two), clip1);
      if (k >= 0) past1 = outward1 ? static_cast<int>(2 * lv - k) : k;
    }
    if (const double two = lv / 4 + 1; shortOf(e2, endI, two) && endI + two < 2 * lh &&
                                       TrackLikeLine(lc, slot, region2, n2, 0.0, line2(e2 + 1), line2(endI), true)) {
      const int k = FirstEdgeFreeLine(lc, slot, region2, n2, 0.0, line2(std::ceil(endI + 1)), line2(endI + two), true);
      if (k >= 0) past2 = upward2 ? k : static_cast<int>(2 * lh - k);
    }
    const int first1 = e1, first2 = e2;
    if (past1 >= 0 || past2 >= 0) {
      if (past1 >= 0) e1 = past1;
      if (past2 >= 0) e2 = past2;
      if (!legsInside()) e1 = first1, e2 = first2;
    }
    auto add = [&](bool pastLegs) {
      if (!legsInside()) return;
      SymbolCandidate& c = out.emplace_back();
      c.horizontalLeg = static_cast<int>(hi);
      c.verticalLeg = static_cast<int>(vi);
      c.orientation = orientation;
      c.axisX = static_cast<float>(v.x);
      c.axisY = static_cast<float>(v.y);
      const P2 centre = Mean4(corner, k1p, k2p, k3p);
      c.region = {centre.x, centre.y, e1 + 5.0, e2 + 5.0, angle};
      c.valid = true;
      c.pastLegs = pastLegs;
      c.narrowPaper = strip1.found || strip2.found;
    };
    add(k1 < 0 || k2 < 0);
    // Tilted towards the camera, the far corner stands out past the legs'
    // ends, the more the larger the symbol: the symbol an eighth of the
    // other leg (a module or more) past an end is tried too.
    if (k1 < 0 || k2 < 0) {
      const int b1 = e1, b2 = e2;
      if (k1 < 0) e1 += static_cast<int>(lh / 8);
      if (k2 < 0) e2 += static_cast<int>(lv / 8);
      add(true);
      e1 = b1, e2 = b2;
    }
    if (farOut1 || farOut2) {
      if (farOut1) e1 = static_cast<int>(endJ) + kPastLeg, legEnd1 = true;
      if (farOut2) e2 = static_cast<int>(endI) + kPastLeg, legEnd2 = true;
      add(true);
    }
    return Tried::Scanned;
  };
  // The cheap tests that most pairs fail, inline in the loops.
  auto tryPair = [&](size_t hi, size_t vi) {
    const LegSegment& i = horizontal.segments[hi];
    const int64_t li2 = Sq(i.x2 - i.x0) + Sq(i.y2 - i.y0);
    const LegSegment& j = vertical.segments[vi];
    ++work.pairs;
    const int64_t lj2 = Sq(j.x2 - j.x0) + Sq(j.y2 - j.y0);
    // 1. Comparable legs.
    const int64_t shorter = std::min(li2, lj2), longer = std::max(li2, lj2);
    if (longer == 0 || static_cast<double>(shorter) / static_cast<double>(longer) < ratio2) return Tried::Rejected;
    // The ends' distance (step 6) is the cheapest test that most pairs
    // fail; every test must pass, so it goes first.
    const int64_t ends = std::min({Sq(i.x0 - j.x0) + Sq(i.y0 - j.y0), Sq(i.x0 - j.x2) + Sq(i.y0 - j.y2),
                                   Sq(i.x2 - j.x0) + Sq(i.y2 - j.y0), Sq(i.x2 - j.x2) + Sq(i.y2 - j.y2)});
    if (ends > li2 + lj2) return Tried::Rejected;
    return rest(hi, vi, li2, lj2);
  };
  const size_t firstOut = out.size();
  if (setApart) {
    for (const LegPair& p : *setApart)
      if (tryPair(p.horizontal, p.vertical) == Tried::OverBound) break;
    SortByLegs(out, firstOut);
    return work;
  }
  // The parts kept from joins, the last of each list, pair after the other
  // segments.
  const size_t partsH = horizontal.segments.size() - horizontal.parts;
  const size_t partsV = vertical.segments.size() - vertical.parts;
  std::vector<size_t> verticalAlive;
  for (size_t vi = 0; vi < partsV; ++vi)
    if (vertical.segments[vi].alive() && vertical.segments[vi].linked) verticalAlive.push_back(vi);
  // The horizontal segments take turns, each scanning the extent of its next
  // pair that passed the other tests: when the bound ends the pass, the pairs
  // left untried are those of segments with many such pairs (a texture's),
  // wherever they lie in the list.
  struct Turn {
    size_t hi, next;  // the segment and its next vertical one
  };
  std::vector<Turn> turns;
  for (size_t hi = 0; hi < partsH; ++hi)
    if (horizontal.segments[hi].alive() && horizontal.segments[hi].linked) turns.push_back({hi, 0});
  std::vector<std::pair<size_t, size_t>> partPairs;
  if (horizontal.parts > 0 || vertical.parts > 0) {
    std::vector<size_t> horizontalAlive;
    if (vertical.parts > 0)
      for (const Turn& turn : turns) horizontalAlive.push_back(turn.hi);
    partPairs = PartPairs(horizontal, vertical, verticalAlive, horizontalAlive);
  }
  bool ended = false;
  // Then the pairs with a part, a horizontal segment's at a time, those
  // whose legs start at their corner as a solid L's do.
  for (size_t p = 0;;) {
    while (!turns.empty() && !ended) {
      size_t left = 0;
      for (size_t t = 0; t < turns.size() && !ended; ++t) {
        Turn turn = turns[t];
        Tried tried = Tried::Rejected;
        while (tried == Tried::Rejected && turn.next < verticalAlive.size())
          tried = tryPair(turn.hi, verticalAlive[turn.next++]);
        ended = tried == Tried::OverBound;
        if (turn.next < verticalAlive.size()) turns[left++] = turn;
      }
      turns.resize(left);
    }
    if (ended || p == partPairs.size()) break;
    const size_t hi = partPairs[p].first;
    verticalAlive.clear();
    for (; p < partPairs.size() && partPairs[p].first == hi; ++p)
      if (PartMeetsCorner(lc.frame, horizontal.segments[hi], hi >= partsH, vertical.segments[partPairs[p].second],
                          partPairs[p].second >= partsV))
        verticalAlive.push_back(partPairs[p].second);
    turns.assign(1, Turn{hi, 0});
  }
  SortByLegs(out, firstOut);
  return work;
}

void SelectLegLine(const double pairs[4][4], double line[4]) {
  // 1. The main axis: the coordinate in which the groups' points spread most.
  float spreadX = 0, spreadY = 0;
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      for (int k = 0; k < 2; ++k) {
        spreadX += static_cast<float>(std::abs(pairs[a][2 * k] - pairs[b][2 * k]));
        spreadY += static_cast<float>(std::abs(pairs[a][2 * k + 1] - pairs[b][2 * k + 1]));
      }
  const bool mainY = spreadY / 12.0f > spreadX / 12.0f;
  const int main = mainY ? 1 : 0, other = 1 - main;
  // 2. One point of each group, spread furthest along the main axis.
  double pt[4][2];
  float best = -1;
  for (int m = 0; m < 16; ++m) {
    double cand[4][2];
    for (int g = 0; g < 4; ++g) {
      const int which = (m >> g) & 1;
      cand[g][0] = pairs[g][2 * which];
      cand[g][1] = pairs[g][2 * which + 1];
    }
    float sum = 0;
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) sum += static_cast<float>(std::abs(cand[a][main] - cand[b][main]));
    if (sum / 6.0f > best) {
      best = sum / 6.0f;
      std::copy(&cand[0][0], &cand[0][0] + 8, &pt[0][0]);
    }
  }
  // 3. Whole slopes of the six pairs.
  auto slope = [&](int a, int b) {
    const double dm = pt[a][main] - pt[b][main];
    if (dm == 0) return 0;
    return static_cast<int>(std::abs((pt[a][other] - pt[b][other]) / dm));
  };
  // 4. Triples whose slopes agree widen the line to their points.
  struct Triple {
    int p, q, r;   // the points whose slopes are compared
    int order[3];  // the order the ends look at them
  };
  constexpr int a = 0, b = 1, c = 2, d = 3;
  const Triple triples[] = {{a, b, c, {a, b, c}}, {a, c, d, {a, d, c}}, {a, b, d, {a, b, d}}, {b, c, d, {d, b, c}}};
  for (const Triple& t : triples) {
    const int s1 = slope(t.p, t.q), s2 = slope(t.p, t.r), s3 = slope(t.q, t.r);
    const double mean = (s1 + s2 + s3) / 3.0;
    const double rms =
        std::sqrt(((s1 - mean) * (s1 - mean) + (s2 - mean) * (s2 - mean) + (s3 - mean) * (s3 - mean)) / 3);
    if (rms >= 0.1) continue;
    for (int k : t.order) {
      const double* p = pt[k];
      if (mainY) {
        if (p[1] > line[1]) line[0] = p[0], line[1] = p[1];
        if (p[1] < line[3]) line[2] = p[0], line[3] = p[1];
      } else {
        if (p[0] < line[0]) line[0] = p[0], line[1] = p[1];
        if (p[0] > line[2]) line[2] = p[0], line[3] = p[1];
      }
    }
  }
}

}  // namespace dunsel
