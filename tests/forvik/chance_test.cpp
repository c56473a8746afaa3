// Shapes are reported only where the frame's noise could not give their
// support: nothing on noise or a fine checkerboard, no whole circle from a
// thin bent stroke, and the drawn shapes still found.
#include "contour/chance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "forvik_run.h"

namespace {

using forvik_test::Grey;
using forvik_test::MethodRun;
using talvix::FrameBuffer;

// A method at the defaults a host lists (quality 0.5, gradient 0.2, the
// threshold level 0.5), only whole circles asked for.
talvix::RunResult RunAtListedDefaults(const std::string& method, const FrameBuffer& f, size_t* found) {
  MethodRun run(method);
  run.ctx.setFrame(u"Input frame", f);
  run.ctx.setFlags(u"Show results", {false});
  std::u16string output = u"Result lines";
  if (method == "line_detection_by_threshold") {
    run.ctx.setNumbers(u"Threshold level", {0.5});
    run.ctx.setNumbers(u"Line quality", {0.5});
  } else {
    run.ctx.setNumbers(u"Gradient threshold", {0.2});
    if (method == "line_detection_by_contour") {
      run.ctx.setNumbers(u"Line quality", {0.5});
    } else {
      run.ctx.setNumbers(u"Circle quality", {0.5});
      const bool ring = method == "ring_detection_by_contour";
      run.ctx.setFlags(ring ? u"Ring sectors [true - all sectors; false - only full rings]"
                            : u"Arcs [true - all arcs; false - only circles]",
                       {false});
      output = ring ? u"Result rings" : u"Result circles";
    }
  }
  const talvix::RunResult r = run();
  *found = output == u"Result lines" ? run.ctx.lines(output).size() : run.ctx.rings(output).size();
  return r;
}

const char* const kMethods[] = {"circle_detection_by_contour", "ring_detection_by_contour", "line_detection_by_contour",
                                "line_detection_by_threshold"};

TEST(Chance, NothingFoundOnNoiseOrACheckerboard) {
  std::mt19937 random(3);
  const FrameBuffer noise = Grey(400, 300, [&](int, int) { return static_cast<int>(random() & 255); });
  const FrameBuffer checker = Grey(400, 300, [](int x, int y) { return (x / 3 + y / 3) % 2 * 255; });
  for (const FrameBuffer* f : {&noise, &checker}) {
    for (const char* method : kMethods) {
      SCOPED_TRACE(testing::Message() << method << (f == &noise ? " on noise" : " on a checkerboard"));
      size_t found = 0;
      const talvix::RunResult r = RunAtListedDefaults(method, *f, &found);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(found, 0u);
    }
  }
}

// A 3 px dark stroke of radius 120 from angle 0 round to `degrees`, on a
// light ground, anti-aliased by 4 x 4 samples.
FrameBuffer Stroke(double degrees) {
  return Grey(400, 400, [&](int x, int y) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx) {
        const double px = x + (sx + 0.5) / 4 - 0.5 - 200, py = y + (sy + 0.5) / 4 - 0.5 - 200;
        double a = std::atan2(py, px);
        if (a < 0) a += 2 * std::numbers::pi;
        hits += std::fabs(std::hypot(px, py) - 120) <= 1.5 && a <= degrees * std::numbers::pi / 180 ? 1 : 0;
      }
    return (40 * hits + 210 * (16 - hits)) / 16;
  });
}

