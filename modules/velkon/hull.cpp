/*
 * Finds the convex hull of a mask and the smallest circle around a set of pixel points. MaskHull
 * reduces each row to its two extreme object pixels and runs a monotone chain over them.
 * SmallestEnclosingCircle takes those vertices by value and shuffles them with a fixed seed. It
 * then grows a circle incrementally, pinning it to two points with Diameter or three with Through.
 * Holds tolerates rounding so that a point on the boundary does not force a new circle.
 */
#include "hull.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace velkon {
namespace {

int64_t Cross(const PixelPoint& o, const PixelPoint& a, const PixelPoint& b) {
  // Twice the signed area of triangle o, a, b, with the products taken in 64 bits; positive when b
  // lies to the left of o to a.
  return int64_t{a.x - o.x} * (b.y - o.y) - int64_t{a.y - o.y} * (b.x - o.x);
}

double Dist2(double x, double y, const PixelPoint& p) { return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y); }

// A hair above the rounding of squared distances of up to 2^30.
constexpr double kSlack = 1e-7;

// Relative slack for large radii and absolute slack for radius 0, where a point exactly at the
// centre must still count.
bool Holds(const Circle& c, const PixelPoint& p) { return Dist2(c.x, c.y, p) <= c.r * c.r * (1 + kSlack) + kSlack; }

Circle Diameter(const PixelPoint& a, const PixelPoint& b) {
  const double x = 0.5 * (a.x + b.x), y = 0.5 * (a.y + b.y);
  return {x, y, std::sqrt(Dist2(x, y, a))};
}

// The circle through three points; the widest of the three diameters when
// they are collinear.
Circle Through(const PixelPoint& a, const PixelPoint& b, const PixelPoint& c) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  // Twice the cross product of b - a and c - a; zero when the three points are collinear or two
  // coincide.
  const double d = 2 * (bx * cy - by * cx);
  if (d == 0) {
    Circle best = Diameter(a, b);
    for (const Circle& o : {Diameter(a, c), Diameter(b, c)})
      if (o.r > best.r) best = o;
    return best;
  }
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  // Circumcentre relative to a, from solving the two perpendicular-bisector equations.
  const double x = a.x + (cy * b2 - by * c2) / d, y = a.y + (bx * c2 - cx * b2) / d;
  return {x, y, std::sqrt(Dist2(x, y, a))};
}

}  // namespace

std::vector<PixelPoint> MaskHull(const float* mask, int width, int height) {
  // Only the first and last object pixel of a row can be a hull vertex.
  std::vector<PixelPoint> ends;
  for (int y = 0; y < height; ++y) {
    const float* row = mask + static_cast<size_t>(y) * width;
    int first = 0;
    while (first < width && !(row[first] > 0.f)) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (!(row[last] > 0.f)) --last;
    ends.push_back({first, y});
    // A row with one object pixel adds it once, not twice.
    if (last != first) ends.push_back({last, y});
  }
  std::sort(ends.begin(), ends.end(),
            [](const PixelPoint& a, const PixelPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  // One or two points (e.g. a single pixel) are returned as sorted, with no chain built.
  if (ends.size() < 3) return ends;
  // Andrew's monotone chain: the lower chain, then the upper.
  std::vector<PixelPoint> hull(2 * ends.size());
  size_t k = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], ends[i]) <= 0) --k;
    hull[k++] = ends[i];
  }
  // Starts at the second-to-last point; lower = k + 1 stops the upper chain from popping into the
  // finished lower one.
  for (size_t i = ends.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], ends[i]) <= 0) --k;
    hull[k++] = ends[i];
  }
  // The final point repeats ends[0], the start of the lower chain, and is dropped.
  hull.resize(k - 1);
  return hull;
}

Circle SmallestEnclosingCircle(std::vector<PixelPoint> points) {
  if (points.empty()) return {0, 0, 0};
  // The fixed seed keeps the shuffled order, and so the circle, identical on every run.
  std::shuffle(points.begin(), points.end(), std::mt19937(12345));
  Circle c{static_cast<double>(points[0].x), static_cast<double>(points[0].y), 0};
  for (size_t i = 1; i < points.size(); ++i) {
    if (Holds(c, points[i])) continue;
    c = {static_cast<double>(points[i].x), static_cast<double>(points[i].y), 0};
    for (size_t j = 0; j < i; ++j) {
      if (Holds(c, points[j])) continue;
      c = Diameter(points[i], points[j]);
      for (size_t k = 0; k < j; ++k)
        if (!Holds(c, points[k])) c = Through(points[i], points[j], points[k]);
    }
  }
  return c;
}

}  // namespace velkon
