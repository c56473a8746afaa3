/*
 * Chooses one circle from a read-back radius map, or names why there is none. PickCircle keeps
 * only strictly better values, so ties go to the earliest pixel in row order.
 */
#include "pick.h"

namespace velkon {

CirclePick PickCircle(const float* radii, int width, int height, bool largest) {
  CirclePick best{0, 0, largest ? 0.f : 1e38f};
  for (int y = 0; y < height; ++y) {
    const float* row = radii + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const float v = row[x];
      // Negative markers and NaN are skipped.
      if (!(v >= 0.f)) continue;
      if (largest ? v > best.r : v < best.r) best = {static_cast<float>(x), static_cast<float>(y), v};
    }
  }
  return best;
}

NoCircle WhyNoCircle(const float* radii, size_t n) {
  bool inRegion = false;
  for (size_t i = 0; i < n; ++i) {
    // One past-limit pixel decides the reason at once, ahead of every other case.
    if (radii[i] == kPastLimit) return NoCircle::kPastLimit;
    if (radii[i] != kOffRegion) inRegion = true;
  }
  return inRegion ? NoCircle::kNoObject : NoCircle::kOffRegion;
}

}  // namespace velkon
