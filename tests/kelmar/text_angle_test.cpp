// text_angle through the exported interface, on lines of rendered text.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "kelmar_rig.h"
#include "modules/kelmar/ocr/text_angle_choice.h"
#include "text_render.h"

namespace {

using kelmar_test::Instance;
using kelmar_test::RenderText;
using kelmar_test::TextLayout;

TextLayout Paragraph(double angle) {
  TextLayout t;
  t.lines = {"The quick brown fox jumps over", "the lazy dog while five boxing", "wizards jump quickly at dawn",
             "and pack my box with liquor"};
  t.size = 20;
  t.lineStep = 34;
  t.angle = angle;
  t.x = 70;
  t.y = 150;
  return t;
}

double Measure(const talvix::FrameBuffer& f, std::vector<TRectangularRegion> region = {}, bool negative = false,
               std::vector<double> threshold = {}) {
  Instance inst(5);
  inst.ctx.setFrame(u"Input frame", f);
  if (!region.empty()) inst.ctx.setRegions(u"Region", region);
  if (!threshold.empty()) inst.ctx.setNumbers(u"Threshold", threshold);
  inst.ctx.setFlags(u"Negative", {negative});
  const talvix::RunResult r = inst.run();
  EXPECT_TRUE(r.ok) << talvix::ToUtf8(r.error);
  const auto out = inst.ctx.numbers(u"Text direction angle");
  return out.size() == 1 ? out[0] : -1000;
}

double Gap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

TEST(TextAngle, LinesOfTextAtKnownAngles) {
  const struct { double drawn, expected; } cases[] = {{-30, 330}, {-10, 350}, {0, 0}, {3, 3}, {10, 10}, {40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    const talvix::FrameBuffer f = RenderText(520, 460, Paragraph(c.drawn));
    const double angle = Measure(f, {{260, 230, 300, 150, 0}});
    EXPECT_LE(Gap(angle, c.expected), 1.0) << angle;
    EXPECT_TRUE((angle >= 0 && angle <= 45.5) || (angle >= 315 && angle < 360)) << angle;
  }
}

// Text turned past the search's 45 degrees is answered at the edge of the
// range, with success: a paragraph at 60 degrees answers 44.5 (the peak's top
// is the last two angles), at -60 degrees 315.5.
TEST(TextAngle, TextTurnedPastTheRangeAnswersItsEdge) {
  for (const auto& [drawn, edge] : {std::pair{60.0, 44.5}, std::pair{-60.0, 315.5}}) {
    SCOPED_TRACE(drawn);
    EXPECT_EQ(Measure(RenderText(520, 460, Paragraph(drawn)), {{260, 230, 300, 150, 0}}), edge);
  }
}

// Light text on a dark ground with "Negative"; thresholds from the input,
// corrected, or automatic.
TEST(TextAngle, PolarityAndThreshold) {
  talvix::FrameBuffer f = RenderText(520, 460, Paragraph(10));
  talvix::FrameBuffer inverted = f;
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x) inverted.pixel(x, y)[0] = 255 - f.pixel(x, y)[0];
  const std::vector<TRectangularRegion> region = {{260, 230, 300, 150, 0}};
  EXPECT_LE(Gap(Measure(inverted, region, true), 10), 1.0);
  EXPECT_LE(Gap(Measure(f, region, false, {0.5}), 10), 1.0);

  Instance inst(5);
  inst.ctx.setFrame(u"Input frame", f);
  inst.ctx.setNumbers(u"Threshold", {1.5});
  // Corrected to 1: every pixel is text, so no line is clear at any angle.
  EXPECT_EQ(inst.run().error, u"Text not found");
  EXPECT_EQ(inst.ctx.warnings(),
            std::vector<std::u16string>{
                u"Not acceptable value of the parameter Threshold (1.500000). It will be used new value 1.000000."});
}

// The choice over the 91 counts; when no line is clear it walks to 45.5.
TEST(TextAngle, ChoiceRule) {
  const auto choose = [](auto fill) {
    int counts[kelmar::kTrialAngles] = {};
    for (int i = 0; i < kelmar::kTrialAngles; ++i) counts[i] = fill(i - 45);
    return kelmar::ChooseTextAngle(counts);
  };
  EXPECT_EQ(choose([](int) { return 0; }), 45.5);
  EXPECT_EQ(choose([](int a) { return a >= 3 && a <= 5 ? 9 : 2; }), 4);
  EXPECT_EQ(choose([](int a) { return a == -10 ? 9 : 2; }), 350);
  EXPECT_EQ(choose([](int a) { return a == 10 ? 9 : 2; }), 10);
  EXPECT_EQ(choose([](int a) { return a == -45 || a == 45 ? 9 : 2; }), 315) << "the first wins";
  // A paragraph at -0.4 degrees: the highest count stands at the plateau's
  // left end, which answered 358.
  EXPECT_EQ(choose([](int a) {
              static const int top[] = {179, 235, 303, 325, 322, 322, 266, 213};
              return a >= -5 && a <= 2 ? top[a + 5] : 60;
            }),
            359);
  // 390 at 8 lies within the top of 400 at 7, 300 at 6 does not.
  EXPECT_EQ(choose([](int a) {
              static const int top[] = {300, 400, 390};
              return a >= 6 && a <= 8 ? top[a - 6] : 100;
            }),
            7.5);
}

TEST(TextAngle, PeakAboveTheMedian) {
  const auto peak = [](auto fill) {
    int counts[kelmar::kTrialAngles] = {};
    for (int i = 0; i < kelmar::kTrialAngles; ++i) counts[i] = fill(i - 45);
    return kelmar::HasClearPeak(counts, 120);
  };
  EXPECT_FALSE(peak([](int) { return 1000; })) << "every line clear";
  EXPECT_FALSE(peak([](int a) { return a == 0 ? 40 : 0; })) << "a few chance lines";
  EXPECT_FALSE(peak([](int a) { return 500 + a; })) << "a slope";
  EXPECT_TRUE(peak([](int a) { return std::abs(a - 13) < 5 ? 300 : 0; }));
  EXPECT_TRUE(peak([](int a) { return a == -37 ? 900 : 700; })) << "sparse text on a plain ground";
  // Halftone rows on a curved label: one angle clears a few more lines, the
  // text's own hump lies degrees away.
  EXPECT_FALSE(peak([](int a) { return a == 31 ? 148 : std::abs(a - 35) < 10 ? 55 : 0; })) << "a spike one degree wide";
  EXPECT_TRUE(peak([](int a) {
    return a == 31 ? 148 : std::abs(a - 31) < 3 ? 74 : 0;
  })) << "a shoulder of half its height";
  EXPECT_TRUE(peak([](int a) { return a == 45 ? 300 : a == 44 ? 160 : 0; })) << "a peak at the end has one side";
}

TEST(TextAngle, ThreadCountsAgree) {
  const talvix::FrameBuffer f = RenderText(520, 460, Paragraph(-10));
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const double one = Measure(f, {{260, 230, 300, 150, 0}});
  omp_set_num_threads(8);
  const double eight = Measure(f, {{260, 230, 300, 150, 0}});
  omp_set_num_threads(before);
  EXPECT_EQ(one, eight);
}

// `count` dust specks of radius 1 to 3 at `value`, spread over the frame.
void Dust(talvix::FrameBuffer& f, int count, uint8_t value, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const double r = 1 + (rng() % 201) / 100.0;
    const int cx = 10 + rng() % (f.width() - 20), cy = 10 + rng() % (f.depth() - 20);
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) f.pixel(x, y)[0] = value;
  }
}

