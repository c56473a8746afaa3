// The thresholding methods: the level rules on drawn histograms, the crop box
// and the five ways of writing the output, against references in the test.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <vector>

#include "busy_threads.h"
#include "gantrel_run.h"

namespace {

using gantrel_test::MethodRun;
using gantrel_test::Utf8;

// Builds an 8-bit frame of w columns and d rows, calling v(x, y) once per pixel in row order; the
// cast keeps only the low byte, so values outside 0..255 wrap.
talvix::FrameBuffer Grey(int w, int d, const std::function<int(int, int)>& v) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, d, 8);
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < w; ++x) *f.pixel(x, y) = static_cast<uint8_t>(v(x, y));
  return f;
}

// A frame whose histogram holds count[i] pixels of value i.
talvix::FrameBuffer FromHistogram(const std::vector<int>& count) {
  // The frame is 64 columns wide with ceil(total / 64) rows; when total is not a multiple of 64,
  // the unused tail of the last row repeats the highest value present, so that value gains the
  // padding pixels. For example, 128 pixels fill exactly two rows and add none.
  int total = 0;
  for (int c : count) total += c;
  std::vector<int> values;
  // Counts past index 255 are ignored, and the values are laid out in ascending order, row by row.
  for (int i = 0; i < 256 && i < static_cast<int>(count.size()); ++i)
    for (int k = 0; k < count[i]; ++k) values.push_back(i);
  const int w = 64, d = (total + w - 1) / w;
  return Grey(w, d, [&](int x, int y) {
    const size_t k = static_cast<size_t>(y) * w + x;
    return k < values.size() ? values[k] : values.back();
  });
}

// The method reports its level as a fraction of 255, so this scales it back to grey levels; at(0)
// throws if the run wrote no level.
double Level(MethodRun& run) { return run.ctx.numbers(u"Threshold").at(0) * 255; }

// Only the first byte of each pixel is read, so on a 32-bit frame this checks one channel.
bool AllLight(const talvix::FrameBuffer& f) {
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x)
      if (*f.pixel(x, y) != 255) return false;
  return true;
}

// Counts pixels whose first byte is 0, the dark value in every output checked here.
int CountDark(const talvix::FrameBuffer& f) {
  int n = 0;
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x) n += *f.pixel(x, y) == 0 ? 1 : 0;
  return n;
}

TEST(Threshold, RateTable) {
  // Values 10 (40 pixels), 50 (40), 90 (48).
  std::vector<int> h(256, 0);
  // 40 + 40 + 48 = 128 pixels, exactly two rows of 64, so FromHistogram adds no padding. The
  // running shares are 40/128 = 0.3125 after 10, 0.625 after 50 and 1 after 90. Each expected
  // level is the first value whose running share reaches the rate: 0.2 gives 10, 0.5 gives 50 and
  // 1 gives 90.
  h[10] = 40, h[50] = 40, h[90] = 48;
  // Rates outside 0..1 are expected to give one warning and the level of the nearest end: 1.5
  // gives 90, like rate 1, and -0.2 gives 0, like rate 0.
  struct Case {
    double rate;
    double level;
    size_t warnings;
  } cases[] = {{0.5, 50, 0}, {1, 90, 0}, {1.5, 90, 1}, {-0.2, 0, 1}, {0, 0, 0}, {0.2, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    MethodRun run("get_threshold");
    run.ctx.setFrame(u"Input frame", FromHistogram(h));
    run.ctx.setNumbers(u"Requested rate of black pixels", {c.rate});
    ASSERT_TRUE(run().ok);
    EXPECT_NEAR(Level(run), c.level, 1e-9);
    EXPECT_EQ(run.ctx.warnings().size(), c.warnings);
    // No dark share, asked or corrected to: every pixel light, in a frame
    // like any other rate's.
    ASSERT_NE(run.ctx.frame(u"Output frame"), nullptr);
    // Only the zero-level cases have a known output here: no value lies below 0, so every pixel
    // must be 255.
    if (c.level == 0) {
      EXPECT_TRUE(AllLight(*run.ctx.frame(u"Output frame")));
    }
  }

  // Every pixel is 10, so any rate lands on 10, and the strict below-the-level test leaves every
  // pixel light.
  MethodRun flat("get_threshold");
  flat.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(9, 9, 8, 10));
  flat.ctx.setNumbers(u"Requested rate of black pixels", {0.5});
  ASSERT_TRUE(flat().ok);
  EXPECT_NEAR(Level(flat), 10, 1e-9);
  EXPECT_TRUE(AllLight(*flat.ctx.frame(u"Output frame"))) << "10 is not below 10";

  // Without the requested rate the run fails, and the error text is compared character for
  // character.
  MethodRun none("get_threshold");
  none.ctx.setFrame(u"Input frame", FromHistogram(h));
  EXPECT_EQ(Utf8(none().error), "error: Cannot get requasted rate of black pixels");
}

