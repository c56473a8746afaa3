// The pattern search on a cluttered scene, through the method object so that
// the sample points' seed can be fixed: the best match is the true one
// whichever thread count walks the region, and stored records never lie within
// the merge distance of each other.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "busy_threads.h"
#include "image_io.h"
#include "kelmar_rig.h"
#include "modules/kelmar/pattern/pattern_match.h"
#include "modules/kelmar/pattern/sampling.h"
#include "pattern_scene.h"

namespace {

using kelmar_test::FromTextures;
using kelmar_test::Paste;
using kelmar_test::Texture;

constexpr int kSide = 64;
constexpr double kTurn = 25;
constexpr double kFineStep = 3;  // degrees, for a 64-pixel pattern

// Fine detail over coarse shading, as on a photographed surface.
std::vector<float> Surface(int w, int h, uint32_t seed) {
  const std::vector<float> coarse = Texture(w, h, 14, seed), fine = Texture(w, h, 5, seed + 1);
  std::vector<float> out(coarse.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = 0.45f * coarse[i] + 0.55f * fine[i];
  return out;
}

// Pixel noise of about +-amplitude, so that a copy correlates less.
void Roughen(talvix::FrameBuffer& f, int amplitude, uint32_t seed) {
  for (int y = 0; y < f.depth(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t& p = f.pixel(x, y)[0];
      p = static_cast<uint8_t>(std::clamp(p + static_cast<int>((seed >> 8) % (2 * amplitude + 1)) - amplitude, 0, 255));
    }
  }
}

struct Clutter {
  talvix::FrameBuffer pattern, frame;
  double x, y;  // the pattern's centre
};

using Ring = std::vector<std::array<double, 2>>;

// The pattern turned 25 degrees at the frame's centre, ringed by rougher
// copies of itself at the same turn, at the given offsets (well beyond the
// merge distance): each a distinct, weaker match.
Clutter MakeClutter(const Ring& ring, int width, int height) {
  Clutter c{FromTextures(kSide, kSide, 8, {Surface(kSide, kSide, 31)}),
            FromTextures(width, height, 8, {Surface(width, height, 57)}), width / 2.0, height / 2.0};
  uint32_t seed = 5;
  for (const auto& d : ring) {
    talvix::FrameBuffer copy = FromTextures(kSide, kSide, 8, {Surface(kSide, kSide, 31)});
    Roughen(copy, 35, seed += 17);
    Paste(c.frame, copy, c.x + d[0], c.y + d[1], kTurn);
  }
  Paste(c.frame, c.pattern, c.x, c.y, kTurn);
  return c;
}

uint32_t g_seed = 1;
uint32_t FixedSeed() { return g_seed; }

struct Direct : kelmar_test::DirectRun<kelmar::CPatternMatch> {
  Direct() : DirectRun(0, 0) {}
};

// The search input of the clutter scene, "Minimal matching score" 0.5.
void Prepare(Direct& d, const Clutter& c, int count) {
  d.ctx.setFrame(u"Input frame", c.frame);
  d.ctx.setFrame(u"Pattern frame", c.pattern);
  d.ctx.setNumbers(u"Allowed rotation", {45});
  d.ctx.setNumbers(u"Maximum number of pattern occurancies", {static_cast<double>(count)});
  d.ctx.setNumbers(u"Minimal matching score", {0.5});
  d.ctx.setFlags(u"Show results", {false});
}

// Fixes the sample points' seed for one test and restores the thread count.
struct FixedSeedScope {
  FixedSeedScope() { kelmar::SetSeedSource(FixedSeed); }
  ~FixedSeedScope() {
    kelmar::SetSeedSource(nullptr);
    omp_set_num_threads(threads);
  }
  int threads = omp_get_max_threads();
};

// Whichever thread stores a weaker neighbour first, the true match is still
// searched and comes out best.
TEST(PatternSearch, BestMatchIsTheTrueOneAmongClutter) {
  FixedSeedScope scope;
  const Clutter c = MakeClutter({{-56, 0}, {56, 0}, {0, -56}, {0, 56}, {-40, -40}, {40, 40}}, 320, 260);
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      g_seed = seed;
      Direct d;
      Prepare(d, c, 1);
      ASSERT_TRUE(d.run()) << talvix::ToUtf8(d.err.data());
      const TRectangle r = d.ctx.rectangles(u"Output rectangle").at(0);
      const std::string where = "threads " + std::to_string(threads) + " seed " + std::to_string(seed) + " at " +
                                std::to_string(r.cx) + ", " + std::to_string(r.cy);
      EXPECT_LE(std::hypot(r.cx - c.x, r.cy - c.y), 3.0) << where;
      EXPECT_LE(std::fabs(r.angle - kTurn), kFineStep) << where;
    }
  }
}

