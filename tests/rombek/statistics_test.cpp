// Noise figures and histograms of regions, against sums formed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "module_run.h"

namespace {

using module_test::CallsOf;
using module_test::MethodRun;
using talvix::FrameBuffer;
using talvix::ToUtf8;

// Deterministic noise: a 32-bit linear congruential step that wraps modulo 2^32 and whose top byte
// modulo 60 is added to 100, so every value lies in 100..159 and each seed repeats its frame.
FrameBuffer Noisy(int w, int h, uint32_t seed) {
  FrameBuffer f = FrameBuffer::make(w, h, 8);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      *f.pixel(x, y) = static_cast<uint8_t>(100 + (s >> 24) % 60);
    }
  return f;
}

struct Figures {
  double mean, dev, max, min, snr;
};
// Oracle over the half-open box [x0, x1) by [y0, y1): the population standard deviation comes from
// the sums, SNR is 20 times the natural log of range over deviation, and it is 100 when the
// deviation is 0.
Figures Expected(const FrameBuffer& f, int x0, int y0, int x1, int y1) {
  // mx may start at 0 because pixel values are never negative.
  double s = 0, ss = 0, mx = 0, mn = 1e300;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double v = *f.pixel(x, y);
      s += v, ss += v * v, mx = std::max(mx, v), mn = std::min(mn, v), ++n;
    }
  const double mean = s / n, dev = std::sqrt(ss / n - mean * mean);
  return {mean, dev, mx, mn, dev == 0 ? 100 : 20 * std::log((mx - mn) / dev)};
}

// Zips the five output arrays by index into one Figures per region, sized by the Mean array.
std::vector<Figures> NoiseRun(MethodRun& run) {
  std::vector<Figures> out;
  const auto m = run.ctx.numbers(u"Mean"), d = run.ctx.numbers(u"Standard deviation"), mx = run.ctx.numbers(u"Maximum"),
             mn = run.ctx.numbers(u"Minimum"), snr = run.ctx.numbers(u"Signal to noise ratio");
  for (size_t i = 0; i < m.size(); ++i) out.push_back({m[i], d[i], mx[i], mn[i], snr[i]});
  return out;
}

// Mean and deviation are compared to 1e-9, the extremes exactly, and SNR to 1e-4.
void ExpectFigures(const Figures& got, const Figures& want) {
  EXPECT_NEAR(got.mean, want.mean, 1e-9);
  EXPECT_NEAR(got.dev, want.dev, 1e-9);
  EXPECT_EQ(got.max, want.max);
  EXPECT_EQ(got.min, want.min);
  EXPECT_NEAR(got.snr, want.snr, 1e-4);
}

TEST(NoiseMonitor, WholeFrameAndUniformRegion) {
  FrameBuffer f = Noisy(64, 48, 3);
  // A uniform block of 77 over columns 40..59 and rows 30..39.
  for (int y = 30; y < 40; ++y)
    for (int x = 40; x < 60; ++x) *f.pixel(x, y) = 77;
  MethodRun run("rombek", "noise_monitor");
  run.ctx.setFrame(u"Input frame", f);
  ASSERT_TRUE(run().ok);
  // Without a Region, the figures cover the whole 64 by 48 frame.
  ExpectFigures(NoiseRun(run).at(0), Expected(f, 0, 0, 64, 48));

  MethodRun uniform("rombek", "noise_monitor");
  uniform.ctx.setFrame(u"Input frame", f);
  // Centre (50, 35), 16 by 6, covers columns 42..58 and rows 32..38, all inside the block, so the
  // deviation is 0 and SNR takes its value of 100.
  uniform.ctx.setRegions(u"Region", {{50, 35, 16, 6, 0}});
  ASSERT_TRUE(uniform().ok);
  const Figures u = NoiseRun(uniform).at(0);
  EXPECT_EQ(u.mean, 77);
  EXPECT_EQ(u.dev, 0);
  EXPECT_EQ(u.snr, 100);
}

// An empty region leaves its text, the loop goes on, the last region answers.
TEST(NoiseMonitor, RegionArrayWithAnEmptyRegion) {
  const FrameBuffer f = Noisy(64, 48, 5);
  MethodRun run("rombek", "noise_monitor");
  run.ctx.setFrame(u"Input frame", f);
  // The middle region lies wholly off the 64 by 48 frame; the other two map to the boxes [6, 14)
  // by [6, 14) and [30, 50) by [25, 35) that are checked below.
  run.ctx.setRegions(u"Region", {{10, 10, 8, 8, 0}, {500, 500, 4, 4, 0}, {40, 30, 20, 10, 0}});
  const auto r = run();
  EXPECT_TRUE(r.ok);
  // The run succeeds yet keeps the empty region's error text.
  EXPECT_EQ(r.error, u"Pixels undefined");
  const auto figs = NoiseRun(run);
  // The empty region still takes a slot in the outputs; only its neighbours are checked.
  ASSERT_EQ(figs.size(), 3u);
  ExpectFigures(figs[0], Expected(f, 6, 6, 14, 14));
  ExpectFigures(figs[2], Expected(f, 30, 25, 50, 35));

  MethodRun last("rombek", "noise_monitor");
  last.ctx.setFrame(u"Input frame", f);
  last.ctx.setRegions(u"Region", {{10, 10, 8, 8, 0}, {500, 500, 4, 4, 0}});
  const auto lr = last();
  // When the empty region is last, its failure decides the run.
  EXPECT_FALSE(lr.ok);
  EXPECT_EQ(lr.error, u"Pixels undefined");

  MethodRun none("rombek", "noise_monitor");
  none.ctx.setFrame(u"Input frame", f);
  none.ctx.setRegions(u"Region", {});
  // An empty region list is also a failure.
  EXPECT_FALSE(none().ok);
}

