// The inscribed and enclosing circles through the exports, on the host's
// OpenGL context, against brute-force references of the same definitions and
// against answers known from the shape on frames too large for those; the
// pick of a radius map on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "cpu_time.h"
#include "gl_test_util.h"
#include "image_io.h"
#include "module_run.h"
#include "pick.h"
#include "talvix/host.hpp"

namespace {

using module_test::MethodRun;
using talvix::FrameBuffer;

TEST(VelkonPick, RowOrderTiesZerosAndNegatives) {
  constexpr float o = velkon::kOffRegion, l = velkon::kPastLimit;
  struct Case {
    const char* what;
    std::vector<float> radii;  // 3 x 2, rows from 0
    bool largest;
    velkon::CirclePick want;
  } cases[] = {
      {"largest, tie keeps the earlier pixel", {0, 2, 0, 2, 1, 0}, true, {1, 0, 2}},
      {"smallest takes a radius of 0 (a one-pixel object)", {o, 3, 0, o, 2.5f, 4}, false, {2, 0, 0}},
      {"smallest ignores what is off the region or past the limit", {o, 3, l, o, 2.5f, 4}, false, {1, 1, 2.5f}},
      {"smallest, tie in a row keeps the lower column", {o, o, o, 1, 1, o}, false, {0, 1, 1}},
      {"no circle: largest", {0, 0, o, l, 0, 0}, true, {0, 0, 0}},
      {"no circle: smallest", {o, o, l, o, l, o}, false, {0, 0, 1e38f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const velkon::CirclePick p = velkon::PickCircle(c.radii.data(), 3, 2, c.largest);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.r, c.want.r);
  }
  using velkon::NoCircle;
  const struct {
    std::vector<float> radii;
    NoCircle why;
  } reasons[] = {
      {{0, 0, 0}, NoCircle::kNoObject},
      {{o, 0, o}, NoCircle::kNoObject},
      {{o, o, o}, NoCircle::kOffRegion},
      {{o, 0, l}, NoCircle::kPastLimit},
  };
  for (const auto& r : reasons) EXPECT_EQ(velkon::WhyNoCircle(r.radii.data(), r.radii.size()), r.why);
}

using Shape = std::function<bool(int, int)>;

FrameBuffer Scene(int w, int h, int bpp, const Shape& inside, uint8_t grey = 255) {
  FrameBuffer f = FrameBuffer::make(w, h, bpp, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inside(x, y))
        for (int c = 0; c < std::min(bpp / 8, 3); ++c) f.pixel(x, y)[c] = grey;
  return f;
}

// The radius maps by their definitions: the distance from an object pixel to
// the nearest pixel outside it (beyond the frame counts as outside), and from
// any pixel to the farthest object pixel; with a region (`allowed`) the
// object is its part in the region and centres lie in the region; radii
// beyond a `limit` above 0 dropped.
velkon::CirclePick Reference(int w, int h, const Shape& inside, bool incircle, const Shape& allowed = nullptr,
                             double limit = 0) {
  std::vector<float> radii(static_cast<size_t>(w) * h, 0.f);
  const auto in = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && inside(x, y) && (!allowed || allowed(x, y));
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double best = incircle ? 1e30 : -1;
      float& at = radii[size_t(y) * w + x];
      if (allowed && !allowed(x, y)) at = velkon::kOffRegion;
      if ((incircle && !in(x, y)) || (allowed && !allowed(x, y))) continue;
      for (int v = -h - 1; v <= 2 * h; ++v) {
        for (int u = -w - 1; u <= 2 * w; ++u) {
          const double d = double(u - x) * (u - x) + double(v - y) * (v - y);
          if (incircle && !in(u, v)) best = std::min(best, d);
          if (!incircle && in(u, v)) best = std::max(best, d);
        }
      }
      const float r = best < 0 ? velkon::kOffRegion : float(std::sqrt(best));
      at = limit > 0 && r > limit ? velkon::kPastLimit : r;
    }
  }
  return velkon::PickCircle(radii.data(), w, h, incircle);
}

