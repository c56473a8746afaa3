/*
 * Works out which of a region's evenly spaced scan lines can reach a frame, and whether a region
 * covers all four corner pixels of a frame. A missing frame, a frame with a non-positive extent or
 * a non-finite region yields the default ScanSpan.
 */
#include "frame/scan_span.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace frame {

ScanSpan ScanSpanInFrame(const Frame* f, const TRectangularRegion* region, int count, bool columns, double perPixel) {
  ScanSpan span;
  const double w = f ? GetFrameWidth(f) : 0, d = f ? GetFrameDepth(f) : 0;
  if (count < 1 || !(w > 0) || !(d > 0)) return span;
  // Without a region, the whole frame is used, centred, with angle 0.
  const TRectangularRegion r = region ? *region : TRectangularRegion{w / 2, d / 2, w, d, 0};
  if (!std::isfinite(r.cx) || !std::isfinite(r.cy) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
      !std::isfinite(r.angle))
    return span;
  const double e = columns ? r.width : r.height;
  if (!(e > 0)) return span;
  // Caps the line count at ceil(extent * perPixel), with a minimum of 1: an extent of 10, perPixel
  // 0.5 and count 20 give 5 lines.
  span.count = static_cast<int>(std::min<double>(count, std::max(1.0, std::ceil(e * perPixel))));

  // The frame's corners on the axis the lines are numbered along: v for the
  // rows, -u for the columns (the host numbers columns from +u).
  const double a = r.angle * (M_PI / 180.0), c = std::cos(a), s = std::sin(a);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const double px : {0.0, w})
    for (const double py : {0.0, d}) {
      // Projects each frame corner onto the axis the lines are numbered along, to find the frame's
      // extent on that axis.
      const double t = columns ? -((px - r.cx) * c + (py - r.cy) * s) : -(px - r.cx) * s + (py - r.cy) * c;
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  // Line i lies at (i + 0.5) * e / count - e / 2.
  const double n = span.count;
  // Inverts the line position formula, i = (t + e/2) * n / e - 0.5, with a two-pixel margin on
  // each side. With e 10 and n 5, t of -5 gives -0.5.
  const double first = std::floor(((lo - 2) + e / 2) * n / e - 0.5);
  const double last = std::ceil(((hi + 2) + e / 2) * n / e - 0.5);
  span.first = static_cast<int>(std::clamp(first, 0.0, n - 1));
  span.last = static_cast<int>(std::clamp(last, -1.0, n - 1));
  // When the frame lies wholly before or after the lines, last becomes first - 1, so the span is
  // empty.
  if (first > n - 1 || last < 0) span.last = span.first - 1;
  return span;
}

bool RegionHoldsFrame(const Frame* f, const TRectangularRegion& region) {
  const int w = f ? GetFrameWidth(f) : 0, d = f ? GetFrameDepth(f) : 0;
  if (w < 1 || d < 1) return false;
  // Tests the centres of the corner pixels, from 0 to w-1 and d-1, not the outer frame edges.
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, d - 1}, {w - 1, d - 1}})
    if (!PixelInRectangularRegion(f, &region, TPoint{double(x), double(y)}, 0, 0)) return false;
  return true;
}

}  // namespace frame
