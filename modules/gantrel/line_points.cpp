/*
 * Collects the edge points for CLine. For each scan line across the region it samples the frame,
 * searches the samples by threshold or by gradient, and stores each point with its scan line and
 * its ordinal on that line. Only the first point on a line is kept unless allTransitions is set.
 */
#include <algorithm>

#include "line_edge.h"

namespace gantrel {

void CLine::FindEdgePoints(const RunArgs& a, const Frame* frame, const TRectangularRegion* region, int lines,
                           const EdgeFinder& f) {
  samples_.Restart();
  points_.clear();
  points_.reserve(32);
  const TColor color = f.draw ? GetDrawColor(a.ctx, 4) : TColor{};
  const double thickness = f.draw ? GetDrawThickness(a.ctx, 4) : 0.0;
  const frame::ScanSpan span = LinesInFrame(frame, region, lines);
  for (int i = span.first; i <= span.last; ++i) {
    int x0, y0, x1, y1;
    // A line the host cannot lay has no end points to scan.
    if (!GetScanRectangularRegionLine(frame, region, lines, i, 0.0, &x0, &y0, &x1, &y1)) continue;
    ScanSamples(frame, TLine{double(x0), double(y0), double(x1), double(y1)}, &samples_);
    const int* v = samples_.value.data();
    const int n = samples_.count;
    // Reset for each line, so the threshold search must again see ground before an object on every
    // line.
    bool armed = false;
    int ordinal = 0;
    for (int from = 0;;) {
      int k, next;
      double crossing = -1;
      if (f.byThreshold) {
        k = FindThresholdPoint(v, n, f.level, f.length, f.negative, from, &armed);
        next = k >= 0 ? NextAfterThresholdPoint(v, n, f.level, f.negative, k) : 0;
      } else {
        int end = 0;
        k = FindGradientPoint(v, n, f.level, f.length, f.negative, from, &end, &crossing);
        // The gradient search resumes two samples past the last sample of its window.
        next = end + 2;
      }
      if (k < 0) break;
      const int x = samples_.x[k], y = samples_.y[k];
      double fx = x, fy = y;
      if (crossing >= 0) {
        // The clamp keeps c + 1 a valid sample. For example, crossing 4.25 gives c = 4 and t =
        // 0.25, a point a quarter of the way from sample 4 to sample 5.
        const int c = std::min(static_cast<int>(crossing), n - 2);
        const double t = crossing - c;
        fx = samples_.x[c] + t * (samples_.x[c + 1] - samples_.x[c]);
        fy = samples_.y[c] + t * (samples_.y[c + 1] - samples_.y[c]);
      }
      points_.push_back(f.swap ? EdgePoint{y, x, i, ordinal, fx, fy} : EdgePoint{x, y, i, ordinal, fx, fy});
      ++ordinal;
      if (f.draw) DrawCircle(a.ctx, x, y, 2.0, thickness, color);
      if (!f.allTransitions) break;
      from = next;
    }
  }
}

}  // namespace gantrel