// Otsu's level, computed here: the last bin of the dark class that maximises
// the between-class variance (double precision; the frames have no ties).
int Otsu(const std::vector<int>& h) {
  // total is the pixel count and sum the sum of all values; w0 and s0 grow into the count and sum
  // of the dark class, bins 0..t.
  double total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) total += h[i], sum += i * double(h[i]);
  double w0 = 0, s0 = 0, best = -1;
  int level = 0;
  // t stops at 254, since t = 255 would leave the light class empty.
  for (int t = 0; t < 255; ++t) {
    w0 += h[t], s0 += t * double(h[t]);
    // Splits with an empty class are skipped, so leading empty bins never win.
    if (w0 == 0 || w0 == total) continue;
    const double m0 = s0 / w0, m1 = (sum - s0) / (total - w0);
    // v is the between-class variance times total squared, a constant factor that does not change
    // which t wins. Starting best at -1 lets the first valid split win even with v = 0, and the
    // strict > keeps the lowest t among equal values.
    const double v = w0 * (total - w0) * (m0 - m1) * (m0 - m1);
    if (v > best) best = v, level = t;
  }
  return level;
}

TEST(Threshold, BetweenClassLevel) {
  std::vector<std::vector<int>> histograms;
  for (int k = 0; k < 4; ++k) {
    std::vector<int> h(256, 0);
    // Each histogram has two peaks, centred at a and b and reaching 12 bins to each side: for k =
    // 0 they span 28..52 and 158..182, for k = 3 they span 67..91 and 185..209. They never overlap
    // and stay within 0..255. The light peak gains 3 on its upper side, which makes it lopsided,
    // and every bin in a peak holds at least 6 pixels.
    const int a = 40 + 13 * k, b = 170 + 9 * k;
    for (int i = -12; i <= 12; ++i) {
      h[a + i] += 30 - 2 * std::abs(i) + k;
      h[b + i] += 20 - std::abs(i) + 2 * k + (i > 0 ? 3 : 0);
    }
    histograms.push_back(h);
  }
  for (const auto& h : histograms) {
    MethodRun run("bimodal_threshold");
    const talvix::FrameBuffer in = FromHistogram(h);
    run.ctx.setFrame(u"Input frame", in);
    ASSERT_TRUE(run().ok);
    const int level = Otsu(h);
    EXPECT_NEAR(Level(run), level, 1e-9);
    // The level's own bin belongs to the dark class.
    const talvix::FrameBuffer* out = run.ctx.frame(u"Output frame");
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < in.depth(); ++y)
      for (int x = 0; x < in.width(); ++x)
        ASSERT_EQ(*out->pixel(x, y), *in.pixel(x, y) <= level ? 0 : 255) << x << "," << y;
  }
}

