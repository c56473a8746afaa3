// Isolated specks of dust among lines of text: blobs much smaller than the
// letters around them. A line through a gap between lines of text that
// meets one is not clear, and a few of them beside the gaps pull the text
// direction a degree or two off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmar {

// The part of the work frame around the region: its pixels, and flags (0
// outside the region) at the same places.
struct SpeckPlane {
  uint8_t* rows;
  ptrdiff_t stride;
  const uint8_t* inRegion;
  ptrdiff_t inStride;
  int width, height;
};

// Ink is a pixel at or below `level` (at or above it when `negative`).
// Every 8-connected blob of ink whose larger side is under half the median
// larger side of the blobs, with no other ink within half that median and
// no pixel outside the region next to it, is set to `ground`. `labels` is
// scratch.
void DropSpecks(const SpeckPlane& plane, int level, bool negative, uint8_t ground, std::vector<int32_t>* labels);

}  // namespace kelmar
