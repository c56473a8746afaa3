// The parallel scan lines of a rectangular region, numbered as the host
// numbers them, each end the host's to the pixel, with the region's and the
// direction's trigonometry done once for all the lines of a family.
#pragma once

#include "talvix.h"

namespace dunsel {

class RegionLines {
 public:
  RegionLines(const Frame* frame, const TRectangularRegion* region, int count, double angle);

  // GetScanRectangularRegionLine(frame, region, count, i, angle, ...): line
  // i's snapped ends, all 0 and false where the region has no such line.
  bool Line(int i, int* x0, int* y0, int* x1, int* y1) const;

 private:
  const Frame* frame_;
  const TRectangularRegion* region_;
  double angle_;
  int count_, width_ = 0, depth_ = 0;
  bool host_ = false;  // a line the host alone computes (a frame or region it refuses or checks otherwise)
  bool none_ = false;  // no line at all
  double cx_ = 0, cy_ = 0, hw_ = 0, hh_ = 0, c_ = 1, s_ = 0;  // the region, its axes
  double e_ = 0, nu_ = 0, nv_ = 0, du_ = 1, dv_ = 0;          // extent across, numbering and line directions
};

}  // namespace dunsel
