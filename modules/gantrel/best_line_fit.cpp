// The voted line of CBestLine brought onto the points that voted for it.
#include <cmath>

#include "line_edge.h"

namespace gantrel {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Points this far from the first fit (pixels) are taken to be another edge.
constexpr double kNearFit = 1.5;

}  // namespace

void CBestLine::RefineLine(double cx, double cy, double band, double lower, double upper, double* theta,
                           double* rho) const {
  double t = *theta, r = *rho;
  for (int pass = 0; pass < 2; ++pass) {
    const double nx = std::cos(t / kDegreesPerRadian), ny = std::sin(t / kDegreesPerRadian);
    const double within = pass == 0 ? band : kNearFit;
    double m = 0, sx = 0, sy = 0;
    for (const EdgePoint& p : points_) {
      if (std::fabs((p.fx - cx) * nx + (p.fy - cy) * ny - r) > within) continue;
      m += 1, sx += p.fx - cx, sy += p.fy - cy;
    }
    if (m < 2) return;
    const double mx = sx / m, my = sy / m;
    double sxx = 0, syy = 0, sxy = 0;
    for (const EdgePoint& p : points_) {
      const double dx = p.fx - cx, dy = p.fy - cy;
      if (std::fabs(dx * nx + dy * ny - r) > within) continue;
      sxx += (dx - mx) * (dx - mx), syy += (dy - my) * (dy - my), sxy += (dx - mx) * (dy - my);
    }
    // The normal of the least perpendicular squares, turned to the side of
    // the voted one.
    const double along = 0.5 * std::atan2(2 * sxy, sxx - syy);
    double fx = -std::sin(along), fy = std::cos(along);
    if (fx * nx + fy * ny < 0) fx = -fx, fy = -fy;
    t += std::remainder(std::atan2(fy, fx) * kDegreesPerRadian - t, 360.0);
    r = mx * fx + my * fy;
  }
  // The same line with the normal turned by half a turn when that lies in
  // the window; a fit outside it leaves the voted line.
  if (t < lower && t + 180 <= upper) t += 180, r = -r;
  if (t > upper && t - 180 >= lower) t -= 180, r = -r;
  if (t < lower || t > upper) return;
  *theta = t;
  *rho = r;
}

}  // namespace gantrel
