/*
 * Takes scan line i of the region at angle 0, cuts it to the frame, and fills the output with the
 * rounded cut ends, the uncut region ends and their middle as integer and real values.
 */
#include "scan_in_frame.h"

#include <cmath>

namespace forvik {

bool LineInFrame(const Frame* f, const TRectangularRegion* region, int count, int i, ScanLineInFrame* l) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!GetScanRectangularRegionLine(f, region, count, i, 0.0, &x0, &y0, &x1, &y1)) return false;
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  if (!ClipLine(f, nullptr, x0, y0, x1, y1, &cx0, &cy0, &cx1, &cy1)) return false;
  l->x0 = static_cast<int>(std::lround(cx0)), l->y0 = static_cast<int>(std::lround(cy0));
  l->x1 = static_cast<int>(std::lround(cx1)), l->y1 = static_cast<int>(std::lround(cy1));
  l->regionX0 = x0, l->regionY0 = y0, l->regionX1 = x1, l->regionY1 = y1;
  // Integer division truncates, so ends at x 3 and 6 give midX 4 while middleX below gives 4.5.
  l->midX = (x0 + x1) / 2, l->midY = (y0 + y1) / 2;
  l->middleX = (x0 + x1) * 0.5, l->middleY = (y0 + y1) * 0.5;
  return true;
}

}  // namespace forvik