// A two-tone print splits in two: every split between the tones ties, the
// lowest (the dark tone itself) is reported, and the dark tone stays dark on
// every output path. Cropped outputs hold the region's box.
TEST(Threshold, TwoToneSquareStaysDark) {
  const int w = 64, d = 48;
  // Centre (32, 24), 40 by 30 at angle 0, so the region spans x 12..52 and y 9..39 and holds the
  // whole square at x 22..41, y 14..33; every case therefore keeps 20 × 20 = 400 dark pixels.
  const TRectangularRegion region{32, 24, 40, 30, 0};
  struct Case {
    const char* what;
    int bpp;
    bool region, crop;
  } cases[] = {
      {"whole frame", 8, false, false},     {"whole frame", 32, false, false}, {"region in place", 8, true, false},
      {"region in place", 32, true, false}, {"region cropped", 8, true, true}, {"region cropped", 32, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.bpp);
    talvix::FrameBuffer in = talvix::FrameBuffer::make(w, d, c.bpp);
    const auto inSquare = [](int x, int y) { return x >= 22 && x < 42 && y >= 14 && y < 34; };
    // Every colour byte is 50 inside the square and 200 outside; on 32-bit frames the fourth byte
    // is 255 and is not part of the tones.
    for (int y = 0; y < d; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < c.bpp / 8; ++k) in.pixel(x, y)[k] = k == 3 ? 255 : inSquare(x, y) ? 50 : 200;
    MethodRun run("bimodal_threshold");
    run.ctx.setFrame(u"Input frame", in);
    if (c.region) run.ctx.setRegions(u"Region", {region});
    run.ctx.setFlags(u"Crop output frame", {c.crop});
    ASSERT_TRUE(run().ok);
    EXPECT_NEAR(Level(run), 50, 1e-9);
    const talvix::FrameBuffer* out = run.ctx.frame(u"Output frame");
    ASSERT_NE(out, nullptr);
    // The cropped output starts at the region's top-left corner, the centre minus half the size:
    // 32 - 20 = 12 and 24 - 15 = 9.
    const int left = c.crop ? 12 : 0, top = c.crop ? 9 : 0;
    int dark = 0, light = 0;
    for (int y = 0; y < out->depth(); ++y)
      for (int x = 0; x < out->width(); ++x) {
        // Only the first output byte is checked, at both depths.
        const uint8_t v = out->pixel(x, y)[0];
        ASSERT_EQ(v == 0, inSquare(x + left, y + top)) << x << "," << y;
        (v == 0 ? dark : light) += 1;
      }
    EXPECT_EQ(dark, 400);
    EXPECT_EQ(light, out->width() * out->depth() - 400);
  }
}

TEST(Threshold, FlankRule) {
  MethodRun single("unimodal_threshold");
  // Every pixel is 100; the level only has to fall within a few grey levels of it.
  single.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(16, 16, 8, 100));
  ASSERT_TRUE(single().ok) << "a single value of 100 passes";
  EXPECT_GE(Level(single), 97);
  EXPECT_LE(Level(single), 105);
  // A frame of all 0 or all 255 is refused with this exact error.
  for (int v : {0, 255}) {
    MethodRun run("unimodal_threshold");
    run.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(16, 16, 8, v));
    EXPECT_EQ(Utf8(run().error), "error: Input frame does not have suitable characteristics") << v;
  }
  // One peak with a long flank below it, and its mirror image: the level
  // lies on the long flank.
  std::vector<int> below(256, 0), above(256, 0);
  // below rises from 1 at 40 to 1 + 140²/100 = 197 at its peak at 180, using integer division. It
  // then falls by 20 a bin to 17 at 189 and is held at 1 at 190. That gives a 140-bin flank below
  // the peak and a 10-bin one above it.
  for (int i = 40; i <= 180; ++i) below[i] = 1 + (i - 40) * (i - 40) / 100;
  for (int i = 181; i <= 190; ++i) below[i] = std::max(1, 197 - (i - 180) * 20);
  // above mirrors below: its peak is at 75 and its long flank covers 75..215, so its expected
  // range is the mirror of 40..178.
  for (int i = 0; i < 256; ++i) above[i] = below[255 - i];
  MethodRun low("unimodal_threshold");
  low.ctx.setFrame(u"Input frame", FromHistogram(below));
  ASSERT_TRUE(low().ok);
  EXPECT_LT(Level(low), 178);
  EXPECT_GT(Level(low), 40);
  MethodRun high("unimodal_threshold");
  high.ctx.setFrame(u"Input frame", FromHistogram(above));
  ASSERT_TRUE(high().ok);
  EXPECT_GT(Level(high), 255 - 178);
  EXPECT_LT(Level(high), 255 - 40);
}

// The five ways of writing the output, checked pixel by pixel.
struct PathCase {
  // what labels the trace and method is the run's method id. region and crop choose whether a
  // region is set and whether the output is cut to its box, and bpp is the input depth.
  const char* what;
  const char* method;
  bool region, crop;
  int bpp;
};

// Box mean of a plane of channel values (frame-clipped windows).
std::vector<int> BoxMean(const std::vector<int>& v, int w, int d, int r) {
  // rows holds the horizontal means and out the vertical means of those. Each pass divides by the
  // number of samples its frame-clipped window holds and truncates, so the result can differ from
  // a single two-dimensional mean. At x = 0 with r = 2, the window spans columns 0..2 and n is 3.
  std::vector<int> rows(v.size()), out(v.size());
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < w; ++x) {
      int s = 0, n = 0;
      for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k) s += v[y * w + k], ++n;
      rows[y * w + x] = s / n;
    }
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < w; ++x) {
      int s = 0, n = 0;
      for (int k = std::max(0, y - r); k <= std::min(d - 1, y + r); ++k) s += rows[k * w + x], ++n;
      out[y * w + x] = s / n;
    }
  return out;
}

