// Pattern matching through the exported interface: turned patterns pasted at
// known places, limits, failures and the partition of the search.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "image_io.h"
#include "kelmar_rig.h"
#include "pattern_scene.h"

namespace {

using kelmar_test::Cut;
using kelmar_test::FromTextures;
using kelmar_test::Instance;
using kelmar_test::Paste;
using kelmar_test::Texture;

struct Placed {
  double x, y, angle;
};

// A 48 x 48 pattern and a 400 x 300 background of other texture.
struct Scene {
  talvix::FrameBuffer pattern, frame;
};

Scene MakeScene(int bpp, const std::vector<Placed>& places, int pw = 48, int ph = 48) {
  std::vector<std::vector<float>> pc, bc;
  const int channels = bpp == 8 ? 1 : 3;
  for (int c = 0; c < channels; ++c) {
    pc.push_back(Texture(pw, ph, 6, 11 + c));
    bc.push_back(Texture(400, 300, 9, 101 + c));
  }
  Scene s{FromTextures(pw, ph, bpp, pc), FromTextures(400, 300, bpp, bc)};
  for (const Placed& p : places) Paste(s.frame, s.pattern, p.x, p.y, p.angle);
  return s;
}

double AngleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

void Prepare(talvix::RunContext& ctx, const Scene& s, double rotation, int count, double score = 0.7) {
  ctx.setFrame(u"Input frame", s.frame);
  ctx.setFrame(u"Pattern frame", s.pattern);
  ctx.setNumbers(u"Allowed rotation", {rotation});
  ctx.setNumbers(u"Maximum number of pattern occurancies", {static_cast<double>(count)});
  ctx.setNumbers(u"Minimal matching score", {score});
}

TEST(PatternMatch, FindsTurnedPatternsInGreyAndColour) {
  const struct Case {
    int bpp;
    int method;
    std::vector<Placed> places;
    double rotation;
  } cases[] = {
      {8, 0, {{120, 100, 0}}, 0},
      {8, 0, {{200, 150, 37}}, 60},
      {8, 0, {{90, 200, 90}, {300, 90, 180}}, 180},
      {8, 0, {{250, 180, -120}}, 180},
      {8, 0, {{150, 120, 12.5}}, 20},
      {32, 1, {{120, 100, 0}}, 0},
      {32, 1, {{220, 160, 37}}, 45},
      {32, 1, {{100, 180, -120}, {300, 100, 90}}, 180},
      {32, 0, {{160, 140, 90}}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " method " << c.method << " first angle "
                                    << c.places[0].angle);
    const Scene s = MakeScene(c.bpp, c.places);
    Instance inst(c.method);
    Prepare(inst.ctx, s, c.rotation, 5);
    const talvix::RunResult r = inst.run();
    ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
    const auto rects = inst.ctx.rectangles(u"Output rectangle");
    const auto scores = inst.ctx.numbers(u"Matching confidence");
    ASSERT_EQ(inst.ctx.numbers(u"Number of found patterns"), std::vector<double>{double(c.places.size())});
    ASSERT_EQ(rects.size(), c.places.size());
    for (const Placed& p : c.places) {
      const auto hit = std::find_if(rects.begin(), rects.end(), [&](const TRectangle& q) {
        return std::fabs(q.cx - p.x) <= 1 && std::fabs(q.cy - p.y) <= 1;
      });
      ASSERT_NE(hit, rects.end()) << "no match at " << p.x << ", " << p.y;
      EXPECT_LE(AngleGap(hit->angle, p.angle), 5.0 / 48 * 114.6 / 2 + 1) << "within one fine step";
      EXPECT_EQ(hit->width, 48);
    }
    EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend())) << "descending by score";
    for (double sc : scores) EXPECT_GE(sc, 0.7);
  }
}

}  // namespace

