/*
 * Turns a contour's fitted line segments and circles into triangle features for geometric
 * matching, and compares a pattern feature with an input feature. Corners are formed where
 * consecutive segments meet, and they keep the indexes of those two segments. AppendElements
 * rebases those indexes when sets are merged, so every corner must still point into the segment
 * list of its own set. BuildTriangleFeatures then sorts the corners by weight and takes the
 * strongest corners and the first circles, up to a bounded count. It describes every triple of
 * them by side lengths, side ratios, element kinds, side kinds and a mirror-sensitive orientation.
 * FeaturesAgree tests these descriptions against a scale window.
 */
#include "contour/features.h"

#include <algorithm>
#include <cmath>

namespace forvik {

namespace {

constexpr float kPi = 3.14159265358979f;

// A triangle vertex: a circle centre or a corner, with coordinates truncated toward zero; index
// points into the circle list or the corner list, depending on `circle`.
struct Element {
  float x, y;  // whole-number coordinates
  bool circle;
  int index;
};

// Relation of the side between two corners to the corners' own segments:
// 1 when it runs along one of them, 2 otherwise.
int CornerSideKind(const Element& e1, const Element& e2, const ElementSet& set, float tolerance) {
  const float dx = e2.x - e1.x, dy = e2.y - e1.y;
  // Equal ends would give 0/0, which has no direction.
  if (dx == 0 && dy == 0) return 2;
  LineSegment side;
  side.orientation = std::fabs(dy) <= std::fabs(dx) ? 1 : 0;
  side.a = side.orientation ? dy / dx : dx / dy;
  for (const Element* e : {&e1, &e2}) {
    const ContourCorner& c = set.corners[static_cast<size_t>(e->index)];
    for (const int s : {c.firstSegment, c.secondSegment}) {
      if (SameDirection(side, set.segments[static_cast<size_t>(s)], tolerance)) return 1;
    }
  }
  return 2;
}

// Side kinds: 0 for two circle centres, 3 for a circle and a corner, 1 or 2 for two corners.
int SideKind(const Element& e1, const Element& e2, const ElementSet& set, float tolerance) {
  if (e1.circle && e2.circle) return 0;
  if (e1.circle != e2.circle) return 3;
  return CornerSideKind(e1, e2, set, tolerance);
}

// The copy of an ambiguous triangle with the roles of its two nearly equal
// sides exchanged.
GeometricFeature Exchanged(const GeometricFeature& f, bool middleAndShortEqual) {
  GeometricFeature c = f;
  if (middleAndShortEqual) {
    std::swap(c.elementA, c.elementB), std::swap(c.isCircleA, c.isCircleB);
    std::swap(c.side2, c.side3), std::swap(c.ratioLarge, c.ratioSmall);
    std::swap(c.sideKindBC, c.sideKindAC);
  } else {
    std::swap(c.elementB, c.elementC), std::swap(c.isCircleB, c.isCircleC);
    std::swap(c.side1, c.side2), std::swap(c.sideKindAB, c.sideKindAC);
    // After B and C trade places, the new side2 / side1 is old side1 / old side2, which is the
    // inverse.
    c.ratioLarge = 1 / c.ratioLarge;
  }
  c.orientation = !f.orientation;
  return c;
}

}  // namespace

// Both angles lie in (-pi, pi]. The first test takes a2 within the half turn [a1 - pi, a1]. When
// a1 < 0 that range leaves the interval, and its wrapped part is a2 >= a1 + pi. For a1 = -pi/2 the
// first test takes [-pi, -pi/2] and the second takes [pi/2, pi].
bool AngleSide(float x1, float y1, float x0, float y0, float x2, float y2) {
  const float a1 = std::atan2(y1 - y0, x1 - x0), a2 = std::atan2(y2 - y0, x2 - x0);
  float opposite = a1 + kPi;
  if (opposite > kPi) opposite -= 2 * kPi;
  if (a2 <= a1 && a2 >= a1 - kPi) return true;
  return a1 - kPi < -kPi && a2 >= opposite;
}

// Each line is v = a*u + b, with y as a function of x for orientation 1 and x as a function of y
// for orientation 0. In the same form the lines meet where a1*t + c1 = a2*t + c2. In mixed forms,
// one equation is substituted into the other.
bool CornerOf(const LineSegment& s1, const LineSegment& s2, ContourCorner* out) {
  const float m1 = s1.a, c1 = s1.b, m2 = s2.a, c2 = s2.b;
  float x, y;
  if (s1.orientation == s2.orientation) {
    // The negated test also rejects a NaN slope difference.
    if (!(std::fabs(m1 - m2) >= 0.2f)) return false;
    const float t = (c2 - c1) / (m1 - m2);
    if (s1.orientation == 0) {
      y = t, x = m1 * t + c1;
    } else {
      x = t, y = m1 * t + c1;
    }
  } else {
    const bool opposite = (m1 < 0 && m2 > 0) || (m1 > 0 && m2 < 0);
    // Slopes of the same sign in mixed forms both near 1 run nearly the same way: 0.9 and 0.9 sum
    // to 1.8 and are refused. Any accepted pair has m1*m2 < 1 (opposite signs give a negative
    // product, and a sum of 1.7 or less keeps it at most 0.7225), so the divisor below never
    // reaches zero.
    if (!opposite && !(std::fabs(m1) + std::fabs(m2) <= 1.7f)) return false;
    const float t = (m1 * c2 + c1) / (1 - m1 * m2);
    if (s1.orientation == 0) {
      x = t, y = m2 * t + c2;
    } else {
      y = t, x = m2 * t + c2;
    }
  }
  out->x = x, out->y = y;
  // This weight is what SortCornersByWeight orders by, so long sides make strong corners.
  out->weight = s1.length * s2.length;
  out->lengthSum = static_cast<float>(s1.length + s2.length);
  // Filled in later by SetRelativeSizes.
  out->relativeSize = 0;
  return true;
}

// The two longest are found in one pass; a tie counts twice, so 100 and 100 give l2 = 100. With
// lengths 100, 60, 7 and 9 the limit is 8, and only the 7 goes.
void PruneShortSegments(std::vector<LineSegment>& segments) {
  if (segments.size() <= 2) return;
  double l1 = 0, l2 = 0;
  for (const LineSegment& s : segments) {
    if (s.length > l1) {
      l2 = l1, l1 = s.length;
    } else if (s.length > l2) {
      l2 = s.length;
    }
  }
  const double limit = (l1 + l2) / 20;
  std::erase_if(segments, [&](const LineSegment& s) { return s.length < limit; });
}

void ContourCorners(const std::vector<LineSegment>& segments, bool closed, int base,
                    std::vector<ContourCorner>& corners) {
  const int n = static_cast<int>(segments.size());
  if (n < 2) return;
  // With four segments, a closed contour tries the pairs (0,1), (1,2), (2,3) and (3,0). A refused
  // pair adds no corner, so the list can be shorter than the pair count.
  const int pairs = closed ? n : n - 1;
  for (int i = 0; i < pairs; ++i) {
    const int j = (i + 1) % n;
    ContourCorner c;
    if (!CornerOf(segments[static_cast<size_t>(i)], segments[static_cast<size_t>(j)], &c)) continue;
    c.firstSegment = base + i;
    c.secondSegment = base + j;
    corners.push_back(c);
  }
}

void AppendElements(const ElementSet& from, ElementSet& to) {
  // The segment count of `to` before the insert is where the appended segments start. Circles are
  // copied as they are, and features are not copied.
  const int base = static_cast<int>(to.segments.size());
  to.segments.insert(to.segments.end(), from.segments.begin(), from.segments.end());
  to.circles.insert(to.circles.end(), from.circles.begin(), from.circles.end());
  for (ContourCorner c : from.corners) {
    c.firstSegment += base;
    c.secondSegment += base;
    to.corners.push_back(c);
  }
}

// Selection sort on truncated weights, which is not stable. Weights 5.2, 9.7 and 9.1 compare as 5,
// 9 and 9. The first pass picks 9.1 as the later of the equal ones, giving 9.1, 9.7, 5.2.
void SortCornersByWeight(std::vector<ContourCorner>& corners) {
  const size_t n = corners.size();
  for (size_t k = 0; k < n; ++k) {
    size_t best = k;
    for (size_t m = k + 1; m < n; ++m) {
      if (std::trunc(corners[m].weight) >= std::trunc(corners[best].weight)) best = m;
    }
    if (best != k) std::swap(corners[k], corners[best]);
  }
}

// Both the argument and the result are last indexes: 40 becomes 20, 15 becomes 14, and 14 stays.
int ReducedCornerLast(int n) {
  if (n >= 15 && n <= 30) return 14;
  if (n > 30) return n / 2;
  return n;
}

void SetRelativeSizes(std::vector<ContourCorner>& corners) {
  float largest = 0;
  // With no corners, or all length sums zero, every size is 0. A sum of 150 against a largest of
  // 200 gives 750.
  for (const ContourCorner& c : corners) largest = std::max(largest, c.lengthSum);
  for (ContourCorner& c : corners)
    c.relativeSize = largest > 0 ? static_cast<int32_t>(c.lengthSum / largest * 1000) : 0;
}

bool BuildTriangleFeatures(ElementSet& set, int q, int k, float angleTolerance) {
  SortCornersByWeight(set.corners);
  // An empty list gives a last index of -1. Corners are clamped after sorting, so the kept ones
  // are the strongest; circles are kept in their list order.
  q = std::min(q, static_cast<int>(set.corners.size()) - 1);
  k = std::min(k, static_cast<int>(set.circles.size()) - 1);
  // These caps bound the triples. Corners alone or circles alone allow up to 10 elements, and five
  // or more of each are cut to 5 + 5. Otherwise the larger side is cut so that k + q <= 9. With 3
  // corners and 13 circles, k becomes 7: 11 elements, 165 triples.
  if (k < 0) {
    q = std::min(q, 9);
  } else if (q < 0) {
    k = std::min(k, 9);
  } else if (k >= 4 && q >= 4) {
    k = q = 4;
  } else if (k >= 4) {
    k = std::min(k, 9 - q);
  } else if (q >= 4) {
    q = std::min(q, 9 - k);
  }
  std::vector<Element> elements;
  for (int i = 0; i <= k; ++i) {
    const CircleCandidate& c = set.circles[static_cast<size_t>(i)];
    elements.push_back({std::trunc(c.x), std::trunc(c.y), true, i});
  }
  for (int i = 0; i <= q; ++i) {
    const ContourCorner& c = set.corners[static_cast<size_t>(i)];
    elements.push_back({std::trunc(c.x), std::trunc(c.y), false, i});
  }
  // Features are cleared even when no triangle can be formed.
  set.features.clear();
  const int n = static_cast<int>(elements.size());
  if (n < 3) return false;
  // SameDirection halves the tolerance again: an angleTolerance of 0.4 compares slopes within 0.1.
  const float tolerance = angleTolerance / 2;
  const auto dist = [](const Element& p, const Element& r) { return std::hypot(p.x - r.x, p.y - r.y); };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int l = j + 1; l < n; ++l) {
        const Element* p[3] = {&elements[static_cast<size_t>(i)], &elements[static_cast<size_t>(j)],
                               &elements[static_cast<size_t>(l)]};
        // The longest side's ends; the other point is C.
        int ea = 0, eb = 1, ec = 2;
        float longest = dist(*p[0], *p[1]);
        if (dist(*p[0], *p[2]) > longest) longest = dist(*p[0], *p[2]), ea = 0, eb = 2, ec = 1;
        if (dist(*p[1], *p[2]) > longest) longest = dist(*p[1], *p[2]), ea = 1, eb = 2, ec = 0;
        // Three coincident points have no shape: no feature.
        if (!(longest > 0)) continue;
        // The swap makes A the end farther from C, so side2 >= side3 and ratioLarge >= ratioSmall.
        // For (0,0), (10,0) and (8,3): side1 is 10, side2 about 8.54, side3 about 3.61, and
        // flatness is about 1.21.
        if (dist(*p[eb], *p[ec]) > dist(*p[ea], *p[ec])) std::swap(ea, eb);
        const Element &A = *p[ea], &B = *p[eb], &C = *p[ec];
        GeometricFeature f;
        f.side1 = longest;
        f.side2 = dist(A, C);
        f.side3 = dist(B, C);
        f.ratioLarge = f.side2 / f.side1;
        f.ratioSmall = f.side3 / f.side1;
        // By the triangle inequality flatness is at least 1, and it is 1 when C lies on AB;
        // FeaturesAgree refuses features within 0.1 of that.
        f.flatness = (f.side2 + f.side3) / f.side1;
        f.elementA = A.index, f.elementB = B.index, f.elementC = C.index;
        f.isCircleA = A.circle, f.isCircleB = B.circle, f.isCircleC = C.circle;
        f.circleCount = A.circle + B.circle + C.circle;
        f.cornerCount = 3 - f.circleCount;
        f.sideKindAB = SideKind(A, B, set, tolerance);
        f.sideKindBC = SideKind(B, C, set, tolerance);
        f.sideKindAC = SideKind(A, C, set, tolerance);
        // Taken at A, from B toward C, so a triangle and its mirror image get opposite values.
        f.orientation = AngleSide(B.x, B.y, A.x, A.y, C.x, C.y);
        set.features.push_back(f);
        // Sides 10 and 9.7 differ by 3%, so they count as equal. When both tests hold, only the
        // copy that exchanges A and B is made.
        const bool longEqual = std::fabs(f.side1 - f.side2) / f.side1 < 0.05f;
        const bool shortEqual = f.side2 > 0 && std::fabs(f.side2 - f.side3) / f.side2 < 0.05f;
        if (shortEqual || longEqual) set.features.push_back(Exchanged(f, shortEqual));
      }
  return true;
}

