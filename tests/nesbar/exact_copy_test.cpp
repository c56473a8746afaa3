// A pattern cut from the frame it is searched in is found at its place, at
// every size, on a smooth texture and on a photograph, at the default
// requested correlation and a high one: the coarse grid may meet the copy
// some pixels off, where a fine texture scores little, and must keep it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "gl_test_util.h"
#include "image_io.h"
#include "module_run.h"

namespace {

using talvix::FrameBuffer;

// Noise blurred by three box passes of radius 2 along each axis: a texture
// whose correlation falls to nothing within a few pixels.
FrameBuffer SmoothTexture(int w, int h) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(0, 1);
  std::vector<double> g(static_cast<size_t>(w) * h);
  for (double& v : g) v = noise(rng);
  const auto blur = [&](bool rows) {
    std::vector<double> out(g.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int d = -2; d <= 2; ++d) {
          const int u = rows ? std::clamp(x + d, 0, w - 1) : x, v = rows ? y : std::clamp(y + d, 0, h - 1);
          sum += g[static_cast<size_t>(v) * w + u];
        }
        out[static_cast<size_t>(y) * w + x] = sum / 5;
      }
    g.swap(out);
  };
  for (int i = 0; i < 3; ++i) blur(true), blur(false);
  const auto [lo, hi] = std::minmax_element(g.begin(), g.end());
  FrameBuffer f = FrameBuffer::make(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.pixel(x, y)[0] = static_cast<uint8_t>(255 * (g[static_cast<size_t>(y) * w + x] - *lo) / (*hi - *lo) + 0.5);
  return f;
}

FrameBuffer Cut(const FrameBuffer& picture, int x0, int y0, int w, int h) {
  FrameBuffer f = FrameBuffer::make(w, h, picture.bpp());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::copy_n(picture.pixel(x0 + x, y0 + y), picture.bpp() / 8, f.pixel(x, y));
  return f;
}

// The samples of a binary pattern's rarer value on its grid: with fewer than
// 8 it scores nowhere, by design.
int RareSamples(const FrameBuffer& pattern, int step) {
  int n = 0, white = 0;
  for (int v = 0; v < pattern.depth(); v += step)
    for (int u = 0; u < pattern.width(); u += step, ++n) white += pattern.pixel(u, v)[0] >= 128;
  return std::min(white, n - white);
}

TEST(BothMethods, ExactCopiesOfEverySizeFoundInPlace) {
  REQUIRE_GL();
  std::string error;
  const FrameBuffer photograph = modhost::ReadImage(VISION_SOURCE_DIR "/samples/scene_grey.png", 0, &error);
  ASSERT_TRUE(error.empty()) << error;
  struct Copy {
    int x0, y0, w, h;  // the cut, rows up
    int binaryStep;    // 0: the default (5)
  };
  struct Scene {
    const char* name;
    FrameBuffer frame;
    std::vector<Copy> copies;
  };
  // From a few pixels to most of the smaller frame; on the photograph at
  // places no other matches as well. The smallest pattern's grid at step 5
  // holds 9 samples, too few for a binary pattern.
  const Scene scenes[] = {
      {"smooth texture",
       SmoothTexture(200, 150),
       {{20, 30, 12, 10, 1}, {50, 20, 40, 30, 0}, {30, 40, 90, 70, 0}, {20, 15, 150, 110, 0}, {5, 3, 190, 140, 0}}},
      {"photograph",
       photograph,
       {{234, 63, 12, 10, 1}, {45, 168, 40, 30, 0}, {90, 84, 90, 70, 0}, {72, 63, 150, 110, 0}, {36, 35, 190, 140, 0}}},
  };
  for (const Scene& s : scenes) {
    for (const Copy& c : s.copies) {
      const FrameBuffer pattern = Cut(s.frame, c.x0, c.y0, c.w, c.h);
      for (const char* method : {"gpu_pattern", "gpu_pattern_binary"}) {
        const bool binary = std::string(method) == "gpu_pattern_binary";
        for (double requested : {0.0, 0.98}) {
          SCOPED_TRACE(testing::Message() << s.name << ", " << c.w << " x " << c.h << ", " << method << ", requested "
                                          << (requested > 0 ? std::to_string(requested) : "by default"));
          module_test::MethodRun run("nesbar", method);
          run.ctx.setFrame(u"input frame", s.frame);
          run.ctx.setFrame(u"pattern", pattern);
          run.ctx.setFlags(u"draw outputs into the picture", {false});
          if (requested > 0) run.ctx.setNumbers(u"requested correlation", {requested});
          if (binary && c.binaryStep > 0) run.ctx.setNumbers(u"pattern sampling step", {double(c.binaryStep)});
          const talvix::RunResult result = run();
          ASSERT_TRUE(result.ok) << talvix::ToUtf8(result.error);
          const std::vector<TRectangle> found = run.ctx.rectangles(u"found rectangle");
          if (binary && RareSamples(pattern, c.binaryStep > 0 ? c.binaryStep : 5) < 8) {
            EXPECT_TRUE(found.empty());
            continue;
          }
          EXPECT_EQ(found.size(), 1u);
          if (found.empty()) continue;
          EXPECT_EQ(found[0].cx, c.x0 + c.w / 2);
          EXPECT_EQ(found[0].cy, c.y0 + c.h / 2);
          EXPECT_GT(run.ctx.numbers(u"found correlation").at(0), 0.99);
        }
      }
    }
  }
}

// A copy cut from a fine texture, searched turned and scaled (-30 to 30
// degrees, scales 0.8 to 1.25): the coarse pass finds it without scoring
// every pixel at every pose, and the fine pass does not climb at every pixel.
TEST(GreyPattern, AnExactCopyInATurnedAndScaledSearchAtItsCost) {
  REQUIRE_GL();
  const FrameBuffer frame = SmoothTexture(320, 240);
  const FrameBuffer pattern = Cut(frame, 150, 100, 64, 48);
  module_test::MethodRun run("nesbar", "gpu_pattern");
  run.ctx.setFrame(u"input frame", frame);
  run.ctx.setFrame(u"pattern", pattern);
  run.ctx.setFlags(u"draw outputs into the picture", {false});
  run.ctx.setNumbers(u"begin rotation", {-30});
  run.ctx.setNumbers(u"end rotation", {30});
  run.ctx.setNumbers(u"rotation step", {5});
  run.ctx.setNumbers(u"begin scale", {0.8});
  run.ctx.setNumbers(u"end scale", {1.25});
  run.ctx.setNumbers(u"scale step", {0.1});
  talvix::RunResult result;
  const double seconds = test_cost::CpuSecondsOf([&] { result = run(); });
  ASSERT_TRUE(result.ok) << talvix::ToUtf8(result.error);
  const std::vector<TRectangle> found = run.ctx.rectangles(u"found rectangle");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].cx, 150 + 32);
  EXPECT_EQ(found[0].cy, 100 + 24);
  EXPECT_NEAR(std::remainder(found[0].angle, 360.0), 0.0, 0.01);
  EXPECT_NEAR(run.ctx.numbers(u"found scale").at(0), 1.0, 1e-6);
  EXPECT_GT(run.ctx.numbers(u"found correlation").at(0), 0.99);
  // About 2 s here, as the build before the exact copies were kept (which
  // found this copy too); 8 s where the coarse pass scored every pixel.
  EXPECT_LT(seconds, 6.0);
}

}  // namespace