namespace {

// Runs a fresh instance on the scene; the run result and the match rectangles.
struct Found {
  talvix::RunResult result;
  std::vector<TRectangle> rects;
  std::vector<double> scores;
};

Found RunOnce(Instance& inst) {
  Found f{inst.run(), inst.ctx.rectangles(u"Output rectangle"), inst.ctx.numbers(u"Matching confidence")};
  return f;
}

TEST(PatternMatch, CountLimitKeepsTheBestAndCapsAtFifty) {
  // Five copies; strong noise on the last three leaves the first two the best.
  std::vector<Placed> five = {{60, 60, 0}, {160, 60, 0}, {260, 60, 0}, {60, 200, 0}, {200, 200, 0}};
  Scene s = MakeScene(8, five);
  uint32_t seed = 99;
  for (size_t i = 2; i < five.size(); ++i) {
    for (int y = static_cast<int>(five[i].y) - 24; y < five[i].y + 24; ++y) {
      for (int x = static_cast<int>(five[i].x) - 24; x < five[i].x + 24; ++x) {
        seed = seed * 1664525u + 1013904223u;
        uint8_t& p = s.frame.pixel(x, y)[0];
        p = static_cast<uint8_t>(std::clamp(p + static_cast<int>((seed >> 8) % 81) - 40, 0, 255));
      }
    }
  }
  Instance inst(0);
  Prepare(inst.ctx, s, 0, 3, 0.5);
  const Found f = RunOnce(inst);
  ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
  EXPECT_EQ(inst.ctx.numbers(u"Number of found patterns"), std::vector<double>{3});
  ASSERT_EQ(f.rects.size(), 3u);
  EXPECT_EQ(inst.ctx.coordinateSystems(u"Output coordinate system").size(), 3u);
  EXPECT_EQ(f.scores.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const bool clean = (std::fabs(f.rects[i].cx - 60) <= 1 || std::fabs(f.rects[i].cx - 160) <= 1) &&
                       std::fabs(f.rects[i].cy - 60) <= 1;
    EXPECT_TRUE(clean) << "match " << i << " at " << f.rects[i].cx << ", " << f.rects[i].cy;
  }
  for (double sc : f.scores) EXPECT_EQ(sc, std::trunc(sc * 100 + 1e-9) / 100) << "two decimals";

  // 64 copies of a 16 x 16 pattern: the table holds 50 at most.
  std::vector<Placed> many;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) many.push_back({25.0 + 45 * x, 25.0 + 34 * y, 0});
  const Scene tiles = MakeScene(8, many, 16, 16);
  Instance capped(0);
  Prepare(capped.ctx, tiles, 0, 50);
  const Found all = RunOnce(capped);
  ASSERT_TRUE(all.result.ok) << talvix::ToUtf8(all.result.error);
  EXPECT_EQ(capped.ctx.numbers(u"Number of found patterns"), std::vector<double>{50});
  EXPECT_EQ(all.rects.size(), 50u);
}

