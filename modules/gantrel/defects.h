// Edge defects (method 1): the border of an object is traced pixel by pixel,
// its direction followed over a sliding window through the border's sub-pixel
// places, and the stretches where it turns by more than a damage threshold
// beyond the border's own smooth turning are reported.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "border/border_detection.h"
#include "measure.h"

namespace gantrel {

class CDefects : public CMeasure, public CBorderDetection {
 public:
  explicit CDefects(int index) : CMeasure(index) {}
  bool Run(const RunArgs& args) override;

  // Signed turn from one direction to the next, in degrees, within -180..180.
  static float Turn(float from, float to);

 private:
  bool EnsureMarkFrame(int width, int depth);
  // The border's direction in degrees over the window of n trace points
  // ending at point i (i >= n), the one n before it taken as the oldest.
  float Direction(int i, int n) const;
  // A trace index: round a closed border, any index taken round it.
  size_t Wrap(int k) const;
  static int Cyclic(int k, int count) { return ((k % count) + count) % count; }
  // residuals_: the sums of the last half turns less the smooth course's.
  void Residuals(int n, int half);

  int frameWidth_ = 0, frameDepth_ = 0;
  std::vector<uint64_t> markStore_;  // the mark frame, header included
  std::vector<int> traceX_, traceY_;
  std::vector<double> pointX_, pointY_;  // the trace's sub-pixel places
  bool closed_ = false;
  std::vector<float> directions_, turns_, sums_, residuals_, rates_;
  std::vector<std::pair<int, int>> spans_;  // each defect's first and last trace point
  std::vector<TLine> defects_;
};

}  // namespace gantrel
