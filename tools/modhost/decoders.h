// One decoder per picture format, each reading the whole file from memory
// straight into a host frame (bottom-up rows, BGR(A) order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "talvix/host.hpp"

namespace modhost {

struct DecodeRequest {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int bpp = 0;            // 0: grey pictures 8, colour ones 32; else 8, 24 or 32
  bool partial = false;   // a cut or damaged file is read as far as it goes
  int64_t maxPixels = 0;  // the most pixels its header may claim
};

// A frame, or why there is none. A partial read keeps its frame and says
// what was wrong in `warning`.
struct Decoded {
  talvix::FrameBuffer frame;
  std::string error;
  std::string warning;
};

Decoded DecodePng(const DecodeRequest& request);
Decoded DecodeJpeg(const DecodeRequest& request);
Decoded DecodePnm(const DecodeRequest& request);  // PBM, PGM and PPM, plain or raw
Decoded DecodeBmp(const DecodeRequest& request);

// "the file ends after 60 % of its pixel data", for `done` of `total` units.
std::string EndsAfter(uint64_t done, uint64_t total);

// A file of `size` bytes that its pixels' data, `least` bytes at the fewest,
// cannot fit in: why it is refused before its frame is made (a few bytes
// can claim a frame of a gigabyte); empty when it may hold them.
std::string TooShortFor(uint64_t size, uint64_t least);

}  // namespace modhost
