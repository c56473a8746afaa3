// Colour to grey, grey to colour, and the RGB split and combine.
#include <cstring>

#include "color_planes.h"
#include "frame_access.h"
#include "row_kernels.h"

namespace ilvant {

namespace {

// Shared by the two grey conversions: row(src, bytes per pixel, dst, width)
// per colour row.
template <typename Row>
bool ToMonochrome(const RunArgs& a, Row row) {
  Frame* in = nullptr;
  if (!InputFrame(a, 0, &in)) return FailInput(a, u"Input frame");
  const FrameRows src(in);
  Frame* out = nullptr;
  if (!OutputFrame(a, 0, src.width, src.depth, 8, &out)) return a.fail(kNoOutputFrame);
  // An 8-bit input already holds grey levels; the output has the same width, depth and bit count,
  // so the whole frame, header included, is copied and no row is converted.
  if (src.bpp == 8) {
    std::memcpy(out, in, GetFrameSize(out));
    return true;
  }
  // Depths other than 8, 24 and 32 still report success, with the output frame left as it was
  // returned.
  if (src.bpp != 24 && src.bpp != 32) return true;
  const FrameRows dst(out);
  // 3 or 4 bytes per source pixel lets one row kernel step over 24-bit and 32-bit colour alike,
  // and it writes one byte per pixel into the grey row.
  const int bytes = src.bpp / 8;
  ForRows(src.depth, src.width, [&](int y) { row(src.row(y), bytes, dst.row(y), src.width); });
  return true;
}

}  // namespace

bool RunColorToMonochrome(const RunArgs& a) {
  // Integer luma weights (0.299, 0.587, 0.114 in 1/256ths).
  return ToMonochrome(a, rows::Luma);
}

bool RunColorToMonochromeAvg(const RunArgs& a) { return ToMonochrome(a, rows::Average); }

bool RunMonochromeToColor(const RunArgs& a) {
  Frame* in = nullptr;
  if (!InputFrame(a, 0, &in)) return FailInput(a, u"Input frame");
  const FrameRows src(in);
  Frame* out = nullptr;
  // The output is 32-bit whatever the input depth, so every branch below writes 4 bytes per pixel.
  if (!OutputFrame(a, 0, src.width, src.depth, 32, &out)) return a.fail(kNoOutputFrame);
  const FrameRows dst(out);
  switch (src.bpp) {
    case 8:
      ForRows(src.depth, src.width, [&](int y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        // The grey level goes into bytes 0, 1 and 2 (B, G, R), and alpha is 255; a level of 90
        // becomes 90, 90, 90, 255.
        for (int x = 0; x < src.width; ++x, d += 4) d[0] = d[1] = d[2] = s[x], d[3] = 255;
      });
      break;
    case 24:
      ForRows(src.depth, src.width, [&](int y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        // Each 3-byte pixel keeps its byte order and gains an alpha byte of 255.
        for (int x = 0; x < src.width; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      });
      break;
    case 32:
      // Input and output share the 32-bit geometry, so the whole frame is copied, alpha included.
      std::memcpy(out, in, GetFrameSize(out));
      break;
    // Other depths leave the output unwritten and still return true.
    default:
      break;
  }
  return true;
}

bool RunSplitRGB(const RunArgs& a) { return color::Split(a, /*hslGrey=*/false, rows::SplitRgb); }

bool RunCombineRGB(const RunArgs& a) {
  // Without a mask the colour is opaque.
  static constexpr std::u16string_view kPlanes[3] = {u"Input red frame", u"Input green frame", u"Input blue frame"};
  // Byte 0 is blue and byte 2 is red, so r, g and b land in reverse order; the fourth byte is left
  // to Combine.
  return color::Combine(a, kPlanes, 255, [](unsigned r, unsigned g, unsigned b, uint8_t* px) {
    px[0] = static_cast<uint8_t>(b), px[1] = static_cast<uint8_t>(g), px[2] = static_cast<uint8_t>(r);
  });
}

}  // namespace ilvant
