// Threshold scans whose region reaches past the frame, and runs that follow
// other runs in one instance: the frame's edge is no edge of an object, and a
// run answers from its own inputs alone.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "forvik_run.h"

namespace {

using forvik_test::Grey;
using forvik_test::MethodRun;
using talvix::FrameBuffer;

constexpr int kW = 160, kD = 140;

// Two objects on a ground: one whose left edge lies at x = 14 (rows 20 to
// 69), one cut by the frame's left side (rows 100 to 129, x < 40), with
// ground at x = 0 on the rows between and around them.
FrameBuffer TwoObjects(bool lightObjects) {
  const int object = lightObjects ? 210 : 40, ground = lightObjects ? 40 : 210;
  return Grey(kW, kD, [=](int x, int y) {
    const bool in = (y >= 20 && y < 70 && x >= 14 + (y - 20) / 10 && x < 90) || (y >= 100 && y < 130 && x < 40);
    return in ? object : ground;
  });
}

struct Lines {
  talvix::RunResult result;
  std::vector<TLine> lines;
};

Lines DetectLines(const FrameBuffer& f, const TRectangularRegion& region, int scanLines, int threads) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  MethodRun run("line_detection_by_threshold");
  run.ctx.setFrame(u"Input frame", f);
  run.ctx.setRegions(u"Examination region", {region});
  run.ctx.setNumbers(u"Number of horizontal scanlines", {static_cast<double>(scanLines)});
  Lines out;
  out.result = run();
  out.lines = run.ctx.lines(u"Result lines");
  omp_set_num_threads(before);
  return out;
}

// Regions reaching 1 to 10 px past the frame on the left, the right or
// above answer as the region cut to the frame: one scan line per row, so
// both scan the same rows. No segment runs along an edge of the frame.
TEST(ScanPastTheFrame, LineByThresholdAnswersAsTheRegionCutToTheFrame) {
  // Without a side past the frame the region spans x 0..119, rows 10..139.
  const double left = 0, right = 120, bottom = 10, top = kD;
  struct Case {
    const char* what;
    double pastLeft, pastRight, pastTop;
  } cases[] = {{"1 px past the left side", 1, 0, 0},
               {"10 px past the left side", 10, 0, 0},
               {"past left and right", 6, 50, 0},
               {"past left and above", 3, 0, 7},
               {"past the right side", 0, 45, 0}};
  for (const bool lightObjects : {true, false}) {
    const FrameBuffer f = TwoObjects(lightObjects);
    for (const int threads : {1, 8}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (lightObjects ? ", light" : ", dark") << " objects, " << threads
                                        << " threads");
        const double l = left - c.pastLeft, r = (c.pastRight > 0 ? kW + c.pastRight : right), t = top + c.pastTop;
        const double cutRight = std::min<double>(r, kW);
        const TRectangularRegion cut{(left + cutRight) / 2, (bottom + top) / 2, cutRight - left, top - bottom, 0};
        const Lines want = DetectLines(f, cut, static_cast<int>(top - bottom), threads);
        ASSERT_TRUE(want.result.ok) << talvix::ToUtf8(want.result.error);
        const TRectangularRegion past{(l + r) / 2, (bottom + t) / 2, r - l, t - bottom, 0};
        const Lines got = DetectLines(f, past, static_cast<int>(t - bottom), threads);
        ASSERT_TRUE(got.result.ok) << talvix::ToUtf8(got.result.error);
        for (const TLine& s : got.lines) {
          EXPECT_FALSE(s.x0 == 0 && s.x1 == 0) << "along the frame's left edge";
          EXPECT_FALSE(s.x0 == kW - 1 && s.x1 == kW - 1) << "along the frame's right edge";
          EXPECT_FALSE(s.y0 == kD - 1 && s.y1 == kD - 1) << "along the frame's top edge";
        }
        ASSERT_EQ(got.lines.size(), want.lines.size());
        for (size_t k = 0; k < want.lines.size(); ++k) forvik_test::ExpectSameLine(got.lines[k], want.lines[k]);
      }
    }
  }
}

// A disc field for the second run: dark discs and a bar on a light ground.
FrameBuffer Discs() {
  return Grey(kW, kD, [](int x, int y) {
    if (x >= 8 && x < 14 && y >= 5 && y < 135) return 35;
    for (const auto& c : {std::pair{40.0, 30.0}, std::pair{110.0, 60.0}, std::pair{70.0, 105.0}})
      if (std::hypot(x - c.first, y - c.second) <= 22) return 35;
    return 215;
  });
}

struct Answer {
  bool ok = false;
  std::string error;
  std::vector<double> numbers;
  std::vector<TLine> lines;
};

// A method's run with a region; the outputs that the method has.
Answer RunOnce(MethodRun& run, const FrameBuffer& f, const TRectangularRegion& region) {
  run.ctx.setFrame(u"Input frame", f);
  run.ctx.setRegions(u"Examination region", {region});
  const talvix::RunResult r = run();
  Answer a{r.ok, talvix::ToUtf8(r.error), {}, {}};
  for (const char16_t* n : {u"Caliper maximum length", u"Caliper minimum length", u"Number of results"}) {
    if (run.ctx.typeOf(n) == 0) continue;
    const std::vector<double> v = run.ctx.numbers(n);
    a.numbers.insert(a.numbers.end(), v.begin(), v.end());
  }
  for (const char16_t* n : {u"Result maximum caliper", u"Result minimum caliper", u"Result lines"}) {
    if (run.ctx.typeOf(n) == 0) continue;
    const std::vector<TLine> v = run.ctx.lines(n);
    a.lines.insert(a.lines.end(), v.begin(), v.end());
  }
  return a;
}

// Each method run first on one picture and then on another in the same
// instance answers the second as a new instance does. The second regions
// leave the middle scan line, or every line's start, off the frame, where a
// carried direction would show.
TEST(RunsInOneInstance, SecondRunAnswersAsAFreshInstance) {
  // Light objects on a dark ground first: the runs on it seek light objects.
  const FrameBuffer scene = TwoObjects(true), discs = Discs();
  const TRectangularRegion whole{kW / 2.0, kD / 2.0, kW, kD, 0};
  struct Case {
    const char* method;
    TRectangularRegion second;
  } cases[] = {
      {"inner_caliper", {80, -20, 150, 140, 0}},               // middle row below the frame
      {"outer_caliper", {80, kD + 25, 156, 160, 0}},           // middle row above the frame
      {"line_detection_by_threshold", {75, 70, 160, 140, 0}},  // every line starts 5 px past the left
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 8}) {
      SCOPED_TRACE(testing::Message() << c.method << ", " << threads << " threads");
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      MethodRun kept(c.method), fresh(c.method);
      RunOnce(kept, scene, whole);
      const Answer second = RunOnce(kept, discs, c.second);
      const Answer alone = RunOnce(fresh, discs, c.second);
      omp_set_num_threads(before);
      EXPECT_TRUE(alone.ok) << alone.error;
      EXPECT_EQ(second.ok, alone.ok);
      EXPECT_EQ(second.error, alone.error);
      EXPECT_EQ(second.numbers, alone.numbers);
      ASSERT_EQ(second.lines.size(), alone.lines.size());
      for (size_t k = 0; k < alone.lines.size(); ++k) forvik_test::ExpectSameLine(second.lines[k], alone.lines[k]);
    }
  }
}

}  // namespace