TEST(NoiseMonitor, DrawingRecord) {
  MethodRun run("rombek", "noise_monitor");
  // A uniform 20 by 10 frame of 9 makes every figure predictable.
  run.ctx.setFrame(u"Input frame", FrameBuffer::make(20, 10, 8, 9));
  ASSERT_TRUE(run().ok);
  const auto texts = CallsOf(run.ctx.drawList(), "DrawString");
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].text, u"mean = 9.00");
  EXPECT_EQ(texts[1].text, u"STD = 0.00");
  // Labels use two decimals, and the deviation of 0 gives the SNR of 100.
  EXPECT_EQ(texts[4].text, u"SNR = 100.00 dB");
  EXPECT_EQ(CallsOf(run.ctx.drawList(), "DrawRectangle").size(), 1u);
}

struct Curves {
  std::vector<double> r, g, b;
};
// Runs the histogram method on f and returns the three 256-bin curves; res and draws receive the
// run result and the drawing calls when they are given.
Curves HistogramOf(const FrameBuffer& f, bool show = false, talvix::RunResult* res = nullptr,
                   std::vector<talvix::DrawCall>* draws = nullptr) {
  MethodRun run("rombek", "histogram");
  run.ctx.setFrame(u"Input frame", f);
  run.ctx.setFlags(u"Show results", {show});
  const auto r = run();
  if (res) *res = r;
  if (draws) *draws = run.ctx.drawList();
  return {run.ctx.numbers(u"Red histogram"), run.ctx.numbers(u"Green histogram"), run.ctx.numbers(u"Blue histogram")};
}

TEST(Histogram, GreyGivesThreeEqualCurves) {
  const FrameBuffer f = Noisy(50, 40, 9);
  std::vector<double> counts(256);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) counts[*f.pixel(x, y)] += 1;
  // top is the largest bin, the divisor the expectation below uses so that the peak becomes 1.
  const double top = *std::max_element(counts.begin(), counts.end());
  talvix::RunResult r;
  const Curves c = HistogramOf(f, false, &r);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(c.r.size(), 256u);
  // A grey frame feeds all three channels from the same byte, so the curves are identical.
  EXPECT_EQ(c.r, c.g);
  EXPECT_EQ(c.r, c.b);
  EXPECT_EQ(*std::max_element(c.r.begin(), c.r.end()), 1);
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(c.r[i], counts[i] / top, 1e-6) << i;
}

TEST(Histogram, ColourDepthsCountEachChannel) {
  for (int bpp : {24, 32}) {
    SCOPED_TRACE(bpp);
    FrameBuffer f = FrameBuffer::make(10, 10, bpp);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        uint8_t* p = f.pixel(x, y);
        // Blue is constant, green splits 50/50 by column, and red splits 20/80 by row.
        p[0] = 5, p[1] = x < 5 ? 60 : 61, p[2] = y < 2 ? 200 : 201;  // B, G, R
      }
    talvix::RunResult r;
    const Curves c = HistogramOf(f, false, &r);
    EXPECT_TRUE(r.ok);
    // The expectations fit dividing every bin by the largest bin of any channel: blue's single bin
    // holds all 100 pixels and becomes 1, green's 50 give 0.5, and red's 20 and 80 give 0.2 and
    // 0.8.
    EXPECT_EQ(c.b[5], 1);
    EXPECT_EQ(c.g[60], 0.5);
    EXPECT_EQ(c.g[61], 0.5);
    EXPECT_NEAR(c.r[200], 0.2, 1e-7);
    EXPECT_NEAR(c.r[201], 0.8, 1e-7);
    EXPECT_EQ(c.r[5], 0);
  }
}

// A region that misses the frame counts nothing: no histogram, as the noise
// figures of the same region give none; one that overlaps it counts its part.
TEST(Histogram, RegionBesideTheFrameSelectsNoPixel) {
  // The left case spans x -40..-20, the turned case sits around y = 80 on a 40-row frame, and the
  // last spans x -7..3 and so overlaps the frame.
  const struct Case {
    TRectangularRegion region;
    bool ok;
  } cases[] = {
      {{-30, 20, 20, 10, 0}, false},  // left of the frame
      {{25, 80, 10, 10, 35}, false},  // above it, turned
      {{-2, 5, 10, 4, 0}, true},      // half inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.cx << "," << c.region.cy);
    for (const char* id : {"histogram", "noise_monitor"}) {
      MethodRun run("rombek", id);
      run.ctx.setFrame(u"Input frame", Noisy(50, 40, 3));
      run.ctx.setRegions(u"Region", {c.region});
      const auto r = run();
      // Both methods must agree on each case.
      EXPECT_EQ(r.ok, c.ok) << id;
      if (!c.ok) {
        EXPECT_EQ(ToUtf8(r.error), "Pixels undefined") << id;
      }
    }
  }
}

TEST(Histogram, DrawsThreeCurvesInTheDrawingRegion) {
  std::vector<talvix::DrawCall> draws;
  // A 16 by 16 frame of 100 with Show results on, so every bin except 100 is empty.
  HistogramOf(FrameBuffer::make(16, 16, 8, 100), true, nullptr, &draws);
  EXPECT_EQ(CallsOf(draws, "DrawRectangle").size(), 1u);
  const auto lines = CallsOf(draws, "DrawLine");
  // 255 segments join the 256 bins of each of the three curves.
  ASSERT_EQ(lines.size(), 3u * 255);
  // Bin 100 is the top: the segment from 99 to 100 rises to the region's top edge.
  EXPECT_NEAR(lines[99].args[3], 16, 1e-9);
}

}  // namespace
