// The run sequence and render frame, through the module built beside probe
// shaders: the HSL pass inverts, the denoise pass adds one grey level.
#include <cmath>

#include "mirvok_rig.h"
#include "talvix.h"

namespace {

using namespace mirvok_test;
using module_test::MethodRun;

struct Inside {
  int state;  // 1 inside, -1 outside, 0 on the border (not checked)
};

// Where a pixel centre lies against a rotated rectangle, with a margin.
int Where(const TRectangularRegion& r, int x, int y) {
  const double a = r.angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // The offset is taken from the pixel centre (x + 0.5, y + 0.5), not from its corner.
  const double dx = x + 0.5 - r.cx, dy = y + 0.5 - r.cy;
  // Rotating the offset by minus the angle gives u and v, the absolute distances along the
  // rectangle's own width and height axes.
  const double u = std::abs(dx * c + dy * s), v = std::abs(-dx * s + dy * c);
  // A margin of one pixel on each side keeps rasteriser rounding out of the test. For the square
  // {10, 7, 10, 6, 0}, x = 13 gives u = 3.5 < 4 (inside, if v also fits), x = 14 gives u = 4.5
  // (border, 0), and x = 16 gives u = 6.5 > 6 (outside).
  if (u < r.width / 2 - 1 && v < r.height / 2 - 1) return 1;
  if (u > r.width / 2 + 1 || v > r.height / 2 + 1) return -1;
  return 0;
}

// The HSL probe pass inverts each channel inside the region. Outside it, the source is copied
// unless the copy flag is given as false, and then it is black. With no region, Where is never
// called and every pixel counts as inside, so the copy flag has no effect.
TEST(MirvokRender, FilterConfinedToRegionCopyOutside) {
  REQUIRE_GL();
  const TRectangularRegion square{10, 7, 10, 6, 0}, turned{11, 8, 12, 7, 30};
  const struct Case {
    const char* name;
    const TRectangularRegion* region;
    int copy;  // -1 missing, else the flag
  } cases[] = {
      {"no region", nullptr, -1},      {"no region, copy off", nullptr, 0}, {"region, copy missing", &square, -1},
      {"region, copy on", &square, 1}, {"region, copy off", &square, 0},    {"turned region", &turned, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both depths are run because ToPicture spreads an 8-bit grey byte over all three channels,
    // while a 32-bit frame has separate channels.
    for (int bpp : {8, 32}) {
      MethodRun run(kProbe, "gpu_HSL_filter");
      // The fixed seed makes every case and depth start from the same source.
      const auto src = RandomFrame(21, 15, bpp, 7);
      run.ctx.setFrame(u"input frame", src);
      if (k.region) run.ctx.setRegions(u"activity region", {*k.region});
      if (k.copy >= 0) run.ctx.setFlags(u"copy region neighborhood into the image", {k.copy == 1});
      const auto r = run();
      ASSERT_TRUE(r.ok) << Utf8(r.error);
      const auto* out = run.ctx.frame(u"output frame");
      ASSERT_NE(out, nullptr);
      const Picture in = ToPicture(src);
      int inside = 0, outside = 0;
      for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 21; ++x) {
          const int where = k.region ? Where(*k.region, x, y) : 1;
          // Border pixels within one pixel of an edge are skipped and counted on neither side.
          if (where == 0) continue;
          (where > 0 ? inside : outside)++;
          for (int c = 0; c < 3; ++c) {
            const int s = static_cast<int>(std::lround(in.at(x, y, c) * 255));
            // For example, a source byte of 40 is expected as 215 inside, and outside as 40, or as
            // 0 when copy is 0.
            const int expected = where > 0 ? 255 - s : (k.copy != 0 ? s : 0);
            ASSERT_EQ(Channel(*out, x, y, c), expected) << "bpp " << bpp << " at (" << x << ", " << y << ")";
          }
        }
      }
      // These counts make sure the margins left pixels on each side to check, so an empty loop
      // cannot pass.
      EXPECT_GT(inside, 0);
      if (k.region) {
        EXPECT_GT(outside, 0);
      }
    }
  }
}

