// Isolated specks of dust among lines of text: blobs much smaller than the
// letters around them. A line through a gap between lines of text that
// meets one is not clear, and a few of them beside the gaps pull the text
// direction a degree or two off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmar {

// Ink is a pixel at or below `level` (at or above it when `negative`).
// Every 8-connected blob of ink whose larger side is under half the median
// larger side of the blobs, with no other ink within half that median and
// no pixel outside the region (inRegion: side x side flags, 0 outside)
// next to it, is set to `ground`. `labels` is scratch.
void DropSpecks(uint8_t* rows, int side, ptrdiff_t stride, const uint8_t* inRegion, int level, bool negative,
                uint8_t ground, std::vector<int32_t>* labels);

}  // namespace kelmar