TEST(PatternMatch, FailuresAndCorrections) {
  const Scene s = MakeScene(8, {{150, 150, 0}});
  {
    SCOPED_TRACE("no pattern in the frame");
    const Scene empty = MakeScene(8, {});
    Instance inst(0);
    Prepare(inst.ctx, Scene{s.pattern, empty.frame}, 0, 1);
    const talvix::RunResult r = inst.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"Pattern not found");
    EXPECT_EQ(inst.ctx.numbers(u"Number of found patterns"), std::vector<double>{0});
  }
  {
    SCOPED_TRACE("region smaller than the pattern");
    Instance inst(0);
    Prepare(inst.ctx, s, 0, 1);
    inst.ctx.setRegions(u"Region", {{150, 150, 40, 40, 0}});
    EXPECT_EQ(inst.run().error, u"Pattern not found");
  }
  const struct {
    const char* what;
    talvix::FrameBuffer pattern, frame;
    std::u16string error;
  } failures[] = {
      {"24-bit input", s.pattern, talvix::FrameBuffer::make(400, 300, 24, 7),
       u"error: Input frame must have 8 or 32 bits per pixel"},
      {"24-bit pattern", talvix::FrameBuffer::make(48, 48, 24, 90), s.frame,
       u"error: Pattern frame must have 8 or 32 bits per pixel"},
      {"uniform pattern", talvix::FrameBuffer::make(48, 48, 8, 90), s.frame, u"error: Pattern must have some details"},
      {"10 x 19 pattern", talvix::FrameBuffer::make(10, 19, 8, 90), s.frame,
       u"error: Pattern is too small or it has few pixels with alpha channel greater than 127"},
      {"transparent pattern", talvix::FrameBuffer::make(48, 48, 32, 90, false), s.frame,
       u"error: Pattern is too small or it has few pixels with alpha channel greater than 127"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    Instance inst(f.what == std::string("uniform pattern") ? 0 : 1);
    Prepare(inst.ctx, Scene{f.pattern, f.frame}, 0, 1);
    const talvix::RunResult r = inst.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, f.error);
  }
  {
    SCOPED_TRACE("flat blue channel");
    std::vector<std::vector<float>> ch = {Texture(48, 48, 6, 1), Texture(48, 48, 6, 2),
                                          std::vector<float>(48 * 48, 80.0f)};
    Instance inst(1);
    Prepare(inst.ctx, Scene{FromTextures(48, 48, 32, ch), s.frame}, 0, 1);
    EXPECT_EQ(inst.run().error, u"error: Pattern must have some details in each color (R, G and B)");
  }
  {
    SCOPED_TRACE("missing frames");
    Instance inst(0);
    EXPECT_EQ(inst.run().error, u"error: Cannot get pattern frame");
    inst.ctx.setFrame(u"Pattern frame", s.pattern);
    EXPECT_EQ(inst.run().error, u"error: Cannot get input frame");
  }
  {
    SCOPED_TRACE("corrections");
    Instance inst(0);
    Prepare(inst.ctx, s, 180.7, 0);
    inst.ctx.setNumbers(u"Speed versus quality", {1.3});
    inst.ctx.setNumbers(u"Minimal matching score", {0.2});
    ASSERT_TRUE(inst.run().ok);
    const std::vector<std::u16string> expected = {
        u"Not acceptable value of the parameter Speed versus quality (1.300000). It will be used new value 1.000000.",
        u"Not acceptable value of the parameter Minimal matching score (0.200000). It will be used new value 0.500000.",
        u"Not acceptable value of the parameter Maximum number of pattern occurancies (0). It will be used new value "
        u"1.",
    };
    EXPECT_EQ(inst.ctx.warnings(), expected) << "180.7 is used as 180 without a warning";
  }
}

// The allowed range of angles, turned with the run's coordinate system.
TEST(PatternMatch, AngleRangeFollowsRotationAndCoordinateSystem) {
  const struct {
    double rotation, systemAngle, placed;
    bool found;
  } cases[] = {
      {0, 0, 0, true},    {0, 0, 20, false},    {30, 0, 25, true},    {30, 0, -28, true},
      {10, 0, 40, false}, {10, 350, -15, true}, {10, 350, 15, false}, {180, 0, 179, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " system " << c.systemAngle << " placed "
                                    << c.placed);
    const Scene s = MakeScene(8, {{200, 150, c.placed}});
    talvix::Inspection inspection;
    inspection.setCoordinateSystem({0, 0, c.systemAngle});
    Instance inst(0, &inspection);
    Prepare(inst.ctx, s, c.rotation, 1);
    const Found f = RunOnce(inst);
    EXPECT_EQ(f.result.ok, c.found) << talvix::ToUtf8(f.result.error);
    if (c.found && !f.rects.empty()) {
      EXPECT_LE(AngleGap(f.rects[0].angle, c.placed), 3);
    }
  }
}

// A coordinate system without a finite angle leaves no range of angles to
// search; whole turns of a huge one are dropped before the angles become ints.
TEST(PatternMatch, CoordinateSystemAngleWithoutFiniteDegrees) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int index : {0, 1}) {
    const Scene s = MakeScene(index == 0 ? 8 : 32, {{200, 150, 0}});
    for (double angle : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN(), std::ldexp(360.0, 900)}) {
      SCOPED_TRACE(testing::Message() << "method " << index << " system angle " << angle);
      talvix::Inspection inspection;
      inspection.setCoordinateSystem({0, 0, angle});
      Instance inst(index, &inspection);
      Prepare(inst.ctx, s, 10, 1);
      const Found f = RunOnce(inst);
      if (std::isfinite(angle)) {
        ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
        EXPECT_EQ(f.rects[0].cx, 200);
        EXPECT_LE(AngleGap(f.rects[0].angle, 0), 3);
      } else {
        EXPECT_FALSE(f.result.ok);
        EXPECT_EQ(f.result.error, u"error: The coordinate system has no finite angle");
      }
    }
  }
}

