// Whether a found shape's support could come from the frame's noise: the
// expected number of shapes as well supported in a frame of pure noise of
// the same size (the number of false alarms, NFA). A shape counts only when
// that number is at most 1.
//
// The support is sampled every pixel along the shape; a sample agrees when
// the frame's gradient there points along the shape's normal within an
// angle of precision p (1/8 or 1/4 of a turn: a chance of p in noise, whose
// gradient directions are uniform), and contradicts when it points against
// it. With n samples of which k more agree with one polarity than
// contradict it,
//   NFA = tests x P(X >= k), X binomial (n, p),
// at the better of the two precisions; tests counts the shapes of that kind
// a frame of W x H pixels holds, times 4 for both polarities and both
// precisions: lines (WH)^2 (two end points), whole circles (WH)^1.5 (centre
// and radius), arcs of a circle of n samples (WH)^1.5 n^2 (the arc's first
// and last sample as well).
#pragma once

#include <vector>

#include "contour/geometry.h"
#include "talvix.h"

namespace forvik {

// log10 of P(X >= k) for X binomial (n, p).
double LogBinomialTail(int n, int k, double p);

// log10 of the smallest P(X >= k) over every run of consecutive samples
// round a circle, X binomial (run length, p), k the run's sum of `votes`
// (+1 agreeing, -1 contradicting, 0 neither); 0 when no run has evidence.
double BestArcLogTail(const std::vector<int>& votes, double p);

// Agreeing samples of a shape, for either polarity: toward the normal
// (`along`) and against it (`against`).
struct Support {
  int samples = 0;
  int along = 0;
  int against = 0;
  // Samples of the other polarity cancel as many agreeing ones: an edge
  // whose sides swap along it (a checkerboard's) is no object's edge.
  int net() const { return along > against ? along - against : against - along; }
};

class ChanceTest {
 public:
  explicit ChanceTest(const Frame* frame);

  // The segment (x0, y0)-(x1, y1) as a whole.
  bool SegmentMeaningful(float x0, float y0, float x1, float y1) const;
  // The whole circle; with `arcs`, its best supported arc.
  bool CircleMeaningful(float cx, float cy, float r, bool arcs) const;

  // log10 of the NFA (exposed for tests).
  double SegmentLogNfa(float x0, float y0, float x1, float y1) const;
  double CircleLogNfa(float cx, float cy, float r, bool arcs) const;

 private:
  // Cosine of the angle between the gradient near (x, y), within two pixels
  // along the normal (nx, ny), and that normal; 0 where the frame is flat.
  float Cosine(float x, float y, float nx, float ny) const;

  const Frame* frame_;
  double logPixels_ = 0;                // log10 (W x H)
  mutable std::vector<float> cosines_;  // of the samples of the shape in hand
};

// Keeps the meaningful candidates, in order.
void KeepMeaningfulCircles(const Frame* frame, std::vector<CircleCandidate>& candidates, bool arcs);

}  // namespace forvik
