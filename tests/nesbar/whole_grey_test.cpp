// The grey method's reported correlation is the whole pattern's: a copy
// that differs only between the sample points matches them all, and must
// still not pass the requested correlation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl_test_util.h"
#include "image_io.h"
#include "module_run.h"
#include "sampling.h"

namespace {

using talvix::FrameBuffer;

constexpr int kSide = 64;          // pattern side
constexpr int kCx = 80, kCy = 64;  // where the pattern's pixel (32, 32) lands
constexpr double kRequested = 0.7;

double Texture(int u, int v) {
  return 128 + 60 * std::sin(u * 0.21 + 0.7 * std::cos(v * 0.13)) * std::cos(v * 0.17 - u * 0.05);
}

FrameBuffer PatternFrame() {
  FrameBuffer f = FrameBuffer::make(kSide, kSide, 8);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) f.pixel(x, y)[0] = static_cast<uint8_t>(std::lround(Texture(x, y)));
  return f;
}

// The pixels both phases sample, as the method draws them.
std::vector<bool> Sampled(const FrameBuffer& pattern) {
  const nesbar::PatternPixels p{kSide, kSide, 8, pattern.pixel(0, 0)};
  const nesbar::PatternStats stats = nesbar::ComputePatternStats(p);
  std::vector<bool> used(kSide * kSide, false);
  for (const auto& [target, most] : {std::pair{256, 300}, std::pair{512, 600}}) {
    const nesbar::SamplePoints s = nesbar::SelectPatternSamplePoints(p, stats, target, most);
    for (int i = 0; i < s.count; ++i)
      used[static_cast<int>(s.xyz[3 * i + 1]) * kSide + static_cast<int>(s.xyz[3 * i])] = true;
  }
  return used;
}

// A picture holding the pattern upright with, in its columns from
// `changedFrom` on, every pixel that no sample point reads turned over.
FrameBuffer Picture(const FrameBuffer& pattern, const std::vector<bool>& sampled, int changedFrom) {
  FrameBuffer f = FrameBuffer::make(160, 128, 8);
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x) f.pixel(x, y)[0] = static_cast<uint8_t>(128 + 10 * std::sin(x * 0.3 + y * 0.2));
  for (int v = 0; v < kSide; ++v) {
    for (int u = 0; u < kSide; ++u) {
      uint8_t g = pattern.pixel(u, v)[0];
      if (u >= changedFrom && !sampled[v * kSide + u]) g = static_cast<uint8_t>(255 - g);
      f.pixel(kCx - kSide / 2 + u, kCy - kSide / 2 + v)[0] = g;
    }
  }
  return f;
}

// The whole pattern's correlation with the picture, upright at (x, y).
double Correlation(const FrameBuffer& picture, const FrameBuffer& pattern, int x, int y) {
  double sf = 0, sp = 0, sff = 0, spp = 0, sfp = 0;
  const double n = kSide * kSide;
  for (int v = 0; v < kSide; ++v) {
    for (int u = 0; u < kSide; ++u) {
      const double f = picture.pixel(x - kSide / 2 + u, y - kSide / 2 + v)[0], q = pattern.pixel(u, v)[0];
      sf += f, sp += q, sff += f * f, spp += q * q, sfp += f * q;
    }
  }
  return (sfp - sf * sp / n) / std::sqrt((sff - sf * sf / n) * (spp - sp * sp / n));
}

TEST(GreyPattern, ACopyDifferingBetweenTheSamplePointsIsJudgedWhole) {
  REQUIRE_GL();
  const FrameBuffer pattern = PatternFrame();
  const std::vector<bool> sampled = Sampled(pattern);
  struct Case {
    const char* name;
    int changedFrom;
    bool found;
  };
  // Each picture's whole correlation at the copy is checked first: the
  // changed copy lies just below the requested correlation.
  const Case cases[] = {{"an unchanged copy", kSide, true}, {"a copy changed between the points", 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameBuffer picture = Picture(pattern, sampled, c.changedFrom);
    const double whole = Correlation(picture, pattern, kCx, kCy);
    ASSERT_EQ(whole >= kRequested, c.found) << whole;
    ASSERT_GT(whole, kRequested - 0.15);
    module_test::MethodRun run("nesbar", "gpu_pattern");
    run.ctx.setFrame(u"input frame", picture);
    run.ctx.setFrame(u"pattern", pattern);
    run.ctx.setNumbers(u"maximal number of found patterns", {5.0});
    run.ctx.setNumbers(u"requested correlation", {kRequested});
    ASSERT_TRUE(run().ok);
    const auto found = run.ctx.rectangles(u"found rectangle");
    const auto scores = run.ctx.numbers(u"found correlation");
    ASSERT_EQ(found.size(), c.found ? 1u : 0u);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].cx, kCx, 1.0);
      EXPECT_NEAR(found[i].cy, kCy, 1.0);
      // The figure reported is the pattern's own.
      const double at = Correlation(picture, pattern, static_cast<int>(found[i].cx), static_cast<int>(found[i].cy));
      EXPECT_NEAR(scores[i], at, 1e-3);
    }
  }
}

// Transparent pixels of a 32-bit pattern are no part of the whole pattern:
// a copy whose part under them is turned over is the pattern's exact copy.
TEST(GreyPattern, TransparentPixelsAreLeftOutOfTheWholeCorrelation) {
  REQUIRE_GL();
  const FrameBuffer grey = PatternFrame();
  constexpr int kClearFrom = 40;
  FrameBuffer pattern = FrameBuffer::make(kSide, kSide, 32);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t* px = pattern.pixel(x, y);
      px[0] = px[1] = px[2] = grey.pixel(x, y)[0];
      px[3] = x < kClearFrom ? 255 : 0;
    }
  }
  const FrameBuffer picture = Picture(grey, std::vector<bool>(kSide * kSide, false), kClearFrom);
  ASSERT_LT(Correlation(picture, grey, kCx, kCy), 0.5);
  module_test::MethodRun run("nesbar", "gpu_pattern");
  run.ctx.setFrame(u"input frame", picture);
  run.ctx.setFrame(u"pattern", pattern);
  run.ctx.setNumbers(u"requested correlation", {kRequested});
  ASSERT_TRUE(run().ok);
  const auto found = run.ctx.rectangles(u"found rectangle");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].cx, kCx, 1.0);
  EXPECT_NEAR(found[0].cy, kCy, 1.0);
  EXPECT_GT(run.ctx.numbers(u"found correlation")[0], 0.999);
}

}  // namespace
