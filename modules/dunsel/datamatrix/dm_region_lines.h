// The parallel scan lines of a rectangular region, numbered as the host
// numbers them, each end the host's to the pixel, and segments cut to the
// region as the host cuts them, with the region's and the direction's
// trigonometry done once for all the lines of a family.
#pragma once

#include <cstdint>

#include "talvix.h"

namespace dunsel {

// The steps kLo..kHi of the host's walk of |dMaj| steps from maj0, one a
// step, whose major coordinate lies in [0, limit); false when none does.
bool StepsInFrame(int64_t maj0, int64_t dMaj, int64_t limit, int64_t& kLo, int64_t& kHi);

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

// ClipLine(frame, region, ...) with the region's axes taken once: a segment
// cut to the closed region and the frame's pixel box, keeping its direction;
// false, the segment given back whole, where nothing is left.
class RegionClip {
 public:
  RegionClip(const Frame* frame, const TRectangularRegion* region);
  bool Clip(double x0, double y0, double x1, double y1, TLine& out) const;

 private:
  const Frame* frame_;
  const TRectangularRegion* region_;
  bool host_ = false, bad_ = false;
  double right_ = 0, top_ = 0;                                // the frame's last column and row
  double cx_ = 0, cy_ = 0, hw_ = 0, hh_ = 0, c_ = 1, s_ = 0;  // the region, its axes
};

}  // namespace dunsel
