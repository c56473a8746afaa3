// The mean of a square box around each pixel, the box cut to the picture at
// its borders. The pattern search's first stages score on it: a copy between
// their grid points or coarse angles then still correlates well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmar {

// Rows of `bytes` bytes, `channels` (1 or 4) interleaved channels a pixel.
struct BoxPlane {
  const uint8_t* data;
  ptrdiff_t stride;
  int width, height, channels;
};

// Rows first..last - 1 of the means of the (2 radius + 1)-square boxes of
// `src` into `dst` (same layout, stride dstStride), each rounded to within a
// grey level. `sums` is scratch.
void BoxMeanRows(const BoxPlane& src, int radius, int first, int last, uint8_t* dst, ptrdiff_t dstStride,
                 std::vector<uint16_t>* sums);

}  // namespace kelmar
