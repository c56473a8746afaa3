// Rows of decoded samples as frame rows: the conversions a decoder leaves to
// the host when its library cannot make the frame's layout itself.
#pragma once

#include <cstdint>

namespace modhost {

// `width` pixels of `from` samples (1 grey, 3 RGB, 4 CMYK as stored
// inverted) to a frame row of `to` bytes a pixel (1 grey, 3 BGR, 4 BGR with
// alpha 255), by the host's rules: grey repeated, grey from RGB weighted 77,
// 150 and 29 of 256, CMYK scaled by its black.
void SamplesToFrameRow(const uint8_t* src, int from, uint8_t* dst, int to, int width);

}  // namespace modhost