bool FeaturesAgree(const GeometricFeature& p, const GeometricFeature& s, float upper, float lower,
                   const std::vector<CircleCandidate>& patternCircles,
                   const std::vector<CircleCandidate>& inputCircles) {
  // `p` is the pattern feature and `s` the input feature. The checks go from the cheapest to the
  // radius lookups, and the first failure ends the test.
  if (p.orientation != s.orientation) return false;
  if (!(std::fabs(1 - p.flatness) > 0.1f && std::fabs(1 - s.flatness) > 0.1f &&
        std::fabs(p.flatness - s.flatness) < 0.1f))
    return false;
  if (p.isCircleA != s.isCircleA || p.isCircleB != s.isCircleB || p.isCircleC != s.isCircleC) return false;
  if (p.sideKindAB != s.sideKindAB || p.sideKindBC != s.sideKindBC || p.sideKindAC != s.sideKindAC) return false;
  // The ratio bounds are 10% of the pattern's own ratios.
  if (!(std::fabs(p.ratioLarge - s.ratioLarge) <= 0.1f * p.ratioLarge &&
        std::fabs(p.ratioSmall - s.ratioSmall) <= 0.1f * p.ratioSmall))
    return false;
  for (const auto& [ps, ss] : {std::pair{p.side1, s.side1}, {p.side2, s.side2}, {p.side3, s.side3}}) {
    // The bounds are open. With lower 0.8 and upper 1.2, a pattern side of 100 needs an input side
    // strictly between 80 and 120.
    if (!(ps * lower < ss && ss < ps * upper)) return false;
  }
  // Element indexes point into each feature's own circle list. Since the circle flags already
  // match, every circle vertex must also pass the radius scale test for the counts to agree.
  if (s.circleCount >= 1) {
    int count = 0;
    const std::pair<int, int> pairs[] = {{p.isCircleA ? p.elementA : -1, s.elementA},
                                         {p.isCircleB ? p.elementB : -1, s.elementB},
                                         {p.isCircleC ? p.elementC : -1, s.elementC}};
    for (const auto& [pe, se] : pairs) {
      if (pe < 0) continue;
      const float rp = patternCircles[static_cast<size_t>(pe)].radius,
                  rs = inputCircles[static_cast<size_t>(se)].radius;
      if (rp * lower < rs && rs < rp * upper) ++count;
    }
    if (count != s.circleCount) return false;
  }
  return true;
}

}  // namespace forvik
