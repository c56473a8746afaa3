// JPEG pictures decoded by the system's JPEG library, which stops on a
// damaged stream where a lenient decoder ran on with its bit counts past
// their range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace modhost {

// Decodes the JPEG file held in `data` to `channels` 8-bit samples a pixel
// (1 grey, 3 RGB, 4 RGBA with alpha 255), top row first. Grey comes from the
// luma of a YCbCr picture and by the host's weights from an RGB one; CMYK
// pictures (as stored inverted) are scaled by their black. Empty with *error
// set when the file cannot be decoded.
// `pixels` pixels of `from` samples (1 grey, 3 RGB, 4 CMYK as stored
// inverted) to `to` channels (1, 3, or 4 with alpha 255), by the host's
// rules: grey repeated, grey from RGB weighted 77, 150 and 29 of 256, CMYK
// scaled by its black.
void ConvertSamples(const uint8_t* src, int from, uint8_t* dst, int to, size_t pixels);

std::vector<uint8_t> DecodeJpeg(const uint8_t* data, size_t size, int channels, int* width, int* height,
                                std::string* error);

}  // namespace modhost