// The local rule, computed here: src the pixel, mean the box means of its
// channels; a region makes the colour mean a real number.
bool LocalDark(const uint8_t* src, const int* mean, int bpp, bool region, int level, float sensitivity) {
  float v, lm;
  // A grey pixel is compared with its box mean scaled by level × 2 / 255; at level 127, a mean of
  // 255 scales to 254.
  if (bpp == 8) {
    v = src[0];
    lm = static_cast<float>(mean[0] * level * 2 / 255.0);
  } else {
    // A colour pixel uses the truncated average of its first three bytes; the alpha byte plays no
    // part.
    v = static_cast<float>(int((src[0] + src[1] + src[2]) / 3.0));
    const int sum = mean[0] + mean[1] + mean[2];
    // Without a region, the scaled sum is divided as integers and truncated before the float
    // conversion; with one, it is divided exactly. For a channel sum of 100 at level 127, 25400 /
    // 765 gives 33 or 33.20.
    lm = region ? static_cast<float>(sum * level * 2 / 765.0) : static_cast<float>(sum * level * 2 / 765);
  }
  const float dist = std::fabs(v - lm);
  // Near the local mean (closer than sensitivity), a pixel is dark when it is below the global
  // level; farther away, it is dark when it is below the local mean.
  return (dist < sensitivity && v < level) || (dist >= sensitivity && lm > v);
}

