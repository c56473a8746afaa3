// The voted line of CBestLine brought onto the points that voted for it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "line_edge.h"

namespace gantrel {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Points this far from the first fit (pixels) are taken to be another edge.
constexpr double kNearFit = 1.5;

}  // namespace

void CBestLine::RefineLine(double cx, double cy, double band, double step, double lower, double upper, double* theta,
                           double* rho) const {
  double t = *theta, r = *rho;
  if (band > 1) {
    // The band may hold two edges side by side: a finer vote over the
    // band's points, in pixel bins at angles within the column, picks one.
    const int half = static_cast<int>(std::ceil(band)) + 1;
    std::vector<int> bins(static_cast<size_t>(2 * half + 1));
    int best = 0;
    double bestT = t, bestR = r;
    for (int k : {0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5}) {
      const double tk = t + k * step / 10;
      const double nx = std::cos(tk / kDegreesPerRadian), ny = std::sin(tk / kDegreesPerRadian);
      std::fill(bins.begin(), bins.end(), 0);
      for (const EdgePoint& p : points_) {
        const double off = (p.fx - cx) * nx + (p.fy - cy) * ny - r;
        if (std::fabs(off) > band) continue;
        ++bins[static_cast<size_t>(std::lround(off) + half)];
      }
      for (int b = 0; b < 2 * half + 1; ++b) {
        if (bins[static_cast<size_t>(b)] > best) best = bins[static_cast<size_t>(b)], bestT = tk, bestR = r + b - half;
      }
    }
    t = bestT, r = bestR;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const double nx = std::cos(t / kDegreesPerRadian), ny = std::sin(t / kDegreesPerRadian);
    const double within = pass == 0 && band <= 1 ? band : kNearFit;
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
