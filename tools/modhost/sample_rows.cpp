/*
 * Turns each pixel of a decoded row into r, g and b first, then writes one grey byte, BGR, or BGR
 * with alpha 255; grey to grey is copied unweighted.
 */
#include "sample_rows.h"

namespace modhost {
namespace {

// Rounded x*y/255 without a division: 255 and 255 give 255, and 0 gives 0.
uint8_t Blinn(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

uint8_t Grey(unsigned r, unsigned g, unsigned b) { return static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8); }

}  // namespace

void SamplesToFrameRow(const uint8_t* src, int from, uint8_t* dst, int to, int width) {
  for (int x = 0; x < width; ++x, src += from, dst += to) {
    uint8_t r, g, b;
    if (from == 4) {
      r = Blinn(src[0], src[3]);
      g = Blinn(src[1], src[3]);
      b = Blinn(src[2], src[3]);
    } else if (from == 3) {
      r = src[0], g = src[1], b = src[2];
    } else {
      r = g = b = src[0];
    }
    if (to == 1) {
      dst[0] = from == 1 ? src[0] : Grey(r, g, b);
      continue;
    }
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    if (to == 4) dst[3] = 255;
  }
}

}  // namespace modhost