struct Found {
  talvix::RunResult result;
  double x, y, r;
  size_t circles;
};

Found RunOn(MethodRun& run, const FrameBuffer& f) {
  run.ctx.setFrame(u"input frame", f);
  Found out{run(), 0, 0, 0, 0};
  const auto number = [&](const char16_t* n) {
    const auto v = run.ctx.numbers(n);
    return v.empty() ? -1.0 : v[0];
  };
  out.x = number(u"X coordinate of the found circle center");
  out.y = number(u"Y coordinate of the found circle center");
  out.r = number(u"radius of the found circle");
  out.circles = module_test::CallsOf(run.ctx.drawList(), "DrawCircle").size();
  return out;
}

TEST(VelkonGpu, CirclesOfShapesMatchTheirDefinitions) {
  REQUIRE_GL();
  constexpr int kW = 29, kH = 23;
  struct Case {
    const char* what;
    Shape inside;
  } cases[] = {
      {"disc", [](int x, int y) { return (x - 13) * (x - 13) + (y - 11) * (y - 11) <= 36; }},
      {"rectangle", [](int x, int y) { return x >= 4 && x <= 20 && y >= 6 && y <= 15; }},
      {"ring",
       [](int x, int y) {
         const int d = (x - 14) * (x - 14) + (y - 11) * (y - 11);
         return d <= 81 && d > 16;
       }},
      // Hulls of one point, of collinear points and of scattered points.
      {"one pixel", [](int x, int y) { return x == 20 && y == 7; }},
      {"part of a row", [](int x, int y) { return y == 15 && x >= 3 && x <= 24; }},
      {"a diagonal", [](int x, int y) { return x == y + 4 && y >= 2 && y <= 19; }},
      {"scattered", [](int x, int y) { return (x * 7 + y * 13) % 17 == 0 && (x * y) % 5 == 1; }},
      {"everything", [](int, int) { return true; }},
  };
  for (const Case& c : cases) {
    for (int method : {0, 1}) {
      const velkon::CirclePick want = Reference(kW, kH, c.inside, method == 0);
      for (int bpp : {8, 32}) {
        SCOPED_TRACE(testing::Message() << c.what << ", method " << method << ", " << bpp << " bpp");
        MethodRun run("velkon", method == 0 ? "gpu_incircle" : "gpu_outcircle");
        const Found f = RunOn(run, Scene(kW, kH, bpp, c.inside));
        ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
        EXPECT_EQ(f.x, want.x);
        EXPECT_EQ(f.y, want.y);
        EXPECT_NEAR(f.r, want.r, 1e-4);
        // The enclosing circle of one pixel has radius 0: nothing to draw.
        EXPECT_EQ(f.circles, want.r > 0 ? 1u : 0u);
        EXPECT_EQ(module_test::CallsOf(run.ctx.drawList(), "DrawLine").size(), want.r > 0 ? 2u : 0u);
      }
    }
  }
}

// The smallest frame: its one pixel is the object, and both circles have it
// as their centre.
TEST(VelkonGpu, AOnePixelFrameHasBothCircles) {
  REQUIRE_GL();
  for (int bpp : {8, 24, 32}) {
    for (int method : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", " << bpp << " bpp");
      MethodRun run("velkon", method == 0 ? "gpu_incircle" : "gpu_outcircle");
      const Found f = RunOn(run, FrameBuffer::make(1, 1, bpp, 255));
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      EXPECT_EQ(f.x, 0.0);
      EXPECT_EQ(f.y, 0.0);
      EXPECT_EQ(f.r, method == 0 ? 1.0 : 0.0);
    }
  }
}