TEST(Threshold, OutputPaths) {
  // level 127 is 0.5 × 255 = 127.5 truncated, and r = 2 is half of the Area 5, truncated as in
  // LocalWindows.
  const int w = 60, d = 40, level = 127, r = 2;  // "Threshold" 0.5, "Area" 5
  const float sensitivity = 12.25f;              // "Sensitivity" absent
  // A 30 by 16 region at 30 degrees centred at (30.5, 20.5); its bounding box, worked out below,
  // lies inside the 60 by 40 frame.
  const TRectangularRegion region{30.5, 20.5, 30, 16, 30};
  const PathCase cases[] = {
      {"whole frame", "simple_threshold_region", false, false, 8},
      {"whole frame", "simple_threshold_region", false, false, 32},
      {"whole frame, local", "local_threshold", false, false, 8},
      {"whole frame, local", "local_threshold", false, false, 32},
      {"region in place", "simple_threshold_region", true, false, 8},
      {"region in place", "simple_threshold_region", true, false, 32},
      {"region in place, local", "local_threshold", true, false, 8},
      {"region cropped", "simple_threshold_region", true, true, 32},
      {"region cropped, local", "local_threshold", true, true, 8},
      {"region cropped, local", "local_threshold", true, true, 32},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.bpp);
    talvix::FrameBuffer in = talvix::FrameBuffer::make(w, d, c.bpp);
    // Each channel gets its own pattern, offset by 50 per byte, so the colour channels differ at
    // every pixel.
    for (int y = 0; y < d; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < c.bpp / 8; ++k) in.pixel(x, y)[k] = static_cast<uint8_t>((x * 37 + y * 11 + k * 50) % 256);
    MethodRun run(c.method);
    run.ctx.setFrame(u"Input frame", in);
    run.ctx.setNumbers(u"Threshold", {0.5});
    // Only the run whose index is 22 gets an Area.
    if (run.index == 22) run.ctx.setNumbers(u"Area", {5});
    if (c.region) run.ctx.setRegions(u"Region", {region});
    run.ctx.setFlags(u"Crop output frame", {c.crop});
    ASSERT_TRUE(run().ok);
    const talvix::FrameBuffer* out = run.ctx.frame(u"Output frame");
    ASSERT_NE(out, nullptr);

    // The box the output covers, in input coordinates.
    int left = 0, top = 0, right = w - 1, bottom = d - 1;
    // The reference means are taken over the region's bounding box whenever the output is cropped,
    // and for index 22 with a region even in place, so those windows clip at the box edge rather
    // than the frame. With cos 30° = 0.866, sin 30° = 0.5, hw = 15 and hh = 8: left = int(30.5 -
    // 12.99 - 4) = 13, right = int(47.49) = 47, top = int(20.5 - 7.5 - 6.93) = 6 and bottom =
    // int(34.93) = 34, a 35 by 29 box.
    if (c.region && (c.crop || run.index == 22)) {
      // The angle and its cosine and sine pass through float, and each corner is truncated with
      // int() and then clamped to the frame.
      const double t = static_cast<float>(region.angle * M_PI / 180);
      const double cs = std::cos(static_cast<float>(t)), sn = std::sin(static_cast<float>(t));
      const double hw = region.width / 2, hh = region.height / 2;
      left = std::max(0, int(region.cx - hw * cs - hh * sn));
      right = std::min(w - 1, int(region.cx + hw * cs + hh * sn));
      top = std::max(0, int(region.cy - hw * sn - hh * cs));
      bottom = std::min(d - 1, int(region.cy + hw * sn + hh * cs));
    }
    if (c.crop) {
      ASSERT_EQ(out->width(), right - left + 1);
      ASSERT_EQ(out->depth(), bottom - top + 1);
    }
    // bw and bd are the box size, which is w and d for a whole frame; only the three colour
    // channels get means.
    const int bw = right - left + 1, bd = bottom - top + 1, channels = c.bpp == 8 ? 1 : 3;
    std::vector<std::vector<int>> mean(channels);
    for (int k = 0; k < channels; ++k) {
      std::vector<int> plane(static_cast<size_t>(bw) * bd);
      for (int y = 0; y < bd; ++y)
        for (int x = 0; x < bw; ++x) plane[y * bw + x] = in.pixel(left + x, top + y)[k];
      mean[k] = BoxMean(plane, bw, bd, r);
    }
    for (int y = 0; y < d; ++y) {
      for (int x = 0; x < w; ++x) {
        // Outside the crop box, a pixel has no place in the output.
        if (c.crop && (x < left || x > right || y < top || y > bottom)) continue;
        const uint8_t* src = in.pixel(x, y);
        const uint8_t* got = c.crop ? out->pixel(x - left, y - top) : out->pixel(x, y);
        // Inside means within the rotated rectangle, not its box, so the corners of the box fall
        // outside and must keep every source byte, alpha included.
        const bool inside =
            !c.region || PixelInRectangularRegion(in.frame(), &region, TPoint{double(x), double(y)}, 0, 0);
        if (!inside) {
          for (int k = 0; k < c.bpp / 8; ++k) ASSERT_EQ(got[k], src[k]) << x << "," << y << " kept";
          continue;
        }
        bool dark;
        // The run at index 18 uses a fixed level. Grey pixels are dark below 127, and colour
        // pixels are dark when their three bytes sum below 3 × 127 = 381, so a sum of 380 is dark
        // and 381 light.
        if (run.index == 18) {
          dark = c.bpp == 8 ? src[0] < level : src[0] + src[1] + src[2] < 3 * level;
        } else {
          // at indexes the box-relative means; without a box it is simply the frame position.
          const int at = (y - top) * bw + (x - left);
          int m[3] = {};
          for (int k = 0; k < channels; ++k) m[k] = mean[k][at];
          dark = LocalDark(src, m, c.bpp, c.region, level, sensitivity);
        }
        ASSERT_EQ(got[0], dark ? 0 : 255) << x << "," << y;
        // Colour outputs repeat the result in all three colour bytes and set alpha to 255.
        if (c.bpp == 32) {
          ASSERT_EQ(got[1], got[0]);
          ASSERT_EQ(got[2], got[0]);
          ASSERT_EQ(got[3], 255);
        }
      }
    }
  }
}