// The turned pattern must lie inside the frame: a copy touching either edge
// is found at its place, one a pixel past it is not.
TEST(PatternMatch, FitTestAtTheFrameEdge) {
  const struct {
    double x;
    bool atPlace;
  } cases[] = {{23, false}, {24, true}, {400 - 25, true}, {400 - 24, true}, {400 - 23, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const Scene s = MakeScene(8, {{c.x, 150, 0}});
    Instance inst(0);
    Prepare(inst.ctx, s, 0, 1, 0.5);
    const Found f = RunOnce(inst);
    const bool atPlace = f.result.ok && f.rects[0].cx == c.x && f.rects[0].cy == 150;
    EXPECT_EQ(atPlace, c.atPlace);
  }
}

// The confidence of a linear copy with noise is its Pearson coefficient.
TEST(PatternMatch, ConfidenceIsThePearsonCoefficient) {
  Scene s = MakeScene(8, {});
  const int cx = 200, cy = 150;
  uint32_t seed = 7;
  std::vector<double> a, b;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>((seed >> 10) % 61) - 30;
      const double v = std::clamp(0.6 * s.pattern.pixel(x, y)[0] + 40 + noise, 0.0, 255.0);
      s.frame.pixel(cx - 24 + x, cy - 24 + y)[0] = static_cast<uint8_t>(v);
      a.push_back(s.pattern.pixel(x, y)[0]);
      b.push_back(static_cast<uint8_t>(v));
    }
  }
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size();
  mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  const double pearson = sab / std::sqrt(saa * sbb);
  ASSERT_GT(pearson, 0.75);
  ASSERT_LT(pearson, 0.95);
  Instance inst(0);
  Prepare(inst.ctx, s, 0, 1, 0.5);
  const Found f = RunOnce(inst);
  ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
  EXPECT_EQ(f.rects[0].cx, cx);
  EXPECT_EQ(f.rects[0].cy, cy);
  EXPECT_EQ(f.scores[0], std::trunc(pearson * 100) / 100) << pearson;
}

TEST(PatternMatch, OutputsOriginAndMarks) {
  const struct {
    double angle;
    TPoint offset;
    double ox, oy;  // expected origin relative to the match centre
  } cases[] = {{0, {0, 0}, -24, -24}, {90, {0, 0}, 24, -24}, {0, {10, 5}, -14, -19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const Scene s = MakeScene(8, {{200, 150, c.angle}});
    Instance inst(0);
    Prepare(inst.ctx, s, 90, 1);
    inst.ctx.setPoints(u"Offset of coordinate system origin", {c.offset});
    const Found f = RunOnce(inst);
    ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
    const auto systems = inst.ctx.coordinateSystems(u"Output coordinate system");
    ASSERT_EQ(systems.size(), 1u);
    const TRectangle& m = f.rects[0];
    ASSERT_EQ(m.angle, c.angle);
    EXPECT_NEAR(systems[0].x, m.cx + c.ox, 1e-4);
    EXPECT_NEAR(systems[0].y, m.cy + c.oy, 1e-4);
    EXPECT_EQ(systems[0].angle, c.angle);
    const auto& draws = inst.ctx.drawList();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].fn, "DrawRectangle");
    EXPECT_EQ(draws[1].fn, "DrawString");
    EXPECT_EQ(talvix::ToUtf8(draws[1].text), "[" + std::to_string(int(m.cx)) + ", " + std::to_string(int(m.cy)) + "]");
  }
  const Scene s = MakeScene(8, {{200, 150, 0}});
  Instance quiet(0);
  Prepare(quiet.ctx, s, 0, 1);
  quiet.ctx.setFlags(u"Show results", {false});
  ASSERT_TRUE(quiet.run().ok);
  EXPECT_TRUE(quiet.ctx.drawList().empty());
}