TEST(VelkonGpu, NoObjectThresholdAndLimit) {
  REQUIRE_GL();
  const Shape disc = [](int x, int y) { return (x - 10) * (x - 10) + (y - 9) * (y - 9) <= 25; };
  const FrameBuffer dim = Scene(21, 19, 8, disc, 100);  // grey 0.39
  const FrameBuffer bright = Scene(21, 19, 8, disc);
  // No circle is no answer: the run is refused, naming why, and writes and
  // draws nothing.
  const std::u16string in = u"error: No inscribed circle was found: ", out = u"error: No enclosing circle was found: ";
  const TRectangularRegion offFrame{-30, 9, 10, 10, 0}, corner{2, 2, 4, 4, 0}, middle{10.5, 9.5, 7, 7, 0};
  struct Refusal {
    const char* method;
    const FrameBuffer& frame;
    const TRectangularRegion* region;
    double limit;  // 0: not set
    std::u16string error;
  } refusals[] = {
      {"gpu_incircle", dim, nullptr, 0, in + u"no pixel reaches the threshold"},
      {"gpu_incircle", bright, &offFrame, 0, in + u"the region holds no pixel of the frame"},
      {"gpu_incircle", bright, &corner, 0, in + u"no pixel of the region reaches the threshold"},
      {"gpu_incircle", bright, nullptr, 0.5, in + u"every circle exceeds the size limit"},
      {"gpu_incircle", bright, &corner, 0.5, in + u"no pixel of the region reaches the threshold"},
      {"gpu_outcircle", dim, nullptr, 0, out + u"no pixel reaches the threshold"},
      {"gpu_outcircle", dim, &corner, 0, out + u"no pixel of the region reaches the threshold"},
      {"gpu_outcircle", bright, &corner, 0, out + u"no pixel of the region reaches the threshold"},
      {"gpu_outcircle", bright, nullptr, 2, out + u"every circle exceeds the size limit"},
      {"gpu_outcircle", bright, &offFrame, 0, out + u"the region holds no pixel of the frame"},
      {"gpu_outcircle", bright, &offFrame, 2, out + u"the region holds no pixel of the frame"},
      {"gpu_outcircle", bright, &middle, 2, out + u"every circle centred in the region exceeds the size limit"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(testing::Message() << c.method << ": " << talvix::ToUtf8(c.error));
    MethodRun run("velkon", c.method);
    if (c.region) run.ctx.setRegions(u"region for finding", {*c.region});
    if (c.limit > 0) run.ctx.setNumbers(u"size limit", {c.limit});
    const Found f = RunOn(run, c.frame);
    EXPECT_FALSE(f.result.ok);
    EXPECT_EQ(f.result.error, c.error);
    for (double v : {f.x, f.y, f.r}) EXPECT_EQ(v, -1.0);  // not written
    EXPECT_TRUE(run.ctx.drawList().empty());
  }
  {
    // A limit that a circle meets still finds it.
    MethodRun out("velkon", "gpu_outcircle");
    out.ctx.setNumbers(u"size limit", {6});
    const Found b = RunOn(out, Scene(21, 19, 8, disc));
    EXPECT_TRUE(b.result.ok) << talvix::ToUtf8(b.result.error);
    EXPECT_EQ(b.x, 10.0);
    EXPECT_EQ(b.y, 9.0);
    EXPECT_EQ(b.r, 5.0);
  }
  {
    // A threshold of -0.3 is used as 0.3: the dim disc is an object.
    MethodRun in("velkon", "gpu_incircle");
    in.ctx.setNumbers(u"threshold", {-0.3});
    const Found a = RunOn(in, dim);
    const velkon::CirclePick want = Reference(21, 19, disc, true);
    EXPECT_EQ(a.x, want.x);
    EXPECT_EQ(a.y, want.y);
    EXPECT_NEAR(a.r, want.r, 1e-4);
    EXPECT_TRUE(in.ctx.warnings().empty());
  }
  {
    // Above 1 becomes 1, with the warning; a limit zeroes larger radii.
    MethodRun in("velkon", "gpu_incircle");
    in.ctx.setNumbers(u"threshold", {1.5});
    in.ctx.setNumbers(u"size limit", {2.5});
    const Found a = RunOn(in, Scene(21, 19, 8, disc));
    EXPECT_EQ(in.ctx.warnings().size(), 1u);
    EXPECT_GT(a.r, 0.0);
    EXPECT_LE(a.r, 2.5);
  }
}

TEST(VelkonGpu, RegionAndANewFrameSize) {
  REQUIRE_GL();
  // A large and a small disc; the region holds the small one only.
  const Shape two = [](int x, int y) {
    return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 64 || (x - 28) * (x - 28) + (y - 10) * (y - 10) <= 9;
  };
  MethodRun in("velkon", "gpu_incircle");
  Found a = RunOn(in, Scene(36, 21, 8, two));
  EXPECT_EQ(a.x, 10.0);
  in.ctx.setRegions(u"region for finding", {TRectangularRegion{28, 10, 9, 9, 0}});
  a = RunOn(in, Scene(36, 21, 8, two));
  EXPECT_EQ(a.x, 28.0);
  EXPECT_EQ(a.y, 10.0);
  EXPECT_NEAR(a.r, std::sqrt(10.0), 1e-4);  // (31, 11) is the nearest pixel off the small disc
  // The next frame is larger: the radius texture and target follow it.
  in.ctx.setRegions(u"region for finding", {});
  const Shape far = [](int x, int y) { return (x - 40) * (x - 40) + (y - 25) * (y - 25) <= 16; };
  a = RunOn(in, Scene(50, 31, 8, far));
  EXPECT_EQ(a.x, 40.0);
  EXPECT_EQ(a.y, 25.0);
  EXPECT_NEAR(a.r, std::sqrt(17.0), 1e-4);
}

}  // namespace

