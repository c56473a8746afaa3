// Inner and outer calipers on drawn bars and channels, against crossings the
// test finds on the same scan lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "forvik_run.h"

namespace {

using forvik_test::Calls;
using forvik_test::ExpectSameLine;
using forvik_test::MethodRun;
using talvix::FrameBuffer;

// Frames are 200 wide and 160 deep; with no region the scan lines cover this whole frame.
constexpr int kW = 200, kD = 160;

// Dark band [a(y), b(y)) on a light ground, or the inverse.
FrameBuffer Band(const std::function<int(int)>& a, const std::function<int(int)>& b, bool darkBand) {
  // Band pixels and ground take only the values 30 and 220, so the 128 cut used by the oracle
  // never meets a pixel on it.
  return forvik_test::Grey(kW, kD, [&](int x, int y) {
    const bool in = x >= a(y) && x < b(y);
    // With darkBand the band is 30 on 220 ground; without it the band is 220 on 30 ground.
    return in == darkBand ? 30 : 220;
  });
}

// Widths stay 0 and lines stay all-zero unless at least one scan line gave two distinct crossings.
struct Expected {
  double maxWidth = 0, minWidth = 0;
  TLine maxLine{}, minLine{};
  bool measured = false;
};

// The same lines the method scans, searched pixel by pixel here: the outer
// caliper from each end inwards, the inner from the middle outwards.
Expected Oracle(const FrameBuffer& f, const TRectangularRegion* region, int lines, bool inner) {
  const auto value = [&](int x, int y) { return static_cast<int>(f.pixel(x, y)[0]); };
  Expected e;
  // Starts far above any width so the first measured line always sets the narrowest.
  double widest = 0, narrowest = 1e30;
  int x0, y0, x1, y1;
  // Only the middle line is fetched here, to read its ends and middle for the polarity; its return
  // value is not checked.
  GetScanRectangularRegionLine(f.frame(), region, lines, lines / 2, 0, &x0, &y0, &x1, &y1);
  // Inner: the sample is the channel's middle, and a dark channel means bright walls. Outer: the
  // sample is the line's left end, which lies on the ground, so dark ground means a bright object.
  const bool bright = inner ? value((x0 + x1) / 2, y0) < 128 : value(x0, y0) < 128;
  const auto object = [&](int x, int y) { return bright ? value(x, y) > 128 : value(x, y) < 128; };
  for (int i = 0; i < lines; ++i) {
    if (!GetScanRectangularRegionLine(f.frame(), region, lines, i, 0, &x0, &y0, &x1, &y1)) continue;
    // The scan angle is 0, so each line is one row and y0 serves for the whole line.
    const int y = y0;
    std::optional<int> p1, p2;
    if (inner) {
      const int mid = static_cast<int>((x0 + x1) * 0.5);
      // When no wall lies right of the middle, the crossing falls back to the line's right end.
      p1 = x1;
      for (int x = mid; x <= x1; ++x)
        if (object(x, y)) {
          p1 = x;
          break;
        }
      // Likewise the left crossing falls back to the line's left end.
      p2 = x0;
      for (int x = mid; x >= x0; --x)
        if (object(x, y)) {
          p2 = x;
          break;
        }
    } else {
      // Outer crossings are the first object pixel from the left and the last from the right; a
      // straight dark bar over [80, 130) gives 80 and 129, a width of 49.
      for (int x = x0; x <= x1 && !p1; ++x)
        if (object(x, y)) p1 = x;
      for (int x = x1; x >= x0 && !p2; --x)
        if (object(x, y)) p2 = x;
    }
    if (!p1 || !p2) continue;
    const double d = std::abs(*p1 - *p2);
    // Lines where both crossings land on one pixel measure nothing.
    if (d <= 0) continue;
    const TLine line{double(*p2), double(y), double(*p1), double(y)};
    // Strict comparisons keep the earliest line among equal widths, for both the widest and the
    // narrowest.
    if (d > widest) widest = d, e.maxLine = line;
    if (d < narrowest) narrowest = d, e.minLine = line;
    e.measured = true;
  }
  if (e.measured) e.maxWidth = widest, e.minWidth = narrowest;
  return e;
}

TEST(Caliper, WidthsMatchTheCrossingsOnEachScanLine) {
  // Outer widths on the stepped bar are 140-60-1 = 79 above row 70, 140-75-1 = 64 on rows 70 to
  // 99, and 118-75-1 = 42 from row 100.
  const auto stepLeft = [](int y) { return y < 70 ? 60 : 75; };
  const auto stepRight = [](int y) { return y < 100 ? 140 : 118; };
  const auto straightLeft = [](int) { return 80; };
  const auto straightRight = [](int) { return 130; };
  // Centred at (100, 85), 180 by 100, the region spans x 10 to 190 and y 35 to 135, so its lines
  // meet both steps.
  const TRectangularRegion region{100, 85, 180, 100, 0};
  struct Case {
    const char* name;
    const char* method;
    bool darkBand;
    bool stepped;
    const TRectangularRegion* region;
    std::optional<double> lines;
  } cases[] = {
      {"outer, dark bar", "outer_caliper", true, true, nullptr, std::nullopt},
      {"outer, light bar", "outer_caliper", false, true, nullptr, std::nullopt},
      {"outer, region, 7 lines", "outer_caliper", true, true, &region, 7},
      {"outer, region, default lines", "outer_caliper", false, true, &region, std::nullopt},
      {"inner, dark channel", "inner_caliper", true, true, nullptr, std::nullopt},
      {"inner, light channel", "inner_caliper", false, true, nullptr, 0.5},
      {"inner, region", "inner_caliper", true, true, &region, 9},
      {"outer, straight bar", "outer_caliper", true, false, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool inner = std::string(c.method) == "inner_caliper";
    // Outer: the band is the bar; inner: the band is the channel between walls.
    const FrameBuffer f =
        c.stepped ? Band(stepLeft, stepRight, c.darkBand) : Band(straightLeft, straightRight, c.darkBand);
    MethodRun run(c.method);
    run.ctx.setFrame(u"Input frame", f);
    if (c.region) run.ctx.setRegions(u"Examination region", {*c.region});
    if (c.lines) run.ctx.setNumbers(u"Horizontal scanline number", {*c.lines});
    const int height = c.region ? static_cast<int>(c.region->height) : kD;
    // A count below one falls back to an eighth of the height: 0.5 lines on the full frame gives
    // 160/8 = 20, and the region's default gives 100/8 = 12.
    const int lines = c.lines && static_cast<int>(*c.lines) >= 1 ? static_cast<int>(*c.lines) : height / 8;
    const Expected e = Oracle(f, c.region, lines, inner);
    ASSERT_TRUE(e.measured);
    const talvix::RunResult r = run();
    ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
    // Widths are compared exactly, so the method must find the same pixels as the oracle.
    EXPECT_EQ(run.ctx.numbers(u"Caliper maximum length"), std::vector<double>{e.maxWidth});
    EXPECT_EQ(run.ctx.numbers(u"Caliper minimum length"), std::vector<double>{e.minWidth});
    ExpectSameLine(run.ctx.lines(u"Result maximum caliper").at(0), e.maxLine);
    ExpectSameLine(run.ctx.lines(u"Result minimum caliper").at(0), e.minLine);
    // Equal widths draw a single dimension; otherwise one is drawn for the maximum and one for the
    // minimum.
    EXPECT_EQ(Calls(run.ctx, "DrawDimension").size(), e.maxWidth == e.minWidth ? 1u : 2u);
  }
}

TEST(Caliper, StraightBarWidthIsTheBarWidth) {
  MethodRun run("outer_caliper");
  run.ctx.setFrame(u"Input frame", Band([](int) { return 80; }, [](int) { return 130; }, true));
  ASSERT_TRUE(run().ok);
  // 130 - 80 - 1: the distance from the bar's first dark pixel to its last.
  EXPECT_EQ(run.ctx.numbers(u"Caliper maximum length"), std::vector<double>{49});
  EXPECT_EQ(run.ctx.numbers(u"Caliper minimum length"), std::vector<double>{49});
}

TEST(Caliper, Failures) {
  {
    MethodRun run("outer_caliper");
    const talvix::RunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"error: Cannot get source frame");
  }
  {  // The left end lies on the object, the right end on the ground.
    MethodRun run("outer_caliper");
    run.ctx.setFrame(u"Input frame", Band([](int) { return 0; }, [](int) { return 90; }, true));
    const talvix::RunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              u"Error in defined threshold or rectangle - point at the beginning or at the end is below threshold "
              u"and the other is above threshold");
    EXPECT_EQ(run.ctx.maxIndex(u"Caliper maximum length"), -1) << "no output";
  }
  {  // Both ends and every pixel on the ground: nothing to close on.
    MethodRun run("outer_caliper");
    run.ctx.setFrame(u"Input frame", FrameBuffer::make(kW, kD, 8, 200));
    // A region of 5 rows still scans one line.
    run.ctx.setRegions(u"Examination region", {{100, 80, 150, 5, 0}});
    const talvix::RunResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"error: No boundary points detected");
    // Even on failure, zero widths are written out.
    EXPECT_EQ(run.ctx.numbers(u"Caliper maximum length"), std::vector<double>{0});
    EXPECT_EQ(run.ctx.numbers(u"Caliper minimum length"), std::vector<double>{0});
    for (const char16_t* out : {u"Result maximum caliper", u"Result minimum caliper"}) {
      const TLine l = run.ctx.lines(out).at(0);
      // Each coordinate comes out zero, so their sum is zero.
      EXPECT_EQ(l.x0 + l.y0 + l.x1 + l.y1, 0);
    }
  }
}

TEST(Caliper, LabelsOnlyFromDrawingLevelTwo) {
  for (int level : {1, 2}) {
    talvix::Inspection inspection;
    inspection.setDrawingLevel(level);
    MethodRun run("outer_caliper", &inspection);
    run.ctx.setFrame(u"Input frame", Band([](int) { return 80; }, [](int) { return 130; }, true));
    ASSERT_TRUE(run().ok);
    const auto dims = Calls(run.ctx, "DrawDimension");
    ASSERT_EQ(dims.size(), 1u);
    // Level 2 passes 128 as the fifth argument and the width as text to two decimals; level 1
    // passes -1 and no text.
    EXPECT_EQ(dims[0].args[4], level >= 2 ? 128 : -1);
    EXPECT_EQ(dims[0].text, level >= 2 ? u"49.00" : u"");
  }
}

}  // namespace
