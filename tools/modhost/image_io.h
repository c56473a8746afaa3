// Image files <-> host frames. Files are top-down, frames bottom-up (memory
// row 0 is the bottom line of the picture), so rows are flipped both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "talvix/host.hpp"

namespace modhost {

// The most pixels a picture read may claim (16384 x 16384, a frame of 1 GiB at
// 32 bits): far above any camera's picture, and the decoder allocates by the
// header's claim before it reads a pixel.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

// What the signature at the start of a file says it is.
enum class PictureFormat { kNone, kPng, kJpeg, kBmp, kPnm };
PictureFormat FormatOf(const uint8_t* head, size_t n);

struct ReadOptions {
  // A cut or damaged file is read as far as its decoder gets, the rest of
  // the frame left as the decoder leaves it; the problem is a warning.
  bool partial = false;
  // Fewer pixels than the host's limit, for a caller that cannot wait for
  // a frame of a gigabyte (the fuzz target's partial reads).
  int64_t maxPixels = kMaxPicturePixels;
};

// Reads a PNG, JPEG, BMP or PBM/PGM/PPM file. bpp 0 takes the depth from the
// picture (grey: 8, colour: 32); 8, 24 or 32 forces one. 32-bit frames get
// alpha 255. Empty with *error set, naming the cause, when the file cannot
// be read or is cut or damaged; a partial read sets *warning instead.
talvix::FrameBuffer ReadImage(const std::string& path, int bpp, std::string* error, const ReadOptions& options = {},
                              std::string* warning = nullptr);

// Why a picture whose header claims w x d pixels is not read; empty when
// it may be.
std::string PixelCountProblem(int64_t w, int64_t d, int64_t limit = kMaxPicturePixels);

// The largest side a PNG file holds.
inline constexpr int64_t kPngMaxSide = (int64_t{1} << 31) - 1;

// Why a picture of w x d pixels with `channels` bytes each cannot be written
// as a PNG; empty when it can.
std::string PngSizeProblem(int64_t w, int64_t d, int channels);

// Writes an 8-bit frame as a grey PNG, a 24-bit one as RGB, a 32-bit one as
// RGBA: opaque as the host shows it, or with its own alpha when keepAlpha.
// Rows are converted and compressed a piece at a time, so writing needs a
// few small buffers beside the frame at any size. Empty on success, else
// the reason.
// `filter` 0 to 4 writes every row with that PNG filter instead of the one
// chosen for the row (-1).
std::string WritePng(const talvix::FrameBuffer& frame, const std::string& path, bool keepAlpha = false,
                     int filter = -1);

}  // namespace modhost
