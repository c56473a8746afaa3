// PNG pictures by libpng, which makes the frame's BGR(A) rows itself. A file
// cut short or damaged (a chunk's CRC, the compressed data) is refused by
// what the library or the walk through its rows found.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "decoders.h"
#include "image_io.h"
#include "sample_rows.h"

namespace modhost {
namespace {

// Everything the decoding touches lives here, reached by pointer, so that
// nothing of it is held in a register across the library's long jump.
struct State {
  const DecodeRequest* request = nullptr;
  size_t at = 0;  // bytes handed to the library
  Decoded result;
  std::vector<uint8_t> rgb;  // a colour picture read as grey: its RGB rows
  std::vector<png_bytep> rows;
  uint64_t rowsRead = 0, rowsTotal = 0;
  bool cut = false;
  bool rowsStarted = false;
  bool imageDone = false;
};

void OnRead(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<State*>(png_get_io_ptr(png));
  if (s->request->size - s->at < n) {
    s->cut = true;
    png_error(png, "cut");
  }
  std::copy(s->request->data + s->at, s->request->data + s->at + n, out);
  s->at += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<State*>(png_get_error_ptr(png));
  if (s->cut) {
    s->result.error = "truncated picture: " + (s->imageDone     ? std::string("the file ends before its end chunk")
                                               : s->rowsStarted ? EndsAfter(s->rowsRead, s->rowsTotal)
                                                                : std::string("the file ends before its pixel data"));
  } else {
    s->result.error = std::string("damaged picture: ") + message;
  }
  png_longjmp(png, 1);
}

// Ancillary chunks the library drops (a bad CRC, say) leave the pixels whole.
void OnWarning(png_structp, png_const_charp) {}

bool Decode(State* s, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, s, OnRead);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (std::string problem = PixelCountProblem(w, h, s->request->maxPixels); !problem.empty()) {
    s->result.error = problem;
    return false;
  }
  // Deflate packs at most 1032 bytes into one: a file shorter than its rows
  // (each with its filter byte) so packed is cut, however the rest decodes.
  const uint64_t packed = (uint64_t{png_get_rowbytes(png, info)} + 1) * h / 1032;
  if (std::string problem = TooShortFor(s->request->size, packed); !problem.empty() && !s->request->partial) {
    s->result.error = problem;
    return false;
  }
  const int type = png_get_color_type(png, info);
  const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
  int bpp = s->request->bpp;
  if (bpp == 0) bpp = grey ? 8 : 32;
  // 8-bit samples (16-bit ones by their high byte), alpha dropped: the host
  // shows frames opaque.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  const bool viaRgb = bpp == 8 && !grey;  // grey by the host's weights, below
  if (bpp != 8) {
    if (grey) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (bpp == 32) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  s->result.frame = talvix::FrameBuffer::make(static_cast<int>(w), static_cast<int>(h), bpp);
  talvix::FrameBuffer& f = s->result.frame;
  if (viaRgb) s->rgb.resize(static_cast<size_t>(w) * 3 * h);
  s->rows.resize(h);
  // File row 0 is the top line; frame row 0 the bottom one.
  for (png_uint_32 y = 0; y < h; ++y) {
    s->rows[y] = viaRgb ? s->rgb.data() + static_cast<size_t>(y) * w * 3 : f.row(static_cast<int>(h - 1 - y));
  }
  s->rowsTotal = uint64_t{h} * passes;
  s->rowsStarted = true;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < h; ++y, ++s->rowsRead) png_read_row(png, s->rows[y], nullptr);
  }
  if (viaRgb) {
    for (png_uint_32 y = 0; y < h; ++y) {
      SamplesToFrameRow(s->rows[y], 3, f.row(static_cast<int>(h - 1 - y)), 1, static_cast<int>(w));
    }
  }
  s->imageDone = true;
  png_read_end(png, nullptr);
  return true;
}

uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

Decoded DecodePng(const DecodeRequest& request) {
  State s;
  s.request = &request;
  // The header's claim is told first, even where its chunk is damaged: the
  // signature, then the length and type of IHDR, then width and height.
  if (request.size >= 24 && std::equal(request.data + 12, request.data + 16, "IHDR")) {
    const uint32_t w = Be32(request.data + 16), h = Be32(request.data + 20);
    const std::string problem = w > 0 && h > 0 ? PixelCountProblem(w, h, request.maxPixels) : std::string();
    if (!problem.empty()) {
      s.result.error = problem;
      return std::move(s.result);
    }
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    s.result.error = "not enough memory for the PNG decoder";
    return std::move(s.result);
  }
  // The host's own limit on the pixels comes first; the library's is lower.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  // Pixel data read in small steps: a cut file's rows are decoded up to
  // where it ends, and said so.
  png_set_compression_buffer_size(png, 256);
  const bool ok = Decode(&s, png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok && request.partial && !s.result.frame.empty()) {
    s.result.warning = std::move(s.result.error);
    s.result.error.clear();
    return std::move(s.result);
  }
  if (!ok) s.result.frame = {};
  return std::move(s.result);
}

}  // namespace modhost
