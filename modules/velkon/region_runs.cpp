#include "region_runs.h"

#include <algorithm>
#include <cmath>

#include "talvix.h"

namespace velkon {

std::vector<gpu::CGLToolkit::PixelRun> RegionRuns(const TRectangularRegion& region, int width, int height) {
  std::vector<gpu::CGLToolkit::PixelRun> runs;
  const auto in = [&](int x, int y) {
    return PixelInRectangularRegion(nullptr, &region, TPoint{double(x), double(y)}, 0.0, 0.0);
  };
  // The region's columns in each row from its edges, to within rounding; the
  // host then settles each run's ends (a row of a rectangle is one run).
  const double a = region.angle * (M_PI / 180), c = std::cos(a), s = std::sin(a);
  const double hw = region.width / 2, hh = region.height / 2;
  if (!(std::isfinite(region.cx) && std::isfinite(region.cy) && std::isfinite(hw) && std::isfinite(hh) &&
        std::isfinite(a)))
    return runs;
  for (int y = 0; y < height; ++y) {
    // u = (x - cx) c + (y - cy) s and v = -(x - cx) s + (y - cy) c as x varies.
    const double dy = y - region.cy;
    double lo = -1e18, hi = 1e18;
    const auto bound = [&](double base, double slope, double half) {
      if (std::fabs(slope) < 1e-12) {
        if (!(std::fabs(base) <= half + 1e-9)) lo = 1, hi = 0;
        return;
      }
      double t0 = (-half - base) / slope, t1 = (half - base) / slope;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0), hi = std::min(hi, t1);
    };
    bound(dy * s, c, hw);
    bound(dy * c, -s, hh);
    if (!(lo <= hi + 2)) continue;
    int first = static_cast<int>(std::clamp(std::floor(region.cx + lo) - 1, 0.0, double(width)));
    int last = static_cast<int>(std::clamp(std::ceil(region.cx + hi) + 1, -1.0, width - 1.0));
    while (first <= last && !in(first, y)) ++first;
    while (last >= first && !in(last, y)) --last;
    if (first > last) continue;
    runs.push_back({y, first, last});
  }
  return runs;
}

}  // namespace velkon