TEST(Chance, OpenStrokeIsNoWholeCircleAClosedOneIs) {
  for (const double degrees : {90.0, 180.0, 270.0, 360.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    size_t found = 0;
    const talvix::RunResult r = RunAtListedDefaults("circle_detection_by_contour", Stroke(degrees), &found);
    EXPECT_EQ(r.ok, degrees == 360.0);
    EXPECT_EQ(found, degrees == 360.0 ? 1u : 0u);
  }
}

TEST(Chance, DrawnShapesStillFound) {
  // A disc of radius 8 in a 1000 x 1000 frame: the fewest samples and the
  // most tests of the sizes the circle search takes.
  size_t found = 0;
  EXPECT_TRUE(RunAtListedDefaults("circle_detection_by_contour",
                                  forvik_test::Disc(1000, 1000, 500.3, 400.6, 8, 40, 210), &found)
                  .ok);
  EXPECT_EQ(found, 1u);
  // A light 30 x 26 px box: four short sides.
  const FrameBuffer box =
      Grey(200, 150, [](int x, int y) { return x >= 80 && x < 110 && y >= 60 && y < 86 ? 220 : 40; });
  EXPECT_TRUE(RunAtListedDefaults("line_detection_by_contour", box, &found).ok);
  EXPECT_EQ(found, 4u);
}

TEST(Chance, BinomialTail) {
  EXPECT_EQ(forvik::LogBinomialTail(20, 0, 0.125), 0);
  EXPECT_EQ(forvik::LogBinomialTail(20, 2, 0.125), 0);  // below the mean: no evidence
  EXPECT_NEAR(forvik::LogBinomialTail(10, 10, 0.125), 10 * std::log10(0.125), 1e-9);
  // P(X >= 9), n = 10, p = 1/4: 10 p^9 (1 - p) + p^10.
  EXPECT_NEAR(forvik::LogBinomialTail(10, 9, 0.25), std::log10(10 * std::pow(0.25, 9) * 0.75 + std::pow(0.25, 10)),
              1e-9);
  EXPECT_TRUE(std::isinf(forvik::LogBinomialTail(5, 6, 0.25)));
}

// Every run round the circle, tried one by one.
double BruteBestArcLogTail(const std::vector<int>& votes, double p) {
  const int n = static_cast<int>(votes.size());
  double best = 0;
  for (int start = 0; start < n; ++start) {
    int k = 0;
    for (int len = 1; len <= n; ++len) {
      k += votes[static_cast<size_t>((start + len - 1) % n)];
      best = std::min(best, forvik::LogBinomialTail(len, k, p));
    }
  }
  return best;
}

TEST(Chance, BestArcMatchesEveryRun) {
  // Chances of +1 and -1 per sample over a stretch of the circle, noise
  // elsewhere: noise, a real arc, a whole edge, a flat stretch, an arc of
  // the other polarity, and a checkerboard's edges (+1 and -1 in turn).
  const struct {
    const char* what;
    double plus, minus;
    bool alternate;
  } kinds[] = {{"noise", 0.125, 0.125, false}, {"arc", 0.6, 0.05, false},     {"edge", 1.0, 0.0, false},
               {"flat", 0.0, 0.0, false},      {"against", 0.05, 0.6, false}, {"alternating", 0, 0, true}};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (const auto& kind : kinds) {
    for (const int n : {1, 2, 7, 64, 301}) {
      for (int trial = 0; trial < 4; ++trial) {
        std::vector<int> votes(static_cast<size_t>(n));
        const int from = static_cast<int>(u(random) * n), to = from + static_cast<int>(u(random) * n);
        for (int i = 0; i < n; ++i) {
          const bool inside = (i >= from && i < to) || i + n < to;
          const double plus = inside ? kind.plus : 0.125, minus = inside ? kind.minus : 0.125;
          const double r = u(random);
          votes[static_cast<size_t>(i)] = inside && kind.alternate ? 1 - 2 * (i % 2)
                                          : r < plus               ? 1
                                          : r < plus + minus       ? -1
                                                                   : 0;
        }
        for (const double p : {0.125, 0.25}) {
          SCOPED_TRACE(testing::Message() << kind.what << " n " << n << " trial " << trial << " p " << p);
          EXPECT_DOUBLE_EQ(forvik::BestArcLogTail(votes, p), BruteBestArcLogTail(votes, p));
        }
      }
    }
  }
}

}  // namespace
