// BMP pictures by stb_image, after a check of the header that the decoder
// does not make: it reads the rows a cut file lacks as zeros.
#include <stb_image.h>

#include <memory>

#include "decoders.h"
#include "image_io.h"
#include "sample_rows.h"

namespace modhost {
namespace {

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// BITMAPFILEHEADER (14 bytes) then the info header; only uncompressed and
// bit-field pictures have a size the header fixes.
std::string Truncation(const uint8_t* h, size_t n) {
  if (n < 34) return "truncated picture: the file ends inside its header";
  const uint32_t offset = Le32(h + 10);
  const int64_t width = static_cast<int32_t>(Le32(h + 18));
  const int64_t height = static_cast<int32_t>(Le32(h + 22));
  const uint16_t bits = Le16(h + 28);
  // The decoder refuses RLE (1, 2) and embedded pictures (4 and up) and reads
  // any other value, a negative one too, as uncompressed rows.
  const int32_t compression = static_cast<int32_t>(Le32(h + 30));
  if (compression == 1 || compression == 2 || compression >= 4) return {};
  if (width <= 0 || height == 0 || bits == 0) return {};
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  if (offset >= n) return "truncated picture: the file ends before its pixel data";
  const uint64_t held = n - offset;
  return held / stride < rows ? "truncated picture: " + EndsAfter(held / stride, rows) : std::string();
}

}  // namespace

Decoded DecodeBmp(const DecodeRequest& request) {
  Decoded out;
  const int size = static_cast<int>(request.size);
  int w = 0, d = 0, channels = 0;
  if (!stbi_info_from_memory(request.data, size, &w, &d, &channels)) {
    out.error = std::string("damaged picture: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return out;
  }
  // The header is checked before anything is decoded: a damaged or hostile
  // file of a few bytes can claim more pixels than the machine holds.
  if (std::string problem = PixelCountProblem(w, d, request.maxPixels); !problem.empty()) {
    out.error = problem;
    return out;
  }
  if (std::string problem = Truncation(request.data, request.size); !problem.empty()) {
    if (!request.partial) {
      out.error = problem;
      return out;
    }
    out.warning = problem;
  }
  const int bpp = request.bpp ? request.bpp : channels <= 2 ? 8 : 32;
  const int to = bpp / 8, from = to == 1 ? 1 : 3;
  std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_memory(request.data, size, &w, &d, &channels, from));
  if (!pixels) {
    out.error = std::string("damaged picture: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return out;
  }
  out.frame = talvix::FrameBuffer::make(w, d, bpp);
  for (int y = 0; y < d; ++y) {
    // File row 0 is the top line; frame row 0 the bottom one.
    SamplesToFrameRow(pixels.get() + static_cast<size_t>(y) * w * from, from, out.frame.row(d - 1 - y), to, w);
  }
  return out;
}

}  // namespace modhost
