// The pick of one pixel from a read-back radius map.
#pragma once

#include <cstddef>

namespace velkon {

// Values of a radius map that hold no circle: a pixel off the region, and a
// circle beyond the size limit. 0 is no circle in the inscribed map (a pixel
// off the object) but a circle in the enclosing one (a one-pixel object).
inline constexpr float kOffRegion = -1.f;
inline constexpr float kPastLimit = -2.f;

// The pick of a read-back radius map (rows from 0, columns from 0, negative
// values ignored, ties to the earlier pixel): the largest radius above 0, or
// the smallest of at least 0. Radius 0 (largest) or 1e38 (smallest) when none.
struct CirclePick {
  float x, y, r;
};
CirclePick PickCircle(const float* radii, int width, int height, bool largest);

// Why a map of n pixels from which nothing was picked holds no circle.
enum class NoCircle { kNoObject, kOffRegion, kPastLimit };
NoCircle WhyNoCircle(const float* radii, size_t n);

}  // namespace velkon
