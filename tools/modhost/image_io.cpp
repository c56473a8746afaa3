/*
 * Reads a picture file whole into memory, picks its decoder by the signature bytes at its start,
 * and returns the decoded frame or a text naming the cause. The same file holds the message
 * helpers that the decoders and the PNG writer share: refusing a header's oversized pixel claim, a
 * file too short for its data, and sizes a PNG cannot hold. ReadImage caps the caller's pixel
 * limit at kMaxPicturePixels before any decoder sees the request.
 */
#include "image_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "decoders.h"

namespace modhost {

std::string PixelCountProblem(int64_t w, int64_t d, int64_t limit) {
  // Dividing the limit keeps w * d from overflowing; with the limit 2^28 and d = 16384, w may be
  // at most 16384. A zero or negative side is refused too.
  if (w > 0 && d > 0 && w <= limit / d) return {};
  return "its header claims " + std::to_string(w) + " x " + std::to_string(d) + " pixels, more than the " +
         std::to_string(limit) + (limit == kMaxPicturePixels ? " (2^28)" : "") + " that a picture may have here";
}

std::string PngSizeProblem(int64_t w, int64_t d, int channels) {
  if (w <= 0 || d <= 0 || channels <= 0) return "the frame has no pixels";
  // A PNG file holds each side in 31 bits.
  if (w > kPngMaxSide || d > kPngMaxSide) {
    return "a " + std::to_string(w) + " x " + std::to_string(d) + " picture is too large for a PNG file";
  }
  return {};
}

std::string EndsAfter(uint64_t done, uint64_t total) {
  // Never "100 %" for a file that lacks something.
  const uint64_t percent = total ? std::min<uint64_t>(done * 100 / total, 99) : 0;
  return "the file ends after " + std::to_string(percent) + " % of its pixel data";
}

std::string TooShortFor(uint64_t size, uint64_t least) {
  if (size >= least) return {};
  return "truncated picture: the file holds " + std::to_string(size) + " bytes, fewer than the " +
         std::to_string(least) + " that its pixel data takes at least";
}

PictureFormat FormatOf(const uint8_t* head, size_t n) {
  if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::kPng;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return PictureFormat::kJpeg;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return PictureFormat::kBmp;
  if (n >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return PictureFormat::kPnm;
  return PictureFormat::kNone;
}

talvix::FrameBuffer ReadImage(const std::string& path, int bpp, std::string* error, const ReadOptions& options,
                              std::string* warning) {
  std::error_code ec;
  // A directory is refused before fopen, which may open one; if the check itself fails, fopen
  // reports the cause.
  if (std::filesystem::is_directory(path, ec)) {
    *error = "it is a directory";
    return {};
  }
  std::vector<uint8_t> bytes;
  {
    // Cleared so that the errno read after a failed fopen is that call's own.
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
      const int cause = errno;
      *error = cause == ENOENT ? "there is no such file" : "cannot open the file: " + std::string(std::strerror(cause));
      return {};
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // The cap is INT_MAX because decoders such as DecodeBmp take the size as an int; this size
    // check is made only when file_size succeeded.
    if (!ec && size > static_cast<uintmax_t>(INT_MAX)) {
      *error = "the file holds " + std::to_string(size) + " bytes, more than the " + std::to_string(INT_MAX) +
               " a picture file may have here";
      return {};
    }
    // Read to its end, whatever the size said: a pipe or a growing file.
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
      bytes.insert(bytes.end(), block, block + got);
      // The cap is checked again while reading, since the size found before may be absent or
      // smaller than what arrives.
      if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        *error = "the file holds more than the " + std::to_string(INT_MAX) + " bytes a picture file may have here";
        return {};
      }
    }
    if (std::ferror(file.get())) {
      *error = "cannot read the file: " + std::string(std::strerror(errno));
      return {};
    }
  }
  // A caller may lower the pixel limit but never raise it past kMaxPicturePixels.
  DecodeRequest request{bytes.data(), bytes.size(), bpp, options.partial,
                        std::min(options.maxPixels, kMaxPicturePixels)};
  Decoded decoded;
  switch (FormatOf(bytes.data(), bytes.size())) {
    case PictureFormat::kPng:
      decoded = DecodePng(request);
      break;
    case PictureFormat::kJpeg:
      decoded = DecodeJpeg(request);
      break;
    case PictureFormat::kBmp:
      decoded = DecodeBmp(request);
      break;
    case PictureFormat::kPnm:
      decoded = DecodePnm(request);
      break;
    case PictureFormat::kNone:
      *error = bytes.empty() ? "not a picture: the file is empty"
                             : "not a picture: it does not start as a PNG, JPEG, BMP or PBM/PGM/PPM file does";
      return {};
  }
  // An empty frame means failure even with no error text, so a generic cause is given then.
  if (decoded.frame.empty()) {
    *error = decoded.error.empty() ? "cannot decode the picture" : decoded.error;
    return {};
  }
  // The warning, set only by a partial read, is passed back only when the caller asked for it.
  if (warning) *warning = decoded.warning;
  return std::move(decoded.frame);
}

}  // namespace modhost
