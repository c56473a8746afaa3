#include "jpeg_read.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace modhost {
namespace {

// The library reports a fatal error through this, which returns to the
// decoding call instead of ending the process.
struct ErrorJump {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorJump*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (data cut short, extra bytes) leave the decoded picture as is.
void OnMessage(j_common_ptr, int) {}

struct Decompress {
  jpeg_decompress_struct info{};
  ~Decompress() { jpeg_destroy_decompress(&info); }
};

uint8_t Blinn(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

uint8_t Grey(const uint8_t* rgb) { return static_cast<uint8_t>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8); }

}  // namespace

void ConvertSamples(const uint8_t* src, int from, uint8_t* dst, int to, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, src += from, dst += to) {
    uint8_t rgb[3];
    if (from == 4) {
      for (int c = 0; c < 3; ++c) rgb[c] = Blinn(src[c], src[3]);
    } else if (from == 3) {
      std::copy(src, src + 3, rgb);
    } else {
      rgb[0] = rgb[1] = rgb[2] = src[0];
    }
    if (to == 1) {
      dst[0] = from == 1 ? src[0] : Grey(rgb);
    } else {
      std::copy(rgb, rgb + 3, dst);
      if (to == 4) dst[3] = 255;
    }
  }
}

std::vector<uint8_t> DecodeJpeg(const uint8_t* data, size_t size, int channels, int* width, int* height,
                                std::string* error) {
  Decompress d;
  ErrorJump err{};
  d.info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.emit_message = OnMessage;
  // Everything that needs unwinding lives outside the jump's reach.
  std::vector<uint8_t> out;
  std::vector<uint8_t> row;
  if (setjmp(err.jump)) {
    *error = std::string("damaged picture: ") + err.message;
    return {};
  }
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.info, TRUE);
  // Grey straight from luma where the picture has it; RGB and CMYK pictures
  // are decoded as stored and converted here.
  const J_COLOR_SPACE stored = d.info.jpeg_color_space;
  if (stored == JCS_CMYK || stored == JCS_YCCK) {
    d.info.out_color_space = JCS_CMYK;
  } else if (channels == 1 && stored != JCS_RGB) {
    d.info.out_color_space = JCS_GRAYSCALE;
  } else if (stored != JCS_GRAYSCALE) {
    d.info.out_color_space = JCS_RGB;
  }
  jpeg_start_decompress(&d.info);
  const int w = static_cast<int>(d.info.output_width), h = static_cast<int>(d.info.output_height);
  const int in = d.info.output_components;
  out.resize(static_cast<size_t>(w) * h * channels);
  row.resize(static_cast<size_t>(w) * in);
  while (d.info.output_scanline < d.info.output_height) {
    const int y = static_cast<int>(d.info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d.info, rows, 1);
    ConvertSamples(row.data(), in, out.data() + static_cast<size_t>(y) * w * channels, channels,
                   static_cast<size_t>(w));
  }
  jpeg_finish_decompress(&d.info);
  *width = w;
  *height = h;
  return out;
}

}  // namespace modhost