// Windows against frames of every shape: wider than the frame, without a
// full window, radius 0 and 50, odd widths, frames split over threads, and
// near-white frames whose window sums are the largest.
TEST(Threshold, LocalWindows) {
  // The areas set the window radius. The 1 by 1 frame with radius 10 is one clipped window, and 5
  // by 3 at Area 100 and 61 by 7 at Area 101 both get the capped radius of 50. Area 0 gives radius
  // 0, so each pixel is its own mean.
  struct Case {
    int w, d;
    double area;
  } cases[] = {{1, 1, 21}, {5, 3, 100}, {61, 7, 101}, {130, 70, 100}, {33, 57, 0}, {203, 181, 21}, {97, 350, 64}};
  // 0.6 × 255 = 153 exactly.
  const int level = 153;  // "Threshold" 0.6
  for (const Case& c : cases) {
    for (int bpp : {8, 32}) {
      for (bool white : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.d << " area " << c.area << " " << bpp << " white " << white);
        talvix::FrameBuffer in = talvix::FrameBuffer::make(c.w, c.d, bpp);
        for (int y = 0; y < c.d; ++y)
          for (int x = 0; x < c.w; ++x)
            for (int k = 0; k < bpp / 8; ++k) {
              // Values mix x, y, their product and a per-channel offset; the near-white variant
              // keeps only 253, 254 or 255, so the window sums reach their largest.
              const int v = (x * 73 + y * 151 + k * 29 + x * y) % 256;
              in.pixel(x, y)[k] = static_cast<uint8_t>(white ? 255 - v % 3 : v);
            }
        MethodRun run("local_threshold");
        run.ctx.setFrame(u"Input frame", in);
        run.ctx.setNumbers(u"Threshold", {0.6});
        run.ctx.setNumbers(u"Area", {c.area});
        run.ctx.setNumbers(u"Sensitivity", {0.02});
        ASSERT_TRUE(run().ok);
        const talvix::FrameBuffer* out = run.ctx.frame(u"Output frame");
        ASSERT_NE(out, nullptr);
        // The radius is half the Area, truncated and capped at 50: Area 21 gives 10, Area 64 gives
        // 32 and Area 101 gives int(50.5) = 50.
        const int r = std::min(50, int(c.area * 0.5)), channels = bpp == 8 ? 1 : 3;
        std::vector<std::vector<int>> mean(channels);
        for (int k = 0; k < channels; ++k) {
          std::vector<int> plane(static_cast<size_t>(c.w) * c.d);
          for (int y = 0; y < c.d; ++y)
            for (int x = 0; x < c.w; ++x) plane[y * c.w + x] = in.pixel(x, y)[k];
          mean[k] = BoxMean(plane, c.w, c.d, r);
        }
        for (int y = 0; y < c.d; ++y)
          for (int x = 0; x < c.w; ++x) {
            int m[3] = {};
            for (int k = 0; k < channels; ++k) m[k] = mean[k][y * c.w + x];
            // Sensitivity 0.02 is compared in grey levels, 0.02 × 255 = 5.1, and with no region
            // the colour means use the integer division.
            const bool dark = LocalDark(in.pixel(x, y), m, bpp, false, level, static_cast<float>(0.02 * 255));
            ASSERT_EQ(out->pixel(x, y)[0], dark ? 0 : 255) << x << "," << y;
            if (bpp == 32) {
              ASSERT_EQ(out->pixel(x, y)[3], 255);
            }
          }
      }
    }
  }
}

// A two-tone print, 908 of 7,777 pixels at 35 and the rest at 220: the rate
// level is the last bin counted as dark, so its pixels are dark when they fit
// the share (asked exactly, or all of it); a bin that overshoots the share
// stays light, as it did (the dark tone asked in part, the light tone).
// Regions cut to the frame and past it count the same pixels; 1 and 8
// threads.
TEST(Threshold, RateLevelOwnBin) {
  // 101 × 77 = 7,777 pixels. The ink is a 30 by 28 block of 840 pixels and a 17 by 4 bar of 68,
  // 908 in all, counted by the callback as Grey calls it once per pixel.
  const int w = 101, d = 77;
  int dark = 0;
  const talvix::FrameBuffer in = Grey(w, d, [&](int x, int y) {
    const bool ink = (x >= 10 && x < 40 && y >= 10 && y < 38) || (x >= 60 && x < 77 && y >= 40 && y < 44);
    dark += ink ? 1 : 0;
    return ink ? 35 : 220;
  });
  ASSERT_EQ(dark, 908);
  // 908 / 7777 is about 0.117. Rate 0.05 lands on 35, but the whole bin would overshoot it, so
  // nothing is dark. Rates 0.2 and 0.5 land on 220, which overshoots, so only the 908 pixels below
  // it are dark. Rate 1 takes every pixel.
  struct Case {
    double rate;
    int level, black;
  } cases[] = {{908.0 / 7777, 35, 908}, {0.05, 35, 0}, {0.2, 220, 908}, {0.5, 220, 908}, {1, 220, 7777}};
  // cut matches the frame exactly, 101 by 77 centred at (50.5, 38.5); past is 6 wider and 4
  // taller, so it reaches beyond every border.
  const TRectangularRegion cut{w / 2.0, d / 2.0, w, d, 0}, past{w / 2.0, d / 2.0, w + 6.0, d + 4.0, 0};
  // The starting thread count, put back after every run.
  const int before = omp_get_max_threads();
  for (const Case& c : cases)
    for (const TRectangularRegion* region : {static_cast<const TRectangularRegion*>(nullptr), &cut, &past})
      for (const int threads : {1, 8}) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << (region == &past ? ", past the frame" : "")
                                        << (region == &cut ? ", frame-sized region" : "") << ", " << threads
                                        << " threads");
        omp_set_num_threads(threads);
        MethodRun run("get_threshold");
        run.ctx.setFrame(u"Input frame", in);
        run.ctx.setNumbers(u"Requested rate of black pixels", {c.rate});
        if (region) run.ctx.setRegions(u"Region", {*region});
        run.ctx.setFlags(u"Crop output frame", {false});
        const talvix::RunResult r = run();
        // Restored before the assertions, so a failing ASSERT cannot leave later tests on a
        // changed count.
        omp_set_num_threads(before);
        ASSERT_TRUE(r.ok) << Utf8(r.error);
        EXPECT_NEAR(Level(run), c.level, 1e-9);
        EXPECT_EQ(CountDark(*run.ctx.frame(u"Output frame")), c.black);
      }
}