// One short line on a plain ground covers well under 2 % of the frame; with
// "Threshold" unconnected its direction is still found, at any thread count,
// also with a few specks of dust beside it.
TEST(TextAngle, SparseLineOnAPlainGround) {
  const int before = omp_get_max_threads();
  for (const double drawn : {-20.0, 15.0}) {
    TextLayout t;
    t.lines = {"Quick brown fox 4071"};
    t.size = 30;
    t.angle = drawn;
    t.x = 170;
    t.y = 250;
    talvix::FrameBuffer f = RenderText(640, 480, t);
    if (drawn > 0) Dust(f, 12, 0, 5);
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << drawn << " degrees, " << threads << " threads");
      omp_set_num_threads(threads);
      EXPECT_LE(Gap(Measure(f), drawn), 1.0);
    }
    EXPECT_LE(Gap(Measure(f, {}, false, {std::nan("")}), drawn), 1.0) << "not a number: automatic";
  }
  omp_set_num_threads(before);
}

// A few specks of dust on a plain ground are no text, dark on light or light
// on dark, whatever the region and the thread count.
TEST(TextAngle, DustSpecksAloneAreNotText) {
  const int before = omp_get_max_threads();
  const struct {
    int count;
    bool light;
    std::vector<TRectangularRegion> region;
  } cases[] = {
      {4, false, {}}, {12, true, {}}, {25, false, {}}, {25, true, {}}, {25, false, {{300, 220, 400, 300, 0}}},
  };
  for (const auto& c : cases) {
    talvix::FrameBuffer f = talvix::FrameBuffer::make(640, 480, 8, c.light ? 40 : 215);
    Dust(f, c.count, c.light ? 230 : 20, 11 + c.count);
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << c.count << (c.light ? " light" : " dark") << " specks, " << threads
                                      << " threads");
      omp_set_num_threads(threads);
      Instance inst(5);
      inst.ctx.setFrame(u"Input frame", f);
      if (!c.region.empty()) inst.ctx.setRegions(u"Region", c.region);
      inst.ctx.setFlags(u"Negative", {c.light});
      const talvix::RunResult r = inst.run();
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, u"Text not found");
    }
  }
  omp_set_num_threads(before);
}