// With room for every match, each piece of clutter is its own record and no
// match is kept twice.
TEST(PatternSearch, NoTwoRecordsWithinTheMergeDistance) {
  FixedSeedScope scope;
  const Clutter c = MakeClutter({{-68, 0}, {68, 0}, {0, -68}, {0, 68}, {-60, -60}, {60, 60}}, 300, 260);
  const double merge2 = (kSide * kSide + kSide * kSide) / 16.0;
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      g_seed = seed;
      Direct d;
      Prepare(d, c, 50);
      ASSERT_TRUE(d.run()) << talvix::ToUtf8(d.err.data());
      const std::vector<TRectangle> r = d.ctx.rectangles(u"Output rectangle");
      EXPECT_GE(r.size(), 7u) << "the object and its six rougher copies, threads " << threads;
      for (size_t i = 0; i < r.size(); ++i) {
        for (size_t j = i + 1; j < r.size(); ++j) {
          const double dx = r[i].cx - r[j].cx, dy = r[i].cy - r[j].cy;
          EXPECT_GE(dx * dx + dy * dy, merge2) << "records " << i << " and " << j << " at " << r[i].cx << ", "
                                               << r[i].cy << ", threads " << threads << " seed " << seed;
        }
      }
    }
  }
}

// Whatever points the seed draws (the clock drew them once), the sample
// scene's copy is found at its place with the correlation of all its pixels,
// at every thread count, with a region one pixel past the frame and with the
// exact frame: the climb crosses part bounds and the points tried are the
// same.
TEST(PatternSearch, SampleSceneCopyUnderAnySeedAndThreadCount) {
  FixedSeedScope scope;
  std::string error;
  const talvix::FrameBuffer scene = modhost::ReadImage(VISION_SOURCE_DIR "/samples/scene_grey.png", 0, &error);
  ASSERT_TRUE(error.empty()) << error;
  const talvix::FrameBuffer pattern = kelmar_test::Cut(scene, 140, 140, 80, 60);
  const TRectangularRegion regions[] = {{160, 120, 322, 242, 0}, {160, 120, 320, 240, 0}};
  for (const TRectangularRegion& region : regions) {
    for (int threads : {1, 2, 8}) {
      omp_set_num_threads(threads);
      for (uint32_t seed : {1u, 23770u, 95041u, 142555u}) {
        SCOPED_TRACE(testing::Message() << "width " << region.width << ", " << threads << " threads, seed " << seed);
        g_seed = seed;
        Direct d;
        d.ctx.setFrame(u"Input frame", scene);
        d.ctx.setFrame(u"Pattern frame", pattern);
        d.ctx.setRegions(u"Region", {region});
        d.ctx.setNumbers(u"Allowed rotation", {0});
        d.ctx.setFlags(u"Show results", {false});
        ASSERT_TRUE(d.run()) << talvix::ToUtf8(d.err.data());
        const TRectangle r = d.ctx.rectangles(u"Output rectangle").at(0);
        EXPECT_EQ(r.cx, 140);
        EXPECT_EQ(r.cy, 140);
        EXPECT_EQ(d.ctx.numbers(u"Matching confidence").at(0), 1.0);
      }
    }
  }
}