// An origin offset that is not a finite number, or that carries the origin
// past the double range, is refused rather than answered with NaN.
TEST(PatternMatch, OffsetsWithoutAFiniteOriginAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Scene s = MakeScene(8, {{200, 150, 30}});
  const TPoint offsets[] = {{nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {1.7e308, 1.7e308}};
  for (const TPoint& offset : offsets) {
    SCOPED_TRACE(testing::Message() << offset.x << ", " << offset.y);
    Instance inst(0);
    Prepare(inst.ctx, s, 90, 1);
    inst.ctx.setPoints(u"Offset of coordinate system origin", {offset});
    const talvix::RunResult r = inst.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(talvix::ToUtf8(r.error), "error: Cannot calculate a finite coordinate system origin of this offset");
    EXPECT_TRUE(inst.ctx.coordinateSystems(u"Output coordinate system").empty());
  }
  // A large but finite origin is still written.
  Instance far(0);
  Prepare(far.ctx, s, 90, 1);
  far.ctx.setPoints(u"Offset of coordinate system origin", {{1e300, 0}});
  ASSERT_TRUE(far.run().ok);
  const auto systems = far.ctx.coordinateSystems(u"Output coordinate system");
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_TRUE(std::isfinite(systems[0].x) && std::isfinite(systems[0].y));
}

// The model is kept while the pattern and the angles stay; a run that failed
// before or during the build leaves nothing stale behind.
TEST(PatternMatch, ModelCache) {
  const Scene s = MakeScene(8, {{200, 150, 30}});
  Instance inst(0);
  inst.ctx.setFrame(u"Pattern frame", s.pattern);
  inst.ctx.setNumbers(u"Allowed rotation", {45});
  EXPECT_EQ(inst.run().error, u"error: Cannot get input frame");
  inst.ctx.setFrame(u"Input frame", s.frame);
  const Found first = RunOnce(inst);
  ASSERT_TRUE(first.result.ok) << talvix::ToUtf8(first.result.error);
  const Found again = RunOnce(inst);
  ASSERT_TRUE(again.result.ok);
  EXPECT_EQ(again.rects[0].cx, first.rects[0].cx);
  EXPECT_EQ(again.rects[0].angle, first.rects[0].angle);
  EXPECT_EQ(again.scores, first.scores) << "the same sample points";

  inst.ctx.setNumbers(u"Allowed rotation", {0});
  EXPECT_EQ(inst.run().error, u"Pattern not found") << "a new angle range rebuilds the model";
  inst.ctx.setFrame(u"Pattern frame", talvix::FrameBuffer::make(48, 48, 8, 77));
  EXPECT_EQ(inst.run().error, u"error: Pattern must have some details");
  EXPECT_EQ(inst.run().error, u"error: Pattern must have some details") << "a failed model is not kept";
  inst.ctx.setFrame(u"Pattern frame", s.pattern);
  inst.ctx.setNumbers(u"Allowed rotation", {45});
  EXPECT_TRUE(inst.run().ok);
}

// A run answers as a fresh instance would, whatever the instance ran before:
// a small copy in the frame's corner after a large pattern (whose extents left
// no place there), and a speed setting after another.
TEST(PatternMatch, RunsDoNotHangOnEarlierRuns) {
  const Scene s = MakeScene(8, {});
  const struct {
    talvix::FrameBuffer pattern;
    double speed;
  } runs[] = {{Cut(s.frame, 200, 150, 160, 120), 0.5},
              {Cut(s.frame, 12, 8, 24, 16), 0.5},
              {Cut(s.frame, 12, 8, 24, 16), 0.0},
              {Cut(s.frame, 200, 150, 160, 120), 1.0}};
  const auto runOn = [&](Instance& inst, size_t i) {
    inst.ctx.setFrame(u"Input frame", s.frame);
    inst.ctx.setFrame(u"Pattern frame", runs[i].pattern);
    inst.ctx.setNumbers(u"Speed versus quality", {runs[i].speed});
    inst.ctx.setNumbers(u"Maximum number of pattern occurancies", {50});
    return RunOnce(inst);
  };
  Instance kept(0);
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(i);
    Instance fresh(0);
    const Found alone = runOn(fresh, i), after = runOn(kept, i);
    ASSERT_TRUE(alone.result.ok) << talvix::ToUtf8(alone.result.error);
    EXPECT_EQ(after.result.ok, alone.result.ok) << talvix::ToUtf8(after.result.error);
    ASSERT_EQ(after.rects.size(), alone.rects.size());
    for (size_t k = 0; k < alone.rects.size(); ++k) {
      EXPECT_EQ(after.rects[k].cx, alone.rects[k].cx);
      EXPECT_EQ(after.rects[k].cy, alone.rects[k].cy);
      EXPECT_EQ(after.rects[k].angle, alone.rects[k].angle);
    }
    EXPECT_EQ(after.scores, alone.scores);
  }
}