// Nothing to take a direction from: a plain region, or a threshold that
// puts every line through text at every angle.
// A region whose sides are given negative: no line counts across it, and
// the share of clear lines must not divide by that none.
TEST(TextAngle, RegionWithNegativeSidesAnswersWithoutDividingByNoLines) {
  const talvix::FrameBuffer small = talvix::FrameBuffer::make(40, 30, 8, 200);
  for (const TRectangularRegion& region :
       {TRectangularRegion{24, -2, 24, -2, -278}, TRectangularRegion{20, 15, -20, -12, 0}}) {
    Instance inst(5);
    inst.ctx.setFrame(u"Input frame", small);
    inst.ctx.setNumbers(u"Threshold", {1.0});
    inst.ctx.setRegions(u"Region", {region});
    const talvix::RunResult r = inst.run();
    if (!r.ok) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(TextAngle, NoTextIsNotFound) {
  const talvix::FrameBuffer text = RenderText(520, 460, Paragraph(10));
  const struct {
    const char* what;
    talvix::FrameBuffer frame;
    std::vector<double> threshold;
  } cases[] = {
      {"plain", talvix::FrameBuffer::make(300, 200, 8, 180), {}},
      {"plain, threshold given", talvix::FrameBuffer::make(300, 200, 8, 180), {0.5}},
      {"every pixel darker than the threshold", text, {1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instance inst(5);
    inst.ctx.setFrame(u"Input frame", c.frame);
    if (!c.threshold.empty()) inst.ctx.setNumbers(u"Threshold", c.threshold);
    const talvix::RunResult r = inst.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"Text not found");
  }
}

}  // namespace

namespace {

// A region well inside a turned paragraph: its lines run through it from
// edge to edge, and the margins around the region must not pull towards 0.
TEST(TextAngle, RegionInsideATurnedParagraph) {
  for (const double drawn : {-37.0, 12.8, 25.0}) {
    SCOPED_TRACE(drawn);
    TextLayout t;
    t.lines.assign(8, "wizards jump quickly at dawn and");
    t.size = 20;
    t.lineStep = 28;
    t.angle = drawn;
    t.x = 180;
    t.y = 160;
    const double a = drawn * M_PI / 180, u = 160, v = 90;
    const double cx = t.x + u * std::cos(a) - v * std::sin(a), cy = t.y + u * std::sin(a) + v * std::cos(a);
    const talvix::FrameBuffer f = RenderText(640, 560, t);
    EXPECT_LE(Gap(Measure(f, {{cx, cy, 140, 60, 0}}), drawn), 1.0);
  }
}

// A wide flat region at a steep angle, as a user draws it upright over a
// turned label: the lines through the gaps between lines of text cross it
// from corner to corner, and count by their length however steep.
TEST(TextAngle, WideRegionAtASteepAngle) {
  constexpr int kW = 900, kH = 800;
  for (const double drawn : {-34.8, -33.5, 34.1, 36.7}) {
    SCOPED_TRACE(drawn);
    TextLayout t;
    t.lines = {"The quick brown fox jumps over", "the lazy dog while five boxing", "wizards jump quickly at dawn",
               "and pack my box with liquor",    "Sphinx of black quartz, judge",  "my vow; how vexingly quick daft",
               "zebras jump over the fence",     "The quick brown fox jumps over", "the lazy dog while five boxing"};
    t.size = 24;
    t.lineStep = 34;
    t.angle = drawn;
    t.x = 260;
    t.y = 260;
    // The paragraph's middle as drawn: turned about the frame's centre, rows
    // counted from the bottom.
    const double a = -drawn * M_PI / 180, dx = t.x + 190 - kW / 2.0, dy = t.y + 130 - kH / 2.0;
    const double cx = kW / 2.0 + dx * std::cos(a) - dy * std::sin(a);
    const double cy = kH - 1 - (kH / 2.0 + dx * std::sin(a) + dy * std::cos(a));
    EXPECT_LE(Gap(Measure(RenderText(kW, kH, t), {{cx, cy, 220, 90, 0}}), drawn), 1.0);
  }
}

// Texture without lines, as in a photograph: every angle's lines meet dark
// pixels alike, so there is no direction to report.
TEST(TextAngle, TextureWithoutLinesIsNotFound) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(400, 300, 8, 0);
  std::mt19937 rng(3);
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x)
      f.pixel(x, y)[0] = static_cast<uint8_t>(128 + 50 * std::sin(x * 0.11) * std::cos(y * 0.07) + rng() % 61 - 30);
  for (const auto& region : std::vector<std::vector<TRectangularRegion>>{{}, {{200, 150, 220, 90, 0}}}) {
    Instance inst(5);
    inst.ctx.setFrame(u"Input frame", f);
    if (!region.empty()) inst.ctx.setRegions(u"Region", region);
    const talvix::RunResult r = inst.run();
    EXPECT_FALSE(r.ok) << inst.ctx.numbers(u"Text direction angle").at(0);
    EXPECT_EQ(r.error, u"Text not found");
  }
}

}  // namespace

