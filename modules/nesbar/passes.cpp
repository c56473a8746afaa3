/*
 * Sizes the GPU passes so each stays within kPassBudget loop steps per pixel, and refuses searches
 * beyond fixed limits. GridOf and CorrelationCost give the steps of one correlation. SharePoses
 * and ShareRows split a pose loop, or the binary grid's rows, into windows that each fit one pass,
 * and Share::Take loads a window with first and final flags. The plan helpers turn a SearchPlan
 * into pose counts and refinement reaches, which RefuseSearch checks, answering empty text when
 * the search may run.
 */
#include "passes.h"

#include <algorithm>
#include <cmath>

#include "frame/text_format.h"

namespace nesbar {
namespace {

// Pose indices count in single precision in the programs: beyond 2^24 they
// would skip poses.
constexpr long kMostPoses = 1L << 24;

}  // namespace

// Samples lie at 0, s, 2s and so on inside the pattern. Width 20 at step 5 gives 19 / 5 + 1 = 4
// columns, at 0, 5, 10 and 15. A step below 1 counts as 1, and an empty pattern still gives 1 x 1.
BinaryGrid GridOf(int patternWidth, int patternHeight, int step) {
  const long s = std::max(step, 1);
  return {std::max(patternHeight - 1, 0) / s + 1, std::max(patternWidth - 1, 0) / s + 1};
}

long CorrelationCost(int method, int points, int patternWidth, int patternHeight, int step) {
  if (method == kGreyPattern) return static_cast<long>(points) + 2;
  const BinaryGrid g = GridOf(patternWidth, patternHeight, step);
  // Example: a 4 x 4 grid costs 5 x 5 + 1 = 26 steps.
  return (g.rows + 1) * (g.cols + 1) + 1;
}

// Poses are numbered scale-major: pose k has scale k / angles and angle k % angles. Example: 3
// scales of 10 angles with per = 25 gives windows (0, 0, 25) and (2, 5, 5). Answers no windows
// when one pose does not fit a pass.
std::vector<PoseWindow> SharePoses(long scales, long angles, long scaleFrom, long angleFrom, long perPose) {
  std::vector<PoseWindow> windows;
  const long per = kPassBudget / (perPose + 1);  // the pose loop's own step
  if (per <= 0 || scales <= 0 || angles <= 0) return windows;
  const long total = scales * angles;
  for (long first = 0; first < total; first += per) {
    windows.push_back({scaleFrom + first / angles, angleFrom + first % angles, std::min(per, total - first)});
  }
  return windows;
}

void Share::Take(const std::vector<PoseWindow>& windows, size_t i) {
  firstScale = static_cast<float>(windows[i].firstScale);
  firstAngle = static_cast<float>(windows[i].firstAngle);
  poseCount = static_cast<float>(windows[i].count);
  firstPass = i == 0;
  final = i + 1 == windows.size();
}

long ClimbStepsPerPass(long perCorrelation) {
  // Up to 8 neighbouring poses per step, and the 3 x 3 loops round them.
  return kPassBudget / (8 * perCorrelation + 13);
}

// Clamps to [0, size - 1]; a size of 0 or less gives 0.
long WindowReach(long half, long size) { return std::clamp(half, 0L, std::max(size - 1, 0L)); }

long CoarseScales(const SearchPlan& p) {
  // Steps over 1 of size 0 (a plan without a scale search) repeat the last
  // scale, which can never score higher than itself.
  return 1L + p.scaleStepsUnder + (p.scaleStepOver > 0.0f ? p.scaleStepsOver : 0);
}

long CoarseAngles(const SearchPlan& p) { return static_cast<long>(std::max(p.angleSteps, 0)) + 1; }

// Counts the refinement steps that span one coarse scale step, for example 0.5 / 0.25 = 2. The
// step under 1 is used when there is one.
long RefineScaleReach(const SearchPlan& p) {
  const float step1 = p.scaleStepUnder > 0.0f ? p.scaleStepUnder : p.scaleStepOver;
  return p.refineScaleStep > 0.0f ? static_cast<long>(std::floor(step1 / p.refineScaleStep)) : 0;
}

long RefineAngleReach(const SearchPlan& p) {
  const float step1 = p.angleSteps > 0 ? p.angleStep : 0.0f;
  return p.refineAngleStep > 0.0f ? static_cast<long>(std::floor(step1 / p.refineAngleStep)) : 0;
}

// Bands are given in pixel rows, from a band's first sampled row to its last. Example: 10 rows, 4
// per band and step 5 give (0, 15), (20, 35) and (40, 45).
std::vector<RowBand> ShareRows(const BinaryGrid& g, int step) {
  std::vector<RowBand> bands;
  const long perBand = (kPassBudget - 1) / (g.cols + 2);  // a row's steps and its own
  if (perBand <= 0) return bands;
  const long s = std::max(step, 1);
  for (long first = 0; first < g.rows; first += perBand) {
    bands.push_back({first * s, std::min(first + perBand, g.rows) * s - s});
  }
  return bands;
}

// The checks run in order: a rotation range with no step, then a plain grid's row length, then one
// correlation, then the totals of poses and comparisons.
std::u16string RefuseSearch(const SearchRequest& r) {
  const long limit = gpu::kFragmentLoopLimit;
  if (r.plan.stepless) {
    return frame::FormatText(255,
                             "A range of rotations needs a rotation step above 0: with none, no angle of it is "
                             "searched");
  }
  if (!r.plan.search) {
    // Plain grids are summed over bands of rows: only a row too long for one pass is refused.
    if (r.rowSamples + 3 <= kPassBudget) return {};
    return frame::FormatText(255,
                             "Pattern %d x %d at sampling step %d compares rows of %ld pixels, more than the "
                             "renderer's %ld loop steps per pixel",
                             r.patternWidth, r.patternHeight, r.step, r.rowSamples, limit);
  }
  if (r.perCorrelation + 1 > kPassBudget) {
    return frame::FormatText(255,
                             "Pattern %d x %d at sampling step %d compares %ld pixels per place, more than the "
                             "renderer's %ld loop steps per pixel allow a turned or scaled search",
                             r.patternWidth, r.patternHeight, r.step, r.samples, limit);
  }
  // Poses and work are counted in double, so the products cannot overflow a long.
  const long scales = CoarseScales(r.plan), angles = CoarseAngles(r.plan);
  const double poses = static_cast<double>(scales) * angles;
  const double work = poses * r.gridPoints * r.perCorrelation;
  if (poses > kMostPoses || work > kMostComparisons) {
    return frame::FormatText(255,
                             "Search of %ld scales x %ld angles at %ld places needs %.3g comparisons, more than the "
                             "%.3g of one run",
                             scales, angles, r.gridPoints, std::max(work, poses), kMostComparisons);
  }
  return {};
}

}  // namespace nesbar