// Any number of parts finds the same matches, also on small regions where a
// part is narrower than a pixel.
TEST(PatternMatch, ThreadCountsAgree) {
  const Scene s = MakeScene(8, {{100, 100, 10}, {290, 200, -20}});
  Instance inst(0);
  Prepare(inst.ctx, s, 30, 5);
  const int before = omp_get_max_threads();
  std::vector<TRectangle> reference;
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    Found f = RunOnce(inst);
    ASSERT_TRUE(f.result.ok) << threads;
    ASSERT_EQ(f.rects.size(), 2u) << threads;
    // Matches of equal score come in the order the thread parts report them,
    // and of two equally scored neighbours the one stored first stays: under
    // load that order changes, so the kept place may move by a fine step.
    std::sort(f.rects.begin(), f.rects.end(),
              [](const TRectangle& l, const TRectangle& r) { return std::tie(l.cx, l.cy) < std::tie(r.cx, r.cy); });
    if (reference.empty()) reference = f.rects;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(f.rects[i].cx, reference[i].cx, 1.0) << threads;
      EXPECT_NEAR(f.rects[i].cy, reference[i].cy, 1.0) << threads;
      EXPECT_NEAR(f.rects[i].angle, reference[i].angle, 1.0) << threads;
    }
  }
  Instance small(0);
  Prepare(small.ctx, s, 30, 1);
  small.ctx.setRegions(u"Region", {{100, 100, 54, 56, 0}});
  // Parts that cover a few lines each: the place found stays within the same
  // fine step whichever part stores it first.
  for (int threads = 1; threads <= 8; ++threads) {
    omp_set_num_threads(threads);
    const Found f = RunOnce(small);
    ASSERT_TRUE(f.result.ok) << threads << " " << talvix::ToUtf8(f.result.error);
    EXPECT_NEAR(f.rects[0].cx, 100, 1.0) << threads;
    EXPECT_NEAR(f.rects[0].cy, 100, 1.0) << threads;
  }
  omp_set_num_threads(before);
}

// The sample scene, the 80 x 60 block round (140, 140) as the pattern, and a
// region one pixel past the frame on every side: a smooth pattern whose
// correlation peak is one pixel wide, with a look-alike at (170, 35). Every
// run and every thread count gives the copy itself at 1.0, and the same
// outputs.
TEST(PatternMatch, OneAnswerOnTheSampleSceneAtEveryThreadCount) {
  std::string error;
  const talvix::FrameBuffer scene = modhost::ReadImage(VISION_SOURCE_DIR "/samples/scene_grey.png", 0, &error);
  ASSERT_TRUE(error.empty()) << error;
  const talvix::FrameBuffer pattern = Cut(scene, 140, 140, 80, 60);
  const int before = omp_get_max_threads();
  std::vector<double> first;
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(testing::Message() << threads << " threads, run " << run);
      Instance inst(0);
      Prepare(inst.ctx, Scene{pattern, scene}, 0, 5);
      inst.ctx.setRegions(u"Region", {{160, 120, 322, 242, 0}});
      const Found f = RunOnce(inst);
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      ASSERT_FALSE(f.rects.empty());
      EXPECT_EQ(f.rects[0].cx, 140);
      EXPECT_EQ(f.rects[0].cy, 140);
      EXPECT_EQ(f.rects[0].angle, 0);
      EXPECT_EQ(f.scores[0], 1.0);
      std::vector<double> all = f.scores;
      for (const TRectangle& r : f.rects) all.insert(all.end(), {r.cx, r.cy, r.angle});
      if (first.empty()) first = all;
      EXPECT_EQ(all, first) << "every match, place and confidence as the first run's";
    }
  }
  omp_set_num_threads(before);
}