// Every rectangle and confidence of a run, for comparing two runs.
std::vector<std::array<double, 4>> Answer(const kelmar_test::DirectRun<kelmar::CPatternMatch>& d) {
  std::vector<std::array<double, 4>> out;
  const std::vector<TRectangle> r = d.ctx.rectangles(u"Output rectangle");
  const std::vector<double> c = d.ctx.numbers(u"Matching confidence");
  for (size_t i = 0; i < r.size(); ++i) out.push_back({r[i].cx, r[i].cy, r[i].angle, i < c.size() ? c[i] : -1});
  return out;
}

// Noise on a photographed scene leaves several weak look-alikes, which threads
// sharing their marks found or missed as the threads happened to meet them:
// every run, at every thread count, must give the 1-thread answer.
TEST(PatternSearch, SameAnswerAtEveryThreadCount) {
  FixedSeedScope scope;
  kelmar::SetSeedSource(nullptr);  // the pattern's own seed, as a user's run takes it
  struct Case {
    const char* picture;
    int method, cx, cy, w, h, noise, rotation, count;
  };
  const Case cases[] = {{"scene_grey.png", 0, 140, 140, 80, 60, 20, 180, 5},
                        {"scene_grey.png", 1, 140, 140, 80, 60, 12, 180, 5},
                        {"scene_colour.png", 0, 220, 80, 60, 60, 0, 20, 3}};
  for (const Case& k : cases) {
    std::string error;
    talvix::FrameBuffer scene = modhost::ReadImage(std::string(VISION_SOURCE_DIR "/samples/") + k.picture, 0, &error);
    ASSERT_TRUE(error.empty()) << error;
    const talvix::FrameBuffer pattern = kelmar_test::Cut(scene, k.cx, k.cy, k.w, k.h);
    const int bytes = scene.bpp() / 8;
    uint32_t noise = 7;
    for (int y = 0; y < scene.depth(); ++y) {
      for (int x = 0; x < scene.width(); ++x) {
        for (int b = 0; b < std::min(bytes, 3); ++b) {
          noise = noise * 1664525u + 1013904223u;
          uint8_t& p = scene.pixel(x, y)[b];
          const int spread = static_cast<int>((noise >> 8) % (2 * k.noise + 1)) - k.noise;
          p = static_cast<uint8_t>(std::clamp(p + spread, 0, 255));
        }
      }
    }
    std::vector<std::array<double, 4>> first;
    const busy_test::BusyThreads busy;
    for (int threads : busy_test::kThreadCounts) {
      SCOPED_TRACE(testing::Message() << k.picture << " at " << k.cx << ", " << k.cy << ", method " << k.method << ", "
                                      << threads << " threads");
      omp_set_num_threads(threads);
      kelmar_test::DirectRun<kelmar::CPatternMatch> d(k.method, k.method);
      d.ctx.setFrame(u"Input frame", scene);
      d.ctx.setFrame(u"Pattern frame", pattern);
      d.ctx.setNumbers(u"Allowed rotation", {static_cast<double>(k.rotation)});
      d.ctx.setNumbers(u"Maximum number of pattern occurancies", {static_cast<double>(k.count)});
      d.ctx.setNumbers(u"Minimal matching score", {0.6});
      d.ctx.setFlags(u"Show results", {false});
      ASSERT_TRUE(d.run()) << talvix::ToUtf8(d.err.data());
      if (first.empty()) {
        first = Answer(d);
        ASSERT_FALSE(first.empty());
        // The copy itself comes first.
        EXPECT_LE(std::hypot(first[0][0] - k.cx, first[0][1] - k.cy), 2.0);
      } else {
        EXPECT_EQ(Answer(d), first);
      }
    }
  }
}

}  // namespace
