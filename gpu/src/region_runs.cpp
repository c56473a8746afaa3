#include "gpu/region_runs.h"

#include <algorithm>
#include <cmath>

#include "talvix.h"

namespace gpu {
namespace {

// What a quad's rounding may move its edges by, in pixels, and more.
constexpr double kSlack = 0.25;

// The columns x of row y, an open interval (lo, hi) about the region's centre
// column, whose (x - cx, y - cy) lies within half sizes hw and hh of the
// region's axes (u and v as x varies); lo > hi when none.
void RowSpan(double dy, double c, double s, double hw, double hh, double* lo, double* hi) {
  *lo = -1e18, *hi = 1e18;
  // base + slope t stays within half.
  const auto bound = [&](double base, double slope, double half) {
    if (std::fabs(slope) < 1e-12) {
      if (!(std::fabs(base) <= half + 1e-9)) *lo = 1, *hi = 0;
      return;
    }
    double t0 = (-half - base) / slope, t1 = (half - base) / slope;
    if (t0 > t1) std::swap(t0, t1);
    *lo = std::max(*lo, t0), *hi = std::min(*hi, t1);
  };
  bound(dy * s, c, hw);
  bound(dy * c, -s, hh);
}

// The runs, each less the columns surely inside half sizes sureW and sureH
// (nothing is cut when either is not above 0).
std::vector<CGLToolkit::PixelRun> Runs(const TRectangularRegion& region, double sureW, double sureH, int width,
                                       int height) {
  std::vector<CGLToolkit::PixelRun> runs;
  const auto in = [&](int x, int y) {
    return PixelInRectangularRegion(nullptr, &region, TPoint{double(x), double(y)}, 0.0, 0.0);
  };
  const double a = region.angle * (M_PI / 180), c = std::cos(a), s = std::sin(a);
  const double hw = region.width / 2, hh = region.height / 2;
  if (!(std::isfinite(region.cx) && std::isfinite(region.cy) && std::isfinite(hw) && std::isfinite(hh) &&
        std::isfinite(a)))
    return runs;
  const bool cut = sureW > 0 && sureH > 0;
  for (int y = 0; y < height; ++y) {
    const double dy = y - region.cy;
    double lo, hi;
    RowSpan(dy, c, s, hw, hh, &lo, &hi);
    if (!(lo <= hi + 2)) continue;
    // The region's columns from its edges, to within rounding; the host then
    // settles the run's ends (a row of a rectangle is one run).
    int first = static_cast<int>(std::clamp(std::floor(region.cx + lo) - 1, 0.0, double(width)));
    int last = static_cast<int>(std::clamp(std::ceil(region.cx + hi) + 1, -1.0, width - 1.0));
    while (first <= last && !in(first, y)) ++first;
    while (last >= first && !in(last, y)) --last;
    if (first > last) continue;
    double sureLo = 1, sureHi = 0;
    if (cut) RowSpan(dy, c, s, sureW, sureH, &sureLo, &sureHi);
    if (!(sureLo < sureHi)) {
      runs.push_back({y, first, last});
      continue;
    }
    // Columns strictly inside (cx + sureLo, cx + sureHi) are marked anyway.
    const double from = std::floor(region.cx + sureLo) + 1, to = std::ceil(region.cx + sureHi) - 1;
    if (from > to) {
      runs.push_back({y, first, last});
      continue;
    }
    const int left = static_cast<int>(std::clamp(from - 1, first - 1.0, double(last)));
    const int right = static_cast<int>(std::clamp(to + 1, double(first), last + 1.0));
    if (left >= first) runs.push_back({y, first, left});
    if (right <= last) runs.push_back({y, right, last});
  }
  return runs;
}

}  // namespace

std::vector<CGLToolkit::PixelRun> RegionRuns(const TRectangularRegion& region, int width, int height) {
  return Runs(region, 0, 0, width, height);
}

std::vector<CGLToolkit::PixelRun> RegionEdgeRuns(const TRectangularRegion& region, double inset, int width,
                                                 int height) {
  return Runs(region, region.width / 2 - inset - kSlack, region.height / 2 - inset - kSlack, width, height);
}

}  // namespace gpu
