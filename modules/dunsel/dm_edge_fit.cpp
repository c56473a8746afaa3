// A symbol side fitted to the first edges a family of parallel lines meets
// on its way in: the outermost straight edge among them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dm_location.h"

namespace dunsel {

namespace {

struct UV {
  double u, v;  // across the lines and along them, inwards
};

double Cross(UV o, UV a, UV b) { return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u); }

// A straight edge's points stray by a pixel's jitter from its line, and
// a side turned against the lines by a pixel's staircase more; a clock
// track's light modules put theirs a module further in.
constexpr double kOnEdge = 1.5;
// Sides turned further than this against the candidate's lines are none.
constexpr double kSteepest = 0.25;

struct Line {
  double a = 0, b = 0;  // v = a + b u
  double at(double u) const { return a + b * u; }
};

// Least squares through the points within kOnEdge of the line; false
// under four of them.
bool Refit(const std::vector<UV>& p, Line& line, double& lo, double& hi) {
  double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
  lo = 1e300, hi = -1e300;
  for (const UV& q : p) {
    if (std::abs(q.v - line.at(q.u)) > kOnEdge) continue;
    n += 1, su += q.u, sv += q.v, suu += q.u * q.u, suv += q.u * q.v;
    lo = std::min(lo, q.u), hi = std::max(hi, q.u);
  }
  const double det = n * suu - su * su;
  if (n < 4 || !(det > 0)) return false;
  line.b = (n * suv - su * sv) / det;
  line.a = (sv - line.b * su) / n;
  return true;
}

}  // namespace

bool FitOuterEdge(const std::vector<TPoint>& points, double walkX, double walkY, double line[4]) {
  if (points.size() < 4) return false;
  const TPoint o = points[0];
  std::vector<UV> p(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    const double dx = points[k].x - o.x, dy = points[k].y - o.y;
    p[k] = {-dx * walkY + dy * walkX, dx * walkX + dy * walkY};
  }
  std::sort(p.begin(), p.end(), [](UV a, UV b) { return a.u != b.u ? a.u < b.u : a.v < b.v; });
  // No edge lies outside the side, so it runs along the lower hull of the
  // points; of the hull's edges the one most points lie on is the side's.
  std::vector<UV> hull;
  for (const UV& q : p) {
    while (hull.size() >= 2 && Cross(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
    hull.push_back(q);
  }
  Line best;
  int most = 0;
  for (size_t k = 0; k + 1 < hull.size(); ++k) {
    const UV a = hull[k], b = hull[k + 1];
    if (!(b.u - a.u > 0)) continue;
    const double slope = (b.v - a.v) / (b.u - a.u);
    if (std::abs(slope) > kSteepest) continue;
    const Line edge{a.v - slope * a.u, slope};
    int on = 0;
    for (const UV& q : p) on += q.v - edge.at(q.u) <= kOnEdge;
    if (on > most) most = on, best = edge;
  }
  double lo, hi;
  if (most < 4 || !Refit(p, best, lo, hi) || !Refit(p, best, lo, hi)) return false;
  // A few points on a line are chance; a side runs the family's width.
  if (hi - lo < (p.back().u - p.front().u) / 3 || std::abs(best.b) > kSteepest) return false;
  const double ends[2] = {lo, hi};
  for (int e = 0; e < 2; ++e) {
    const double u = ends[e], v = best.at(u);
    line[2 * e] = o.x - u * walkY + v * walkX;
    line[2 * e + 1] = o.y + u * walkX + v * walkY;
  }
  return true;
}

}  // namespace dunsel