// A word on a white label, turned 34.2 degrees onto a photograph kept only
// round the label (grey elsewhere). Its centre lies between the columns that
// the points tried on every line would share if the gate started each line
// afresh; the copy is found at every thread count.
TEST(PatternMatch, TurnedLabelBetweenTheGatesColumnsIsFound) {
  std::string error;
  const talvix::FrameBuffer scene =
      modhost::ReadImage(VISION_SOURCE_DIR "/tests/kelmar/golden/label_scene.png", 0, &error);
  ASSERT_TRUE(error.empty()) << error;
  const talvix::FrameBuffer label =
      modhost::ReadImage(VISION_SOURCE_DIR "/tests/kelmar/golden/label_pattern.png", 0, &error);
  ASSERT_TRUE(error.empty()) << error;
  const int before = omp_get_max_threads();
  for (int threads : {1, 2, 8, 16}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    omp_set_num_threads(threads);
    Instance inst(0);
    Prepare(inst.ctx, Scene{label, scene}, 45, 1);
    const Found f = RunOnce(inst);
    ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
    ASSERT_EQ(f.rects.size(), 1u);
    EXPECT_NEAR(f.rects[0].cx, 321.2, 2.0);
    EXPECT_NEAR(f.rects[0].cy, 203.1, 2.0);
    EXPECT_LE(AngleGap(f.rects[0].angle, 34.2), 1.0);
    EXPECT_GE(f.scores[0], 0.85);
  }
  omp_set_num_threads(before);
}

// Words on labels turned between the coarse angles (8.9 and -32.8 degrees)
// onto photographs, cut round the label; thin strokes correlate only within a
// pixel or two, so the first stages meet them only on their box means.
TEST(PatternMatch, WordTurnedBetweenCoarseAnglesIsFound) {
  const struct {
    const char* scene;
    const char* pattern;
    double cx, cy, angle;
  } cases[] = {
      {"word_8_9_scene.png", "word_8_9_pattern.png", 99.8, 97.2, 8.9},
      {"word_32_8_scene.png", "word_32_8_pattern.png", 88.6, 86.8, -32.8},
  };
  const std::string dir = VISION_SOURCE_DIR "/tests/kelmar/golden/";
  const int before = omp_get_max_threads();
  for (const auto& c : cases) {
    std::string error;
    const talvix::FrameBuffer scene = modhost::ReadImage(dir + c.scene, 0, &error);
    ASSERT_TRUE(error.empty()) << error;
    const talvix::FrameBuffer word = modhost::ReadImage(dir + c.pattern, 0, &error);
    ASSERT_TRUE(error.empty()) << error;
    for (int threads : {1, 8}) {
      SCOPED_TRACE(testing::Message() << c.scene << ", " << threads << " threads");
      omp_set_num_threads(threads);
      Instance inst(0);
      Prepare(inst.ctx, Scene{word, scene}, 45, 1);
      const Found f = RunOnce(inst);
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      ASSERT_EQ(f.rects.size(), 1u);
      EXPECT_NEAR(f.rects[0].cx, c.cx, 1.5);
      EXPECT_NEAR(f.rects[0].cy, c.cy, 1.5);
      EXPECT_LE(AngleGap(f.rects[0].angle, c.angle), 1.0);
      EXPECT_GE(f.scores[0], 0.85);
    }
  }
  omp_set_num_threads(before);
}

// A sharp drawing: outlines of rectangles, one or two pixels wide, dark on a
// light ground, at 8 or 32 bits.
talvix::FrameBuffer Drawing(int bpp) {
  constexpr int kW = 320, kH = 240;
  talvix::FrameBuffer f = talvix::FrameBuffer::make(kW, kH, bpp, 230);
  uint32_t seed = 3;
  const auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int k = 0; k < 40; ++k) {
    const int x0 = next(kW - 8), y0 = next(kH - 8);
    const int x1 = std::min(kW - 1, x0 + 6 + next(60)), y1 = std::min(kH - 1, y0 + 6 + next(60));
    const int ink = next(120), width = 1 + next(2);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const bool edge = x < x0 + width || x > x1 - width || y < y0 + width || y > y1 - width;
        if (!edge) continue;
        for (int c = 0; c < bpp / 8 && c < 3; ++c) f.pixel(x, y)[c] = static_cast<uint8_t>(ink);
      }
    }
  }
  return f;
}

