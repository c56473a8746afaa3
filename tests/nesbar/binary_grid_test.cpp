// The binary method compares a grid of the pattern's pixels every "pattern
// sampling step": what the grid does not see must not make a match, and the
// grid must not see past the pattern's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gl_test_util.h"
#include "module_run.h"

namespace {

using talvix::FrameBuffer;

FrameBuffer Cut(const FrameBuffer& picture, int x0, int y0, int w, int h) {
  FrameBuffer f = FrameBuffer::make(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.pixel(x, y)[0] = picture.pixel(x0 + x, y0 + y)[0];
  return f;
}

// The correlation of every pixel of the thresholded (at 128) pattern with
// the picture, pattern pixel (w / 2, h / 2) at (cx, cy), upright.
double WholeCorrelation(const FrameBuffer& picture, const FrameBuffer& pattern, int cx, int cy) {
  double n = 0, sa = 0, sb = 0, sab = 0;
  for (int v = 0; v < pattern.depth(); ++v) {
    for (int u = 0; u < pattern.width(); ++u) {
      const int x = std::clamp(cx + u - pattern.width() / 2, 0, picture.width() - 1);
      const int y = std::clamp(cy + v - pattern.depth() / 2, 0, picture.depth() - 1);
      const double a = pattern.pixel(u, v)[0] >= 128, b = picture.pixel(x, y)[0] >= 128;
      n += 1, sa += a, sb += b, sab += a * b;
    }
  }
  const double spread = (sa - sa * sa / n) * (sb - sb * sb / n);
  return spread > 0 ? std::max((sab - sa * sb / n) / std::sqrt(spread), 0.0) : 0.0;
}

struct Search {
  double begin = 0, end = 0, sampling = 5, requested = 0.8;
  int most = 1;
};

void Find(module_test::MethodRun& run, const FrameBuffer& picture, const FrameBuffer& pattern, const Search& s) {
  run.ctx.setFrame(u"input frame", picture);
  run.ctx.setFrame(u"pattern", pattern);
  run.ctx.setFlags(u"draw outputs into the picture", {false});
  run.ctx.setNumbers(u"begin rotation", {s.begin});
  run.ctx.setNumbers(u"end rotation", {s.end});
  run.ctx.setNumbers(u"rotation step", {5});
  run.ctx.setNumbers(u"pattern sampling step", {s.sampling});
  run.ctx.setNumbers(u"requested correlation", {s.requested});
  run.ctx.setNumbers(u"maximal number of found patterns", {double(s.most)});
  const talvix::RunResult result = run();
  EXPECT_TRUE(result.ok) << talvix::ToUtf8(result.error);
}

// Thin white lines every 35 pixels across a dark frame, as mortar between
// bricks, and beside one of them small white dots between the rows and
// columns of a grid every 5 pixels. A 48 x 48 cut there holds two lines,
// all that its grid at step 5 sees: every place with lines at those columns
// scored 1 on the grid, and the first of them in row order won over the copy.
TEST(BinaryPattern, WhatTheGridDoesNotSeeMakesNoMatch) {
  REQUIRE_GL();
  FrameBuffer picture = FrameBuffer::make(260, 180, 8, 30);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 260; x += 35) picture.pixel(x, y)[0] = 220;
  const int x0 = 95, y0 = 100;  // the cut's columns 10 and 45 lie on lines
  for (int y = y0 + 2; y < y0 + 46; y += 5)
    for (int x = x0 + 2; x < x0 + 46; x += 5) picture.pixel(x, y)[0] = picture.pixel(x + 1, y)[0] = 220;
  const FrameBuffer pattern = Cut(picture, x0, y0, 48, 48);
  struct Case {
    const char* name;
    Search search;
  };
  const Case cases[] = {
      {"upright, the best only", {}},
      {"upright, three at 0.3", {0, 0, 5, 0.3, 3}},
      {"turned search, three at 0.3", {-10, 10, 5, 0.3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module_test::MethodRun run("nesbar", "gpu_pattern_binary");
    Find(run, picture, pattern, c.search);
    const std::vector<TRectangle> found = run.ctx.rectangles(u"found rectangle");
    const std::vector<double> correlation = run.ctx.numbers(u"found correlation");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].cx, x0 + 24);
    EXPECT_EQ(found[0].cy, y0 + 24);
    EXPECT_GT(correlation.at(0), 0.999);
    // Each other place scores what the whole pattern scores there.
    for (size_t i = 1; i < found.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_LT(std::fabs(std::remainder(found[i].angle, 360.0)), 0.5);
      const double whole =
          WholeCorrelation(picture, pattern, static_cast<int>(found[i].cx), static_cast<int>(found[i].cy));
      EXPECT_NEAR(correlation.at(i), whole, 1e-4);
      EXPECT_LT(correlation.at(i), 0.9);
    }
  }
}

// An even pattern's grid (columns 0, 5, .. 40 of a 40 x 40 cut) read its
// column 40 past the edge against the frame beside the copy: a cut across 1
// px stripes scored 0.80 at its own place, and the copy was lost.
TEST(BinaryPattern, AnEvenPatternsCopyScoresOneAtEveryStep) {
  REQUIRE_GL();
  FrameBuffer picture = FrameBuffer::make(200, 150, 8, 60);
  for (int y = 30; y < 120; ++y)
    for (int x = 50; x < 150; ++x) picture.pixel(x, y)[0] = x % 2 ? 200 : 60;
  for (int y = 0; y < 150; ++y)  // a disc the copy holds a part of
    for (int x = 0; x < 200; ++x)
      if ((x - 100) * (x - 100) + (y - 60) * (y - 60) <= 64) picture.pixel(x, y)[0] = 255;
  for (int w : {40, 41}) {
    const FrameBuffer pattern = Cut(picture, 90, 50, w, w);
    for (double sampling : {1.0, 5.0}) {
      for (const Search& s : {Search{0, 0, sampling}, Search{-10, 10, sampling}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << w << ", step " << sampling << ", rotations " << s.begin
                                        << " to " << s.end);
        module_test::MethodRun run("nesbar", "gpu_pattern_binary");
        Find(run, picture, pattern, s);
        const std::vector<TRectangle> found = run.ctx.rectangles(u"found rectangle");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].cx, 90 + w / 2);
        EXPECT_EQ(found[0].cy, 50 + w / 2);
        EXPECT_LT(std::fabs(std::remainder(found[0].angle, 360.0)), 0.01);
        EXPECT_GT(run.ctx.numbers(u"found correlation").at(0), 0.999);
      }
    }
  }
}

}  // namespace