namespace {

// The region bounds what is measured: the object is its part in the region,
// for both circles. A one-pixel region beside a white block holds no object
// however near the block; a strip across a disc measures the part it holds.
TEST(VelkonGpu, TheRegionBoundsTheObject) {
  REQUIRE_GL();
  constexpr int kW = 120, kH = 40;
  const Shape disc = [](int x, int y) { return (x - 94) * (x - 94) + (y - 20) * (y - 20) <= 100; };
  const Shape block = [](int x, int y) { return x >= 60 && x < 70 && y >= 15 && y < 25; };
  const Shape both = [&](int x, int y) { return disc(x, y) || block(x, y); };
  const Shape pixel = [](int x, int y) { return x == 15 && y == 20; };  // 45 px left of the block
  const Shape inBlock = [](int x, int y) { return x == 62 && y == 17; };
  const Shape strip = [](int x, int) { return x >= 88 && x <= 91; };  // across the disc's left half
  struct Case {
    const char* what;
    TRectangularRegion region;
    Shape allowed;
    double limit;  // 0: none
  } cases[] = {
      {"one pixel off the object", {15.5, 20.5, 1, 1, 0}, pixel, 0},
      {"one pixel of the block", {62.5, 17.5, 1, 1, 0}, inBlock, 0},
      {"a strip across the disc", {90, 20, 4, 40, 0}, strip, 0},
      {"a strip across the disc, limit met", {90, 20, 4, 40, 0}, strip, 12},
      {"a strip across the disc, limit not met", {90, 20, 4, 40, 0}, strip, 5},
      {"the whole frame", {60, 20, 120, 40, 0}, nullptr, 0},
  };
  for (const Case& c : cases) {
    for (int method : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.what << ", method " << method);
      const velkon::CirclePick want = Reference(kW, kH, both, method == 0, c.allowed, c.limit);
      MethodRun run("velkon", method == 0 ? "gpu_incircle" : "gpu_outcircle");
      run.ctx.setRegions(u"region for finding", {c.region});
      if (c.limit > 0) run.ctx.setNumbers(u"size limit", {c.limit});
      const Found f = RunOn(run, Scene(kW, kH, 8, both));
      if (method == 0 ? want.r <= 0 : want.r >= 1e38f) {
        EXPECT_FALSE(f.result.ok);
        EXPECT_EQ(f.r, -1.0);  // not written
        const std::u16string why = c.limit > 0 ? u"every circle centred in the region exceeds the size limit"
                                               : u"no pixel of the region reaches the threshold";
        EXPECT_EQ(f.result.error, (method == 0 ? u"error: No inscribed circle was found: "
                                               : u"error: No enclosing circle was found: ") +
                                      why);
        continue;
      }
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      EXPECT_EQ(f.x, want.x);
      EXPECT_EQ(f.y, want.y);
      EXPECT_NEAR(f.r, want.r, 1e-4);
    }
  }
}

