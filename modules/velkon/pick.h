// The pick of one pixel from a read-back radius map.
#pragma once

namespace velkon {

// The pick of a read-back radius map (rows from 0, columns from 0, zeros
// ignored, ties to the earlier pixel): the largest radius or the smallest.
struct CirclePick {
  float x, y, r;
};
CirclePick PickCircle(const float* radii, int width, int height, bool largest);

}  // namespace velkon
