// The choice of the text direction from the clear-line counts of the trial
// angles. Header-only: the method and its tests share it.
#pragma once

#include <algorithm>
#include <cmath>

namespace kelmar {

inline constexpr int kTrialAngles = 91;  // -45 .. 45 degrees

// Counts within this share of the peak belong to its top.
inline constexpr double kPlateauShare = 0.04;

// counts[i] belongs to angle i - 45. The answer is the centre of the peak's
// top: the angles next to the highest count that stay within kPlateauShare
// of it, each weighted by its height above that level, to the nearest half
// degree. The gaps between lines stay clear over a degree or two around the
// text's direction, and the highest count may lie at either end of that
// plateau by a few lines. Equal counts on consecutive angles end at their
// middle; with the first maximum the first run wins. With no line clear
// anywhere the old walk over the ties gives 45.5. Negative angles are
// turned into 315..360.
inline double ChooseTextAngle(const int (&counts)[kTrialAngles]) {
  int peak = 0;
  for (int i = 1; i < kTrialAngles; ++i)
    if (counts[i] > counts[peak]) peak = i;
  if (counts[peak] <= 0) return 45.5;
  const double level = counts[peak] * (1 - kPlateauShare);
  int lo = peak, hi = peak;
  while (lo > 0 && counts[lo - 1] >= level) --lo;
  while (hi < kTrialAngles - 1 && counts[hi + 1] >= level) ++hi;
  double sum = 0, weights = 0;
  for (int i = lo; i <= hi; ++i) {
    sum += (i - 45) * (counts[i] - level);
    weights += counts[i] - level;
  }
  const double best = std::floor(2 * sum / weights + 0.5) / 2;
  return best < 0 ? best + 360 : best;
}

// Text shows as a peak: at its angle the gaps between lines are clear, at
// most others every line meets a letter. Texture without lines (a photograph,
// a few specks) gives a flat profile, and the first maximum of a flat profile
// is an angle no text has. The peak must stand `floor` lines above the median.
// The gaps between lines of text stay clear a degree to either side of their
// direction, so the peak has a shoulder of at least half its height next to
// it. A peak one degree wide is a row of something else lined up by chance
// (a halftone screen, a label's curve) and its angle is not the text's.
inline bool HasClearPeak(const int (&counts)[kTrialAngles], int floor) {
  int sorted[kTrialAngles];
  std::copy(counts, counts + kTrialAngles, sorted);
  std::nth_element(sorted, sorted + kTrialAngles / 2, sorted + kTrialAngles);
  const int median = sorted[kTrialAngles / 2];
  const int peak = static_cast<int>(std::max_element(counts, counts + kTrialAngles) - counts);
  const int shoulder = std::max(peak > 0 ? counts[peak - 1] : 0, peak < kTrialAngles - 1 ? counts[peak + 1] : 0);
  return counts[peak] - median >= floor && 2 * shoulder >= counts[peak];
}

}  // namespace kelmar