// A region drawn round the object holds all of it: a pixel belongs to the
// region by the host's rule (-w/2 <= u < w/2, pixel x at x), also when the
// region's edges fall on pixel centres as the rasteriser sees them.
TEST(VelkonGpu, ARegionTheSizeOfTheObjectHoldsAllOfIt) {
  REQUIRE_GL();
  const Shape block = [](int x, int y) { return x >= 8 && x <= 11 && y >= 8 && y <= 11; };
  const Shape all = [](int, int) { return true; };
  const struct {
    const char* what;
    int size;
    Shape object;
    TRectangularRegion region;
  } cases[] = {
      {"the block's own box", 20, block, {9.5, 9.5, 4, 4, 0}},
      {"the block's box on whole pixels", 20, block, {10, 10, 4, 4, 0}},
      {"the block's box turned a quarter", 20, block, {9.5, 9.5, 4, 4, 90}},
      {"a larger region", 20, block, {10, 10, 8, 8, 0}},
      {"a 2 x 2 frame's own box", 2, all, {0.5, 0.5, 2, 2, 0}},
      {"a 2 x 2 frame as a whole", 2, all, {1, 1, 2, 2, 0}},
  };
  for (const auto& c : cases) {
    const double a = c.region.angle * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
    const Shape allowed = [&](int x, int y) {
      const double dx = x - c.region.cx, dy = y - c.region.cy;
      const double u = std::round((dx * cs + dy * sn) * 1e9) / 1e9, v = std::round((-dx * sn + dy * cs) * 1e9) / 1e9;
      return u >= -c.region.width / 2 && u < c.region.width / 2 && v >= -c.region.height / 2 && v < c.region.height / 2;
    };
    for (int method : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.what << ", method " << method);
      const velkon::CirclePick want = Reference(c.size, c.size, c.object, method == 0, allowed);
      const velkon::CirclePick whole = Reference(c.size, c.size, c.object, method == 0);
      EXPECT_EQ(want.r, whole.r);  // the region holds the whole object
      MethodRun run("velkon", method == 0 ? "gpu_incircle" : "gpu_outcircle");
      run.ctx.setRegions(u"region for finding", {c.region});
      const Found f = RunOn(run, Scene(c.size, c.size, 8, c.object));
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      EXPECT_EQ(f.x, want.x);
      EXPECT_EQ(f.y, want.y);
      EXPECT_NEAR(f.r, want.r, 1e-4);
    }
  }
}

TEST(VelkonGpu, SceneEnclosingCircleHoldsEveryObjectPixel) {
  REQUIRE_GL();
  std::string error;
  const FrameBuffer scene = modhost::ReadImage(VISION_SOURCE_DIR "/samples/scene_grey.png", 0, &error);
  ASSERT_FALSE(scene.empty()) << error;
  MethodRun run("velkon", "gpu_outcircle");
  run.ctx.setNumbers(u"threshold", {0.5});
  run.ctx.setNumbers(u"size limit", {0});
  const Found f = RunOn(run, scene);
  ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
  int object = 0, outside = 0;
  for (int y = 0; y < scene.depth(); ++y) {
    for (int x = 0; x < scene.width(); ++x) {
      if (*scene.pixel(x, y) < 128) continue;
      ++object;
      if ((x - f.x) * (x - f.x) + (y - f.y) * (y - f.y) > f.r * f.r * (1 + 1e-6)) ++outside;
    }
  }
  EXPECT_EQ(object, 64006);
  EXPECT_EQ(outside, 0);
  // The smallest circle over the object's pixel centres, computed apart; the
  // method's centre is a pixel, so within a pixel of it.
  EXPECT_GE(f.r, 199.30002);
  EXPECT_LE(f.r, 199.30002 + 1);
}

