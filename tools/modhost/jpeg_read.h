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
std::vector<uint8_t> DecodeJpeg(const uint8_t* data, size_t size, int channels, int* width, int* height,
                                std::string* error);

}  // namespace modhost