// A region drawn round a patch, its edges on half pixels, filters the whole
// patch and nothing beside it: a pixel is in the region by the host's rule
// (pixel x at x, -w/2 <= u < w/2), not by where its centre falls for the
// rasteriser.
TEST(MirvokRender, ARegionRoundAPatchFiltersAllOfIt) {
  REQUIRE_GL();
  const struct {
    const char* what;
    TRectangularRegion region;
  } cases[] = {
      {"a 4 x 4 patch's own box", {9.5, 7.5, 4, 4, 0}},
      {"the same turned a quarter", {9.5, 7.5, 4, 4, 90}},
      {"a 2 x 2 patch's own box", {3.5, 2.5, 2, 2, 0}},
      {"the frame's own box", {10, 7, 21, 15, 0}},
  };
  const auto src = RandomFrame(21, 15, 32, 11);
  const Picture in = ToPicture(src);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MethodRun run(kProbe, "gpu_HSL_filter");
    run.ctx.setFrame(u"input frame", src);
    run.ctx.setRegions(u"activity region", {k.region});
    const auto r = run();
    ASSERT_TRUE(r.ok) << Utf8(r.error);
    const auto* out = run.ctx.frame(u"output frame");
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 21; ++x) {
        // The reference is the host's own test at integer pixel coordinates with no margin. This
        // makes half-pixel region edges decide exactly, unlike Where's centre-based check with a
        // border band.
        const bool inside = PixelInRectangularRegion(nullptr, &k.region, TPoint{double(x), double(y)}, 0, 0);
        const int s = static_cast<int>(std::lround(in.at(x, y, 0) * 255));
        // Only the red channel is compared, which is enough to tell inverted from copied.
        ASSERT_EQ(Channel(*out, x, y, 0), inside ? 255 - s : s) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

// A rectangle is drawn only when a region is present and the draw flag is given as true. A missing
// flag counts as off.
TEST(MirvokRender, OutputsRectangleIsTheRegionWhenAsked) {
  REQUIRE_GL();
  const TRectangularRegion region{9, 6, 8, 5, 15};
  const struct Case {
    const char* name;
    bool region;
    int draw;  // -1 missing
    size_t rectangles;
  } cases[] = {
      {"draw on", true, 1, 1},
      {"draw missing", true, -1, 0},
      {"draw off", true, 0, 0},
      {"no region", false, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MethodRun run(kProbe, "gpu_denoise_filter");
    run.ctx.setFrame(u"input frame", RandomFrame(17, 11, 32, 3));
    if (k.region) run.ctx.setRegions(u"activity region", {region});
    if (k.draw >= 0) run.ctx.setFlags(u"draw outputs into the image", {k.draw == 1});
    ASSERT_TRUE(run().ok);
    const auto rects = module_test::CallsOf(run.ctx.drawList(), "DrawRectangle");
    ASSERT_EQ(rects.size(), k.rectangles);
    if (!rects.empty()) {
      // Only the first five arguments are compared, against the region's centre, size and angle in
      // that order.
      const std::vector<double> first(rects[0].args.begin(), rects[0].args.begin() + 5);
      EXPECT_EQ(first, (std::vector<double>{region.cx, region.cy, region.width, region.height, region.angle}));
    }
  }
}

// Each pass adds one grey level; the passes read one another's results, the
// last one lands in the host's picture, and only inside the region.
TEST(MirvokRender, IterationsEachReadThePreviousPass) {
  REQUIRE_GL();
  const struct Case {
    double iterations;  // NaN: input missing
    int passes;
    bool warned;
  } cases[] = {
      {NAN, 5, false}, {1, 1, false}, {2, 2, false}, {7.9, 7, false}, {100, 100, false}, {0, 1, true}, {250, 100, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.iterations);
    MethodRun run(kProbe, "gpu_denoise_filter");
    // The grey level 10 leaves room for up to 100 added levels within a byte.
    run.ctx.setFrame(u"input frame", talvix::FrameBuffer::make(7, 5, 8, 10));
    if (!std::isnan(k.iterations)) run.ctx.setNumbers(u"number of iterations", {k.iterations});
    ASSERT_TRUE(run().ok);
    const auto* out = run.ctx.frame(u"output frame");
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(Channel(*out, x, y, 1), 10 + k.passes);
    EXPECT_EQ(run.ctx.warnings().size(), k.warned ? 1u : 0u);
  }
}

TEST(MirvokRender, IterationsAfterSizeChangeAndInsideRegion) {
  REQUIRE_GL();
  // One run object serves all three sizes, so the iteration textures must be rebuilt whenever the
  // frame size changes.
  MethodRun run(kProbe, "gpu_denoise_filter");
  run.ctx.setNumbers(u"number of iterations", {3});
  const TRectangularRegion region{8, 6, 8, 6, 0};
  const int sizes[][2] = {{7, 5}, {16, 12}, {5, 9}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s[0]);
    run.ctx.setFrame(u"input frame", talvix::FrameBuffer::make(s[0], s[1], 32, 20));
    if (s[0] == 16) {
      run.ctx.setRegions(u"activity region", {region});
    } else {
      // Clearing the region matters: without it, the 5 x 9 frame would still carry the 16 x 12
      // frame's region.
      run.ctx.setEmpty(u"activity region");
    }
    ASSERT_TRUE(run().ok);
    const auto* out = run.ctx.frame(u"output frame");
    for (int y = 0; y < s[1]; ++y) {
      for (int x = 0; x < s[0]; ++x) {
        const int where = s[0] == 16 ? Where(region, x, y) : 1;
        if (where == 0) continue;
        // Three passes add 3 levels inside the region (20 becomes 23), and the outside is copied
        // unchanged at 20.
        ASSERT_EQ(Channel(*out, x, y, 0), where > 0 ? 23 : 20) << x << ", " << y;
      }
    }
  }
}

TEST(MirvokRender, RequestsOfARunAndOfTheRelease) {
  REQUIRE_GL();
  talvix::Inspection inspection;
  auto& mod = module_test::Load(kProbe);
  const int index = mod.findMethod("gpu_HSL_filter");

  // Never run: the release asks the host for nothing.
  intptr_t idle = mod.create(index);
  mod.destroy(idle, &inspection);
  EXPECT_TRUE(inspection.requests().empty());

  intptr_t handle = mod.create(index);
  {
    talvix::RunContext ctx(mod, index, &inspection);
    ctx.setFrame(u"input frame", RandomFrame(9, 5, 32, 1));
    ASSERT_TRUE(ctx.run(handle).ok);
    // Each run is bracketed by "*_LRC" first and "*_URC" last, with the picture request "*_POF" in
    // between.
    EXPECT_EQ(RequestNames(inspection), (std::vector<std::string>{"*_LRC", "*_IRE", "*_POF", "*_FRE", "*_URC"}));

    // A refused request: the run goes on to the end, answers false with the
    // host's text, and the picture is still made.
    inspection.clearRequests();
    // Returning nullopt leaves every other request to the default answer. Only "*_FRE" is refused,
    // with the text "busy".
    inspection.setRequestHandler([](const std::u16string& name, void*, int) -> std::optional<talvix::RequestAnswer> {
      if (name == u"*_FRE") return talvix::RequestAnswer{false, u"busy"};
      return std::nullopt;
    });
    const auto r = ctx.run(handle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Utf8(r.error), "busy");
    // Even after the refusal, every request still happens, including the closing "*_URC".
    EXPECT_EQ(RequestNames(inspection), (std::vector<std::string>{"*_LRC", "*_IRE", "*_POF", "*_FRE", "*_URC"}));
    // Rebuilding the frame with seed 1 reproduces the source. Byte 2 is red by Channel's ordering,
    // so the output must still be the inverted picture.
    EXPECT_EQ(Channel(*ctx.frame(u"output frame"), 0, 0, 0), 255 - RandomFrame(9, 5, 32, 1).pixel(0, 0)[2]);
    inspection.setRequestHandler(nullptr);
  }
  inspection.clearRequests();
  mod.destroy(handle, &inspection);
  // Releasing a handle that has run gives back its resources inside its own bracket.
  EXPECT_EQ(RequestNames(inspection), (std::vector<std::string>{"*_LRC", "*_URC"}));
}

TEST(MirvokRender, MissingFramesEndTheRunBeforeAnyRequest) {
  REQUIRE_GL();
  const struct Case {
    const char* name;
    bool input;
    bool output;
    const char* text;
  } cases[] = {
      {"no input", false, true, "Cannot get source frame"},
      {"no output", true, false, "Unknown target frame"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    talvix::Inspection inspection;
    MethodRun run(kProbe, "gpu_HSL_filter", &inspection);
    if (k.input) run.ctx.setFrame(u"input frame", RandomFrame(5, 5, 8, 2));
    if (!k.output) run.ctx.setUnnamed(u"output frame");
    const auto r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Utf8(r.error), k.text);
    // Both failures are found before the first request, so the host is never asked for anything.
    EXPECT_TRUE(inspection.requests().empty());
  }
}

// The probe directory has no Grayscale_filter: the set-up fails, the bracket
// is closed, and every later run answers the same text without a request.
TEST(MirvokRender, FailedSetUpIsKeptAndClosesTheBracket) {
  REQUIRE_GL();
  talvix::Inspection inspection;
  auto& mod = module_test::Load(kProbe);
  // The grayscale method needs a shader the probe directory lacks, so building it fails.
  const int index = mod.findMethod("gpu_grayscale_filter");
  const intptr_t handle = mod.create(index);
  {
    talvix::RunContext ctx(mod, index, &inspection);
    ctx.setFrame(u"input frame", RandomFrame(5, 4, 8, 3));
    auto r = ctx.run(handle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Utf8(r.error), "Error during shader building");
    // The bracket closes with "*_URC" right after "*_IRE", skipping the picture and "*_FRE"
    // requests.
    EXPECT_EQ(RequestNames(inspection), (std::vector<std::string>{"*_LRC", "*_IRE", "*_URC"}));

    inspection.clearRequests();
    // The failed set-up is remembered: the same text comes back at once, and no bracket is opened.
    r = ctx.run(handle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Utf8(r.error), "Error during shader building");
    EXPECT_TRUE(inspection.requests().empty());
  }
  // What the failed set-up built is still given back.
  inspection.clearRequests();
  mod.destroy(handle, &inspection);
  // Releasing the handle still opens and closes a bracket, even though its set-up failed.
  EXPECT_EQ(RequestNames(inspection), (std::vector<std::string>{"*_LRC", "*_URC"}));
}

}  // namespace