// Frames where the old programs ran past the renderer's loop cap, answered
// by the shape: a full white square's inscribed circle reaches the frame's
// edge from its middle pixel.
TEST(VelkonGpu, InscribedCircleOfLargeSquares) {
  REQUIRE_GL();
  for (int side : {509, 601}) {
    SCOPED_TRACE(side);
    MethodRun run("velkon", "gpu_incircle");
    const Found f = RunOn(run, FrameBuffer::make(side, side, 8, 255));
    ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
    EXPECT_EQ(f.x, (side - 1) / 2);
    EXPECT_EQ(f.y, (side - 1) / 2);
    EXPECT_EQ(f.r, (side + 1) / 2);
  }
}

TEST(VelkonGpu, FullHdFramesAnsweredWithinBoundedCpu) {
  REQUIRE_GL();
  // A disc of radius 500: its centre pixel is sqrt(500^2 + 1) from the
  // nearest pixel off it and 500 from the farthest on it. A white frame: the
  // first middle pixel, 540 from the edge; the smallest farthest corner
  // is 960 x 540 away, first at (959, 539).
  const Shape disc = [](int x, int y) { return (x - 1000) * (x - 1000) + (y - 520) * (y - 520) <= 250000; };
  struct Case {
    const char* what;
    FrameBuffer frame;
    velkon::CirclePick in, out;
  } cases[] = {
      {"disc", Scene(1920, 1080, 32, disc), {1000, 520, 500.001f}, {1000, 520, 500}},
      {"white", FrameBuffer::make(1920, 1080, 8, 255), {539, 539, 540}, {959, 539, 1101.4536f}},
  };
  const test_cost::CpuStopwatch clock;
  for (const Case& c : cases) {
    for (const char* method : {"gpu_incircle", "gpu_outcircle"}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << method);
      const velkon::CirclePick& want = method[4] == 'i' ? c.in : c.out;
      MethodRun run("velkon", method);
      const Found f = RunOn(run, c.frame);
      ASSERT_TRUE(f.result.ok) << talvix::ToUtf8(f.result.error);
      EXPECT_EQ(f.x, want.x);
      EXPECT_EQ(f.y, want.y);
      EXPECT_NEAR(f.r, want.r, 1e-3);
    }
  }
  // Seconds on a software renderer; the program that visited every pixel
  // for every pixel took hours here.
  EXPECT_LT(clock.seconds(), 60.0);
}

TEST(VelkonGpu, FramesBeyondTheBoundsAreRefused) {
  REQUIRE_GL();
  struct Case {
    int w, h;
    std::u16string error;
  } cases[] = {
      {4097, 4096,
       u"error: The frame of 4097 x 4096 pixels is beyond the 16777216 pixels (4096 x 4096), at most 8192 a side, that "
       u"these circles are found in"},
      {8193, 2,
       u"error: The frame of 8193 x 2 pixels is beyond the 16777216 pixels (4096 x 4096), at most 8192 a side, that "
       u"these circles are found in"},
  };
  for (const Case& c : cases) {
    for (const char* method : {"gpu_incircle", "gpu_outcircle"}) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << method);
      MethodRun run("velkon", method);
      const Found f = RunOn(run, FrameBuffer::make(c.w, c.h, 8, 255));
      EXPECT_FALSE(f.result.ok);
      EXPECT_EQ(f.result.error, c.error);
      EXPECT_EQ(f.circles, 0u);
    }
  }
}

}  // namespace