namespace {

// A region that holds no pixel of the frame is refused, however far away its
// centre lies (beyond any int too); one that overlaps the frame by a corner
// is searched as before.
TEST(TextAngle, RegionOutsideTheFrameIsRefused) {
  const talvix::FrameBuffer f = RenderText(520, 460, Paragraph(10));
  const struct {
    TRectangularRegion region;
    bool refused;
  } cases[] = {
      {{1e12, 230, 300, 150, 0}, true}, {{260, -2147483649.0, 300, 150, 0}, true}, {{-1e12, 1e12, 300, 150, 30}, true},
      {{-200, 230, 300, 150, 0}, true}, {{260, 700, 300, 150, 0}, true},           {{-100, -40, 300, 150, 0}, false},
      {{260, 230, 300, 150, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.cx << ", " << c.region.cy);
    // With the threshold given and automatic: the automatic one of no pixels
    // would end the run before the region is placed.
    for (const std::vector<double>& threshold : {std::vector<double>{0.5}, std::vector<double>{}}) {
      Instance inst(5);
      inst.ctx.setFrame(u"Input frame", f);
      inst.ctx.setRegions(u"Region", {c.region});
      if (!threshold.empty()) inst.ctx.setNumbers(u"Threshold", threshold);
      const talvix::RunResult r = inst.run();
      if (c.refused) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, u"error: Region is defined out of frame");
      } else {
        EXPECT_NE(r.error, u"error: Region is defined out of frame");
      }
    }
  }
}

}  // namespace

namespace {

// Isolated specks of dust in the gaps between level lines, strung along a
// slope of 2 degrees: at the text's own angle they block every line through
// a gap, at the slope only one. The dot of an i and the letters stay.
TEST(TextAngle, SpecksBetweenLevelLinesDoNotPullTheAngle) {
  const talvix::FrameBuffer clean = RenderText(520, 460, Paragraph(0));
  // The first and last blank rows of each gap between two lines of ink.
  std::vector<std::pair<int, int>> gaps;
  int lastInk = -1;
  for (int y = 0; y < clean.depth(); ++y) {
    bool ink = false;
    for (int x = 0; x < clean.width() && !ink; ++x) ink = clean.pixel(x, y)[0] < 128;
    if (!ink) continue;
    if (lastInk >= 0 && y - lastInk > 5) gaps.emplace_back(lastInk + 1, y - 1);
    lastInk = y;
  }
  ASSERT_EQ(gaps.size(), 3u);
  for (const int slope : {1, -1}) {
    talvix::FrameBuffer f = clean;
    for (const auto& [top, bottom] : gaps) {
      for (int y = top + 1; y < bottom; y += 2) {
        const int x = 260 + slope * 29 * (y - (top + bottom) / 2);
        f.pixel(x, y)[0] = f.pixel(x + 1, y)[0] = f.pixel(x, y + 1)[0] = f.pixel(x + 1, y + 1)[0] = 0;
      }
    }
    SCOPED_TRACE(slope);
    EXPECT_LE(Gap(Measure(f, {{260, 230, 300, 150, 0}}), 0), 0.5);
  }
}

}  // namespace
