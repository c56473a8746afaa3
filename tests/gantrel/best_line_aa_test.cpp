// The voted edge on anti-aliased straight edges: every pixel holds the part
// of its square on the bright side, so the edge lies between pixel centres.
// The line and its points lie on it whatever the expected angle, and a large
// frame finds what a small one does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gantrel_run.h"

namespace {

using gantrel_test::MethodRun;
using gantrel_test::Utf8;

constexpr double kPi = 3.14159265358979323846;

// Bright (255) where (p - centre)·n > offset, n = (-sin a, cos a) for the
// edge direction a (degrees); pixel (x, y) covers x ± 0.5, y ± 0.5.
struct Edge {
  double angle, offset;
  double Distance(double x, double y, int w, int d) const {
    const double t = angle * kPi / 180;
    return -(x - w / 2.0) * std::sin(t) + (y - d / 2.0) * std::cos(t) - offset;
  }
};

talvix::FrameBuffer Draw(const Edge& e, int w, int d) {
  constexpr int kSub = 16;
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, d, 8);
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < w; ++x) {
      const double at = e.Distance(x, y, w, d);
      if (std::fabs(at) > 0.75) {
        *f.pixel(x, y) = at > 0 ? 255 : 0;
        continue;
      }
      int bright = 0;
      for (int i = 0; i < kSub; ++i)
        for (int j = 0; j < kSub; ++j)
          bright += e.Distance(x - 0.5 + (i + 0.5) / kSub, y - 0.5 + (j + 0.5) / kSub, w, d) > 0 ? 1 : 0;
      *f.pixel(x, y) = static_cast<uint8_t>(std::lround(255.0 * bright / (kSub * kSub)));
    }
  return f;
}

struct Case {
  int width, depth;
  Edge edge;
};

// Steep edges at 320 x 240 (the first dark pixel lay about a pixel beside
// the edge), and at 4000 x 3000 edges between the voted angles, whose votes
// split into bins of one or two (refused, or the line turned past the edge).
const Case kCases[] = {
    {320, 240, {50, 3.3}},         {320, 240, {75, -7.8}},        {320, 240, {88, 1.6}},
    {320, 240, {110, -2.4}},       {4000, 3000, {50.86, 269.19}}, {4000, 3000, {69.3, -46}},
    {4000, 3000, {71.27, 173.06}}, {4000, 3000, {91.3, 270.28}},
};

void Check(const Case& c, const talvix::FrameBuffer& frame, double expected) {
  MethodRun run("best_line_edge_detection_by_contour");
  run.ctx.setFrame(u"Input frame", frame);
  run.ctx.setNumbers(u"Expected angle of edge", {expected});
  const talvix::RunResult r = run();
  ASSERT_TRUE(r.ok) << Utf8(r.error);
  const TLine line = run.ctx.lines(u"Detected edge")[0];
  EXPECT_NEAR(c.edge.Distance(line.x0, line.y0, c.width, c.depth), 0, 0.2);
  EXPECT_NEAR(c.edge.Distance(line.x1, line.y1, c.width, c.depth), 0, 0.2);
  const auto points = run.ctx.points(u"Detected points");
  const auto distances = run.ctx.numbers(u"Distance of points from edge");
  ASSERT_EQ(points.size(), 16u);
  ASSERT_EQ(distances.size(), 16u);
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(c.edge.Distance(points[k].x, points[k].y, c.width, c.depth), 0, 0.2) << k;
    EXPECT_LT(distances[k], 0.3) << k;
  }
}

TEST(BestLineAntiAliased, LineAndPointsOnTheEdge) {
  for (const Case& c : kCases) {
    const talvix::FrameBuffer frame = Draw(c.edge, c.width, c.depth);
    for (double expected : {0.0, 90.0}) {
      SCOPED_TRACE(std::to_string(c.width) + " px, edge at " + std::to_string(c.edge.angle) + ", expected " +
                   std::to_string(expected));
      Check(c, frame, expected);
    }
  }
}

// Two parallel edges 10 px apart (a step down to mid grey, then to black),
// with every transition taken: at 1600 px the voted column spreads each edge
// over several bins, and the line lies on one of the two edges, not across
// or between them.
TEST(BestLineAntiAliased, ParallelEdgesGiveOneOfThem) {
  constexpr int kW = 1600, kD = 1200;
  const Edge first{80.37, 0}, second{80.37, -10};
  const talvix::FrameBuffer a = Draw(first, kW, kD), b = Draw(second, kW, kD);
  talvix::FrameBuffer steps = talvix::FrameBuffer::make(kW, kD, 8);
  for (int y = 0; y < kD; ++y)
    for (int x = 0; x < kW; ++x) *steps.pixel(x, y) = static_cast<uint8_t>((*a.pixel(x, y) + *b.pixel(x, y)) / 2);
  MethodRun run("best_line_edge_detection_by_contour");
  run.ctx.setFrame(u"Input frame", steps);
  run.ctx.setNumbers(u"Method", {1});
  const talvix::RunResult r = run();
  ASSERT_TRUE(r.ok) << Utf8(r.error);
  const TLine line = run.ctx.lines(u"Detected edge")[0];
  const double d0 = first.Distance(line.x0, line.y0, kW, kD), d1 = first.Distance(line.x1, line.y1, kW, kD);
  const double on = std::fabs(d0) < 0.3 ? 0.0 : -10.0;
  EXPECT_NEAR(d0, on, 0.3);
  EXPECT_NEAR(d1, on, 0.3);
}

}  // namespace