// The histogram rules count every pixel of a whole frame once: the dark
// pixels sit in the last column and the first row, where a miscount shows.
TEST(Threshold, WholeFrameHistogram) {
  struct Case {
    int w, d, bpp;
  } cases[] = {{7, 5, 8}, {7, 5, 32}, {203, 181, 8}, {203, 181, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.d << " " << c.bpp);
    talvix::FrameBuffer in = talvix::FrameBuffer::make(c.w, c.d, c.bpp);
    for (int y = 0; y < c.d; ++y)
      for (int x = 0; x < c.w; ++x) {
        // The last column holds 10 (d pixels), the first row apart from that column holds 60 (w -
        // 1 pixels) and the rest hold 200. Colour pixels get v - 1, v and v + 1, which average to
        // v, and alpha is left as made.
        const int v = x == c.w - 1 ? 10 : y == 0 ? 60 : 200;
        for (int k = 0; k < 3 && k < c.bpp / 8; ++k)
          in.pixel(x, y)[k] = static_cast<uint8_t>(c.bpp == 8 ? v : v - 1 + k);
      }
    const double total = double(c.w) * c.d;
    // Each rate sits half a pixel below a running share. For 7 by 5, value 10 holds 5 of 35
    // pixels, and 10 and 60 together hold 10, so 4.5/35 must give 10 and 10.5/35 must give 60. One
    // missed or doubled pixel in that column or row moves the level.
    const double rates[][2] = {{(c.d - 0.5) / total, 10}, {(c.d + c.w - 1.5) / total, 60}, {1, 200}};
    for (const auto& [rate, level] : rates) {
      MethodRun run("get_threshold");
      run.ctx.setFrame(u"Input frame", in);
      run.ctx.setNumbers(u"Requested rate of black pixels", {rate});
      ASSERT_TRUE(run().ok);
      EXPECT_NEAR(Level(run), level, 1e-9) << rate;
    }
  }
}

// The frame is 100 by 80, and sizes count both ends. A 20 by 10 region centred at (50, 40) at
// angle 0 covers x 40..60 and y 35..45, which is 21 by 11. Centre 3 is cut to x 0..13, 14 wide,
// and centre 300 lies outside the frame.
TEST(Threshold, CropBoxes) {
  struct Case {
    TRectangularRegion region;
    int w, d;  // expected output size; 0: "Region is defined out of frame"
  } cases[] = {
      {{50, 40, 20, 10, 0}, 21, 11},
      {{50, 40, 20, 10, 90}, 10, 20},    // the sine and cosine in single precision, then truncated
      {{50, 40, 20, 10, 180}, 21, 11},   // a half turn is the same box
      {{50, 40, 20, 10, 1e-9}, 21, 11},  // and so are tiny turns off it
      {{50, 40, 20, 10, 360.0000001}, 21, 11},
      {{50, 40, 20, 10, -1e-9}, 21, 11},
      {{50, 40, 20, 10, 90.0000001}, 10, 20},
      {{3, 40, 20, 10, 0}, 14, 11},  // cut at the left border
      {{300, 40, 20, 10, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.cx << " " << c.region.angle);
    for (const char* id : {"simple_threshold_region", "local_threshold"}) {
      MethodRun run(id);
      // Both methods must give the same box for every region.
      run.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(100, 80, 8, 90));
      run.ctx.setRegions(u"Region", {c.region});
      const talvix::RunResult r = run();
      if (c.w == 0) {
        EXPECT_EQ(Utf8(r.error), "error: Region is defined out of frame");
        continue;
      }
      ASSERT_TRUE(r.ok) << Utf8(r.error);
      const talvix::FrameBuffer* out = run.ctx.frame(u"Output frame");
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out->width(), c.w);
      EXPECT_EQ(out->depth(), c.d);
    }
  }
}