// A smooth texture (cells of `cell` px) at 8 or 32 bits, its contrast cut to
// `contrast` of the whole range round mid-grey: a flat-ish photograph.
talvix::FrameBuffer Smooth(int bpp, int cell, double contrast) {
  constexpr int kW = 320, kH = 240;
  std::vector<std::vector<float>> channels;
  for (int c = 0; c < (bpp == 8 ? 1 : 3); ++c) {
    std::vector<float> t = Texture(kW, kH, cell, 41 + c);
    for (float& v : t) v = static_cast<float>(128 + (v - 128) * contrast);
    channels.push_back(std::move(t));
  }
  return FromTextures(kW, kH, bpp, channels);
}

// A block cut from the frame is found at its own place with its correlation
// 1.0, by both methods at their defaults: from the smallest pattern taken to
// the whole frame, inside it and touching its edges, on smooth and flat-ish
// textures and on a sharp drawing (whose small blocks may repeat exactly
// elsewhere, so only larger ones are cut from it).
TEST(PatternMatch, ExactCopyIsFoundAtTheDefaults) {
  constexpr int kW = 320, kH = 240;
  const struct {
    int w, h;
  } sizes[] = {{15, 14}, {16, 24}, {24, 16}, {48, 40}, {120, 90}, {200, 150}, {kW - 1, kH - 1}, {kW, kH}};
  for (const int method : {0, 1}) {
    const int bpp = method == 0 ? 8 : 32;
    const struct {
      const char* name;
      talvix::FrameBuffer frame;
    } frames[] = {{"smooth", Smooth(bpp, 9, 1.0)}, {"flat", Smooth(bpp, 24, 0.25)}, {"drawing", Drawing(bpp)}};
    for (const auto& f : frames) {
      for (const auto& size : sizes) {
        if (f.name == std::string("drawing") && size.w < 48) continue;
        // Touching the left and bottom edges, inside, and touching the right
        // and top edges.
        const int xs[] = {size.w / 2, size.w / 2 + (kW - size.w) / 3, kW - size.w + size.w / 2};
        const int ys[] = {size.h / 2, size.h / 2 + (kH - size.h) * 2 / 3, kH - size.h + size.h / 2};
        for (int place = 0; place < 3; ++place) {
          const int cx = xs[place], cy = ys[place];
          SCOPED_TRACE(testing::Message() << "method " << method << ", " << f.name << ", " << size.w << " x " << size.h
                                          << " at " << cx << ", " << cy);
          Instance inst(method);
          inst.ctx.setFrame(u"Input frame", f.frame);
          inst.ctx.setFrame(u"Pattern frame", Cut(f.frame, cx, cy, size.w, size.h));
          const Found found = RunOnce(inst);
          if (!found.result.ok || found.rects.size() != 1) {
            ADD_FAILURE() << talvix::ToUtf8(found.result.error);
            continue;
          }
          EXPECT_EQ(found.rects[0].cx, cx);
          EXPECT_EQ(found.rects[0].cy, cy);
          EXPECT_EQ(found.rects[0].angle, 0);
          EXPECT_GE(found.scores[0], 0.99);
        }
      }
    }
  }
}

// A nearly flat grey pattern (195 to 202) is refused by both methods at both
// depths, not matched on noise.
TEST(PatternMatch, NearlyFlatPatternIsRefusedAtEveryDepth) {
  for (int bpp : {8, 32}) {
    talvix::FrameBuffer flat = talvix::FrameBuffer::make(60, 45, bpp);
    for (int y = 0; y < 45; ++y) {
      for (int x = 0; x < 60; ++x) {
        uint8_t* p = flat.pixel(x, y);
        std::fill_n(p, std::min(bpp / 8, 3), static_cast<uint8_t>(195 + (x + y) * 7 / 104));
      }
    }
    const Scene s = MakeScene(bpp, {});
    for (int method : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "bpp " << bpp << " method " << method);
      Instance inst(method);
      Prepare(inst.ctx, Scene{flat, s.frame}, 0, 1);
      const talvix::RunResult r = inst.run();
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(talvix::ToUtf8(r.error), "error: Pattern must have some details");
    }
  }
}

}  // namespace
