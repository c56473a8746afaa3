// histogram_equalization: grey levels (8-bit) or lightness (32-bit) spread by
// the cumulative histogram of the frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/hsl.h"
#include "frame/image_stats.h"
#include "frame_access.h"

namespace ilvant {

namespace {

// Integer counters: a float counter would stop counting at 2^24.
using Histogram = std::array<uint32_t, 256>;

// The lightness level of a colour pixel: trunc(lightness x 255 + 0.5).
inline int LightnessLevel(double l) { return static_cast<int>(l * 255.0 + 0.5); }

// Truncates v x 255, then clamps: 1.0 gives 255, and -0.01 gives -2, which becomes 0.
inline uint8_t UnitByte(double v) {
  const int x = static_cast<int>(v * 255.0);
  return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
}

// Counts every pixel once, each participant into its own histogram; the
// shares are added afterwards.
template <typename Level>
Histogram Count(const FrameRows& src, Level level) {
  // One histogram per participant, picked by slot, so no two threads increment the same counter.
  const int threads = frame::ThreadsFor(static_cast<long>(src.width) * src.depth);
  std::vector<Histogram> partial(threads, Histogram{});
  frame::ForChunks(src.depth, 8, threads, [&](long y0, long y1, int slot) {
    Histogram& h = partial[slot];
    for (long y = y0; y < y1; ++y) {
      const uint8_t* s = src.row(static_cast<int>(y));
      // level must return 0..255, or the index runs past the array.
      for (int x = 0; x < src.width; ++x) ++h[level(s, x)];
    }
  });
  Histogram total{};
  for (const Histogram& h : partial) {
    for (int i = 0; i < 256; ++i) total[i] += h[i];
  }
  return total;
}

// Cumulative share of the pixels at or below each level, in single precision.
std::array<float, 256> Cumulative(const Histogram& h, int64_t pixels) {
  std::array<float, 256> c{};
  const float n = static_cast<float>(pixels);
  c[0] = static_cast<float>(h[0]) / n;
  // Each entry is the running sum of shares, so c[255] is about 1. Float rounding can leave it
  // slightly above or below 1.
  for (int i = 1; i < 256; ++i) c[i] = c[i - 1] + static_cast<float>(h[i]) / n;
  return c;
}

// Grey levels counted into four interleaved histograms per participant.
Histogram CountGrey(const FrameRows& src) {
  const int threads = frame::ThreadsFor(static_cast<long>(src.width) * src.depth);
  // Four interleaved histograms per participant, all added into total below.
  std::vector<std::array<Histogram, 4>> partial(threads);
  frame::ForChunks(src.depth, 8, threads, [&](long y0, long y1, int slot) {
    for (long y = y0; y < y1; ++y) frame::CountRow8(src.row(static_cast<int>(y)), src.width, partial[slot]);
  });
  Histogram total{};
  for (const auto& h : partial)
    for (const Histogram& sub : h)
      for (int i = 0; i < 256; ++i) total[i] += sub[i];
  return total;
}

void EqualizeGrey(const FrameRows& src, const FrameRows& dst) {
  // The pixel count is nonzero here, because the run rejects empty frames first.
  const auto c = Cumulative(CountGrey(src), static_cast<int64_t>(src.width) * src.depth);
  std::array<uint8_t, 256> lut;
  // std::min keeps a sum rounded above 1 from passing 255. With 100 pixels, 30 of them at level 0,
  // c[0] = 0.3 and lut[0] = 76.
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(std::min(static_cast<int>(c[i] * 255.0f), 255));
  ForRows(src.depth, src.width, [&](int y) {
    const uint8_t* s = src.row(y);
    uint8_t* d = dst.row(y);
    for (int x = 0; x < src.width; ++x) d[x] = lut[s[x]];
  });
}

void EqualizeColor(const FrameRows& src, const FrameRows& dst) {
  const auto level = [](const uint8_t* s, int x) {
    const uint8_t* p = s + 4 * x;
    double h, sat, l;
    // Pixels are stored B, G, R, so the bytes are passed to RgbToHsl reversed.
    frame::RgbToHsl(p[2], p[1], p[0], &h, &sat, &l);
    return LightnessLevel(l);
  };
  const auto c = Cumulative(Count(src, level), static_cast<int64_t>(src.width) * src.depth);
  ForRows(src.depth, src.width, [&](int y) {
    const uint8_t* s = src.row(y);
    uint8_t* d = dst.row(y);
    for (int x = 0; x < src.width; ++x, s += 4, d += 4) {
      double h, sat, l, r, g, b;
      frame::RgbToHsl(s[2], s[1], s[0], &h, &sat, &l);
      // Hue and saturation stay; the new lightness is the cumulative share at the pixel's old
      // lightness level.
      frame::HslToRgb(h, sat, c[LightnessLevel(l)], &r, &g, &b);
      // Alpha is copied unchanged from the source pixel.
      d[0] = UnitByte(b), d[1] = UnitByte(g), d[2] = UnitByte(r), d[3] = s[3];
    }
  });
}

}  // namespace

bool RunHistogramEqualization(const RunArgs& a) {
  Frame* in = nullptr;
  if (!InputFrame(a, 0, &in)) return FailInput(a, u"Input frame");
  const FrameRows src(in);
  // An empty frame is rejected before Cumulative divides by the pixel count.
  if (src.width == 0 || src.depth == 0) return a.fail(kZeroDimension);
  Frame* out = nullptr;
  if (!OutputFrame(a, 0, src.width, src.depth, src.bpp, &out)) return a.fail(kNoOutputFrame);
  if (src.bpp == 8) {
    EqualizeGrey(src, FrameRows(out));
  } else if (src.bpp == 32) {
    EqualizeColor(src, FrameRows(out));
  } else {
    // The 24-bit error also covers every depth other than 8 and 32.
    return a.fail(kNo24Bit);
  }
  return true;
}

}  // namespace ilvant
