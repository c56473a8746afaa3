// How the search's work is shared out among passes, so that no pass runs a
// pixel longer than the renderer allows (gpu::kFragmentLoopLimit), and which
// searches are too large to run at all.
#pragma once

#include <string>
#include <vector>

#include "catalogue.h"
#include "gpu/gl_toolkit.h"
#include "plan.h"

namespace nesbar {

// The loop iterations one pixel may run in one pass, less a margin for the
// pass's own few fixed loops.
inline constexpr long kPassBudget = gpu::kFragmentLoopLimit - 64;

// The most sample comparisons one run makes over the coarse grid: beyond it
// a run would take more than ten minutes on this renderer, and is refused.
inline constexpr double kMostComparisons = 2e10;

// The binary method's grid: the pattern's pixels every step, rows x columns.
struct BinaryGrid {
  long rows = 0, cols = 0;
};
BinaryGrid GridOf(int patternWidth, int patternHeight, int step);

// The binary grid's rows shared out among passes without a search, in
// pattern pixels: rows first to last (inclusive, multiples of the step).
// Empty when one row alone is more than a pass may run.
struct RowBand {
  long first = 0, last = 0;
};
std::vector<RowBand> ShareRows(const BinaryGrid& g, int step);

// Loop iterations of one correlation: the grey method's sample points, or the
// binary method's grid.
long CorrelationCost(int method, int points, int patternWidth, int patternHeight, int step);

// Poses of a search in order (scales outer, angles inner), shared out among
// passes: each takes count poses from (first scale, first angle).
struct PoseWindow {
  long firstScale = 0, firstAngle = 0, count = 0;
};
// poses = scales x angles; scale and angle indices start at scaleFrom and
// angleFrom (the refinement's run from minus to plus its reach). Empty when
// one pose alone is more than a pass may run.
std::vector<PoseWindow> SharePoses(long scales, long angles, long scaleFrom, long angleFrom, long perPose);

// The settings of one pass of a shared-out search.
struct Share {
  float stage = 0, climbSteps = 0, firstScale = 0, firstAngle = 0, poseCount = 0, refineAngles = 0;
  float bandFirst = 0, bandLast = 0;
  bool firstPass = true, final = true;
  // Those of pass i of windows.
  void Take(const std::vector<PoseWindow>& windows, size_t i);
};

// The climb's steps (at most 8 correlations each) a pass may take; 0 when
// not one step fits, and the step's neighbours are shared out instead.
long ClimbStepsPerPass(long perCorrelation);
inline constexpr long kClimbSteps = 256;

// The reach of a window pass along an axis of `size` pixels: a reach past
// the frame's size reads only its clamped edges again.
long WindowReach(long half, long size);

// The coarse search's poses: scales, angles (each scale over every angle).
long CoarseScales(const SearchPlan& p);
long CoarseAngles(const SearchPlan& p);
// The refinement's reach in steps either side: (scale, angle).
long RefineScaleReach(const SearchPlan& p);
long RefineAngleReach(const SearchPlan& p);

struct SearchRequest {
  SearchPlan plan;
  int patternWidth = 0, patternHeight = 0, step = 1;
  long gridPoints = 0;      // the coarse search's places
  long perCorrelation = 0;  // CorrelationCost
  long samples = 0;         // pixels compared per place
  long rowSamples = 0;      // of them in one row of the binary grid (0 for grey patterns)
};
// Empty when the search can run; otherwise the text of its refusal, naming
// the size that is too large and the limit.
std::u16string RefuseSearch(const SearchRequest& r);

}  // namespace nesbar
