// A perfectly round shape is found at a high circle quality whatever its
// size: discs and rings from small to nearly the frame's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "forvik_run.h"

namespace {

using forvik_test::Grey;
using forvik_test::MethodRun;
using talvix::FrameBuffer;

constexpr int kSide = 1000;
constexpr double kCx = 500.3, kCy = 499.6;

// A dark annulus between radii ri and ro (ri 0: a disc) on light, 4x4
// supersampled near its edges only.
FrameBuffer Round(double ro, double ri) {
  return Grey(kSide, kSide, [=](int x, int y) {
    const double d0 = std::hypot(x - kCx, y - kCy);
    if (std::fabs(d0 - ro) > 1.5 && std::fabs(d0 - ri) > 1.5) return d0 <= ro && d0 > ri ? 40 : 210;
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx) {
        const double d = std::hypot(x + (sx + 0.5) / 4 - 0.5 - kCx, y + (sy + 0.5) / 4 - 0.5 - kCy);
        hits += d <= ro && d > ri ? 1 : 0;
      }
    return (40 * hits + 210 * (16 - hits)) / 16;
  });
}

// Centre and radius within half a pixel and 0.3 % of the radius.
void ExpectAt(double x, double y, double r, double wantR) {
  const double tol = 0.5 + 0.003 * wantR;
  EXPECT_NEAR(x, kCx, tol);
  EXPECT_NEAR(y, kCy, tol);
  EXPECT_NEAR(r, wantR, tol);
}

TEST(RoundAtAnySize, WholeDiscsByContourAtHighQuality) {
  MethodRun run("circle_detection_by_contour");
  for (double r : {40.0, 100.0, 160.0, 230.0, 300.0, 380.0, 460.0}) {
    SCOPED_TRACE(testing::Message() << "r " << r);
    run.ctx.setFrame(u"Input frame", Round(r, 0));
    run.ctx.setNumbers(u"Scanline number", {40});
    run.ctx.setNumbers(u"Circle quality", {0.9});
    run.ctx.setFlags(u"Arcs [true - all arcs; false - only circles]", {false});
    run.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = run();
    ASSERT_TRUE(result.ok) << talvix::ToUtf8(result.error);
    const auto found = run.ctx.rings(u"Result circles");
    ASSERT_EQ(found.size(), 1u);
    ExpectAt(found[0].cx, found[0].cy, found[0].r1, r);
  }
}

TEST(RoundAtAnySize, WholeRingsByContourAtHighQuality) {
  MethodRun run("ring_detection_by_contour");
  const struct { double ro, ri; } cases[] = {{60, 40}, {150, 90}, {300, 200}, {460, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "radii " << c.ro << ", " << c.ri);
    run.ctx.setFrame(u"Input frame", Round(c.ro, c.ri));
    run.ctx.setNumbers(u"Scanline number", {40});
    run.ctx.setNumbers(u"Circle quality", {0.9});
    run.ctx.setFlags(u"Ring sectors [true - all sectors; false - only full rings]", {false});
    run.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = run();
    ASSERT_TRUE(result.ok) << talvix::ToUtf8(result.error);
    const auto found = run.ctx.rings(u"Result rings");
    ASSERT_EQ(found.size(), 1u);
    ExpectAt(found[0].cx, found[0].cy, found[0].r1, c.ro);
    EXPECT_NEAR(found[0].r2, c.ri, 0.5 + 0.003 * c.ri);
  }
}

// The threshold method's limit and quality are relative to the radius: a
// large disc scores as a small one. Its rays stop on the first pixel past
// the edge, half a pixel out.
TEST(RoundAtAnySize, DiscsByThresholdAtHighQuality) {
  MethodRun run("circle_detection_by_threshold");
  for (double r : {100.0, 160.0, 300.0, 460.0}) {
    SCOPED_TRACE(testing::Message() << "r " << r);
    run.ctx.setFrame(u"Input frame", Round(r, 0));
    run.ctx.setNumbers(u"Number of horizontal scanlines", {10});
    run.ctx.setNumbers(u"Number of vertical scanlines", {10});
    run.ctx.setNumbers(u"Threshold level", {0.5});
    run.ctx.setNumbers(u"Circle quality", {0.9});
    run.ctx.setFlags(u"Color flag", {false});
    run.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = run();
    ASSERT_TRUE(result.ok) << talvix::ToUtf8(result.error);
    const auto found = run.ctx.rings(u"Circles");
    const auto quality = run.ctx.numbers(u"Circle quality");
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(quality.size(), 1u);
    ExpectAt(found[0].cx, found[0].cy, found[0].r1 - 0.5, r);
    EXPECT_GT(quality[0], 0.95);
  }
}

}  // namespace