TEST(Threshold, CorrectionsAndFailures) {
  MethodRun area("local_threshold");
  area.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(10, 10, 8, 90));
  // Area 200 is replaced by 100, with exactly one warning.
  area.ctx.setNumbers(u"Area", {200});
  ASSERT_TRUE(area().ok);
  ASSERT_EQ(area.ctx.warnings().size(), 1u);
  EXPECT_EQ(Utf8(area.ctx.warnings()[0]),
            "Not acceptable value of the parameter Area (100). It will be used new value 100.");

  for (const char* id : {"get_threshold", "bimodal_threshold", "unimodal_threshold"}) {
    MethodRun run(id);
    run.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(10, 10, 8, 90));
    // A region at (500, 500) lies outside the 10 by 10 frame; each histogram method refuses it
    // with this error.
    run.ctx.setRegions(u"Region", {{500, 500, 10, 10, 0}});
    // Index 19 also gets the rate it requires.
    if (run.index == 19) run.ctx.setNumbers(u"Requested rate of black pixels", {0.5});
    EXPECT_EQ(Utf8(run().error), "error: Bad defined input region") << id;
  }
  MethodRun copy("simple_threshold_region");
  // Every pixel differs (x × 20 + y, 0..189), so the byte comparison shows an exact copy when the
  // region misses the frame and cropping is off.
  const talvix::FrameBuffer in = Grey(10, 10, [](int x, int y) { return x * 20 + y; });
  copy.ctx.setFrame(u"Input frame", in);
  copy.ctx.setRegions(u"Region", {{500, 500, 10, 10, 0}});
  copy.ctx.setFlags(u"Crop output frame", {false});
  ASSERT_TRUE(copy().ok);
  EXPECT_EQ(copy.ctx.frame(u"Output frame")->bytes(), in.bytes());

  // A 24-bit frame is refused by every method, and a refused run leaves the
  // level unwritten.
  for (const char* id : {"simple_threshold_region", "get_threshold", "bimodal_threshold", "local_threshold"}) {
    MethodRun wide(id);
    wide.ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(10, 10, 24, 90));
    if (wide.index == 19) wide.ctx.setNumbers(u"Requested rate of black pixels", {0.5});
    const talvix::RunResult r = wide();
    EXPECT_FALSE(r.ok) << id;
    EXPECT_EQ(Utf8(r.error), "error: Input frame must have 8 or 32 bits per pixel") << id;
    // A refused run writes neither a level nor any output frame.
    EXPECT_TRUE(wide.ctx.numbers(u"Threshold").empty()) << id;
    EXPECT_TRUE(wide.ctx.outputFrameNames().empty()) << id;
  }
}

TEST(Threshold, ThreadsAgree) {
  // (x² + 7y) mod 256 gives an uneven pattern over 400 by 300 pixels.
  const talvix::FrameBuffer in = Grey(400, 300, [](int x, int y) { return (x * x + 7 * y) % 256; });
  // busy stays alive for every run in the loop.
  const busy_test::BusyThreads busy;
  for (const char* id : {"local_threshold", "simple_threshold_region", "bimodal_threshold"}) {
    std::vector<std::vector<uint8_t>> outs;
    const int before = omp_get_max_threads();
    // Each thread count's output bytes are compared with those of the first count; the count is
    // restored once a method's runs are done.
    for (int threads : busy_test::kThreadCounts) {
      omp_set_num_threads(threads);
      MethodRun run(id);
      run.ctx.setFrame(u"Input frame", in);
      if (run.index == 22) run.ctx.setNumbers(u"Area", {21});
      ASSERT_TRUE(run().ok);
      outs.push_back(run.ctx.frame(u"Output frame")->bytes());
    }
    omp_set_num_threads(before);
    for (size_t i = 1; i < outs.size(); ++i) EXPECT_EQ(outs[0], outs[i]) << id << ", count " << i;
  }
}

}  // namespace
