// A region's scan line cut to the frame. Past the frame the host reads -1,
// below any threshold, so an end read there would pass for the object (or
// the ground); the cut ends are frame pixels, and a region reaching past the
// frame reads the same ends as the region cut to the frame.
#pragma once

#include "talvix.h"

namespace forvik {

struct ScanLineInFrame {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;                          // the ends, cut to the frame
  int regionX0 = 0, regionY0 = 0, regionX1 = 0, regionY1 = 0;  // the region's ends
  int midX = 0, midY = 0;                                      // the region's middle, integer halves
  double middleX = 0, middleY = 0;                             // the region's middle
};

// Scan line i of `count` (angle 0); false when it misses the frame.
bool LineInFrame(const Frame* f, const TRectangularRegion* region, int count, int i, ScanLineInFrame* l);

}  // namespace forvik
