// The summed-area table of a frame's luminance as two floats an entry, so
// that box sums come out near double precision on the GPU: `hi` is the sum
// cut to a multiple of `unit`, `lo` the rest. The hi parts of any eight
// entries add and subtract exactly in single precision (they are integers
// times a power of two below 2^21 units), and the rests are below a unit,
// so a box sum loses only the rounding of a few small numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnis {

struct SplitIntegral {
  float unit = 1.0f;
  // width x height entries, hi then lo: entry (x, y) sums columns 0..x of
  // rows 0..y, memory row 0 first.
  std::vector<float> entries;
};

// The unit for a frame of width x height pixels of luminance below 1: the
// smallest power of two, at least 1, that keeps every entry below 2^21 units.
float SplitUnit(int width, int height);

// Rows of `stride` bytes, bpp 8, 24 or 32; accumulated in double. False for
// any other depth or an empty frame (`out` is left as it was).
bool ComputeSplitIntegral(int width, int height, int bpp, const uint8_t* pixels, size_t stride, SplitIntegral* out);

}  // namespace tarnis
