// The real filter shaders against references computed here from the same
// definitions (see the module's README), on small frames of odd width.
#include <algorithm>
#include <cmath>
#include <functional>

#include "mirvok_rig.h"

namespace {

using namespace mirvok_test;
using module_test::MethodRun;
using Setup = std::function<void(talvix::RunContext&)>;

// The helper runs one method with src under "input frame" plus whatever the setup adds, then
// returns a copy of "output frame". A failed run is reported without stopping the test. A missing
// output comes back as an empty frame, so the caller's comparison fails instead of dereferencing
// null.
talvix::FrameBuffer RunFilter(const std::string& id, const talvix::FrameBuffer& src, const Setup& setup) {
  MethodRun run(kModule, id);
  run.ctx.setFrame(u"input frame", src);
  setup(run.ctx);
  const auto r = run();
  EXPECT_TRUE(r.ok) << Utf8(r.error);
  const auto* out = run.ctx.frame(u"output frame");
  return out ? *out : talvix::FrameBuffer{};
}

// ---- HSL ----------------------------------------------------------------------

struct Hsl {
  // h is in degrees, 0..360; s and l are in 0..1.
  double h, s, l;
};

// Hue in degrees (0..360), saturation, lightness.
Hsl ToHsl(double r, double g, double b) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), chroma = mx - mn, l = (mx + mn) / 2;
  // Black and greys have no chroma and get hue 0 and saturation 0. This early return also avoids
  // dividing by mx + mn when both are 0.
  if (!(l > 0 && chroma > 0)) return {0, 0, l};
  // For example, r=1, g=0.3, b=0 gives chroma 1 and l 0.5, so s = 1/1 = 1.
  const double s = l <= 0.5 ? chroma / (mx + mn) : chroma / (2 - mx - mn);
  double h;
  if (mx == r) {
    // Adding 6 wraps a negative hue when blue exceeds green. For r=0.9, g=0.1, b=0.4:
    // (0.1-0.4)/0.8 = -0.375, which becomes 5.625, or 337.5 degrees.
    h = std::fmod((g - b) / chroma + 6, 6);
  } else if (mx == g) {
    h = (b - r) / chroma + 2;
  } else {
    h = (r - g) / chroma + 4;
  }
  return {60 * h, s, l};
}

// A fully saturated colour of lightness 0.5 and the given hue.
talvix::FrameBuffer HueRow(const std::vector<double>& hues) {
  auto f = talvix::FrameBuffer::make(static_cast<int>(hues.size()), 1, 32, 0);
  for (size_t i = 0; i < hues.size(); ++i) {
    // Adding 720 makes offsets below zero positive before fmod. For example, -9 becomes 711, then
    // 351, and dividing by 60 gives the sextant position 5.85.
    const double h = std::fmod(hues[i] + 720, 360) / 60;
    // Within each sextant, x rises and falls between 0 and 1. At h=5.85, fmod gives 1.85, so x = 1
    // - 0.85 = 0.15.
    const double x = 1 - std::abs(std::fmod(h, 2) - 1);
    const double rgb[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
    // The integer sextant picks the row. Sextant 5 gives {1, 0, x}, red with a little blue.
    const double* c = rgb[static_cast<int>(h) % 6];
    uint8_t* p = f.pixel(static_cast<int>(i), 0);
    // Channels are written in reverse, so p[0] is blue and p[2] is red; the fourth byte is not
    // written.
    for (int k = 0; k < 3; ++k) p[2 - k] = static_cast<uint8_t>(std::lround(c[k] * 255));
  }
  return f;
}

// The reference colour's hue decides which hues pass, in each of the six
// cases of the hue formula and across 0/360.
TEST(MirvokFilters, HslReferenceHueInEveryBranch) {
  REQUIRE_GL();
  // The reference colours cover hues where red, green or blue is largest, one hue whose formula
  // wraps below 360, and a near-grey colour of low chroma.
  const TColor refs[] = {
      {1, 0, 0, 0},       {1, 0.3, 0, 0},   {0.9, 0.1, 0.4, 0}, {0.7, 1, 0.2, 0},
      {0.2, 0.9, 0.5, 0}, {0.1, 0.6, 1, 0}, {0.5, 0.3, 0.9, 0}, {0.55, 0.45, 0.5, 0},
  };
  // The offsets straddle the tolerance of 5. Offsets under 5 must pass, and the white foreground
  // gives 255; the rest must fail, and the black background gives 0. Each offset is at least 0.5
  // degrees from the bound.
  const double offsets[] = {-9, -4, -1.5, 1.5, 4, 9};
  for (const TColor& c : refs) {
    const double hue = ToHsl(c.R, c.G, c.B).h;
    SCOPED_TRACE(hue);
    std::vector<double> hues;
    for (double o : offsets) hues.push_back(hue + o);
    const auto out = RunFilter("gpu_HSL_filter", HueRow(hues), [&](talvix::RunContext& ctx) {
      ctx.setColors(u"color", {c});
      ctx.setNumbers(u"color tolerance", {5});
      ctx.setColors(u"foreground color", {{1, 1, 1, 0}});
      ctx.setColors(u"background color", {{0, 0, 0, 0}});
    });
    for (size_t i = 0; i < hues.size(); ++i) {
      EXPECT_EQ(Channel(out, static_cast<int>(i), 0, 1), std::abs(offsets[i]) < 5 ? 255 : 0) << "offset " << offsets[i];
    }
  }
}

TEST(MirvokFilters, HslAgainstReference) {
  REQUIRE_GL();
  // An R of -2 lies outside the colour range and marks an input that is not set, so the module's
  // default is exercised instead.
  const TColor none{-2, 0, 0, 0};
  const struct Case {
    const char* name;
    TColor color;  // R -2: input missing
    double tolerance, minL, maxL, minS, maxS;
    TColor fg, bg;  // R -2: input missing
  } cases[] = {
      {"colours given", {0.9, 0.3, 0.1, 0}, 40, 0, 1, 0, 1, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {"nothing given, bounds", none, 60, 0.2, 0.8, 0.3, 1, none, none},
      {"foreground only", {0.2, 0.5, 0.9, 0}, 90, 0, 1, 0, 0.7, {1, 1, 0, 0}, none},
  };
  for (const Case& k : cases) {
    for (int bpp : {8, 32}) {
      SCOPED_TRACE(std::string(k.name) + (bpp == 8 ? " 8-bit" : " 32-bit"));
      const auto src = RandomFrame(13, 7, bpp, 11);
      const auto out = RunFilter("gpu_HSL_filter", src, [&](talvix::RunContext& ctx) {
        if (k.color.R > -2) ctx.setColors(u"color", {k.color});
        ctx.setNumbers(u"color tolerance", {k.tolerance});
        ctx.setNumbers(u"minimal lightness", {k.minL});
        ctx.setNumbers(u"maximal lightness", {k.maxL});
        ctx.setNumbers(u"minimal saturation", {k.minS});
        ctx.setNumbers(u"maximal saturation", {k.maxS});
        if (k.fg.R > -2) ctx.setColors(u"foreground color", {k.fg});
        if (k.bg.R > -2) ctx.setColors(u"background color", {k.bg});
      });
      // With no reference colour given, hue 0 is expected.
      const double refHue = k.color.R > -2 ? ToHsl(k.color.R, k.color.G, k.color.B).h : 0;
      const Picture in = ToPicture(src);
      Picture ref(13, 7);
      std::vector<bool> skip(13 * 7, false);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
          const Hsl p = ToHsl(in.at(x, y, 0), in.at(x, y, 1), in.at(x, y, 2));
          double d = std::abs(p.h - refHue);
          // Hue distance is taken around the circle. Hues 350 and 10 give 340 first, then 20.
          d = std::min(d, 360 - d);
          const bool keep = d <= k.tolerance && p.l >= k.minL && p.l <= k.maxL && p.s >= k.minS && p.s <= k.maxS;
          // Too close to call against a bound; bounds 0 and 1 are met exactly (grey has saturation 0).
          const double margins[][2] = {{d, k.tolerance}, {p.l, k.minL}, {p.l, k.maxL}, {p.s, k.minS}, {p.s, k.maxS}};
          for (const auto& m : margins) {
            // A bound of 0 or 1 is met exactly; for instance, a grey pixel's saturation of 0
            // equals minS 0. Such a bound never makes a pixel unsure.
            const bool exact = m[1] == 0 || m[1] == 1;
            // Skip accumulates across all five margins. Any value within 1e-3 of its bound
            // excludes the pixel, so shader rounding does not decide the outcome.
            skip[y * 13 + x] = skip[y * 13 + x] || (!exact && std::abs(m[0] - m[1]) < 1e-3);
          }
          for (int c = 0; c < 3; ++c) {
            const double fg[3] = {k.fg.R, k.fg.G, k.fg.B}, bg[3] = {k.bg.R, k.bg.G, k.bg.B};
            // Kept pixels take the foreground colour, or the source pixel when there is none.
            // Rejected pixels take the background colour, or a grey at the pixel's own lightness.
            ref.at(x, y, c) = keep ? (k.fg.R > -2 ? fg[c] : in.at(x, y, c)) : (k.bg.R > -2 ? bg[c] : p.l);
          }
        }
      }
      ExpectNear(out, ref, 1, &skip);
    }
  }
}

// ---- Grey levels and local thresholding ---------------------------------------

struct GreyParams {
  const char* name;
  // In the reference below, 0 means one global threshold, 1 means a threshold from local
  // brightness, and more than 1 means that many evenly spaced grey levels.
  int levels;
  double threshold = 0.5;
  int area = 15;
  double sensitivity = 0.05;
  bool negative = false;
  // Each sensitivity scales its channel's weight by (1 + value). A value of -1.5 on blue makes
  // that weight negative.
  double red = 0, green = 0, blue = 0;
};

TEST(MirvokFilters, GrayscaleAgainstReference) {
  REQUIRE_GL();
  const GreyParams cases[] = {
      {"global threshold", 0, 0.45},
      {"local brightness", 1},
      {"small area, negative", 1, 0.5, 6, 0.0, true},
      {"wide area", 1, 0.5, 50, 0.1},
      {"five levels", 5},
      {"256 levels", 256},
      {"colour sensitivities", 0, 0.5, 15, 0.05, false, 1.0, 0.0, -1.5},
  };
  for (const GreyParams& k : cases) {
    for (int bpp : {8, 32}) {
      SCOPED_TRACE(std::string(k.name) + (bpp == 8 ? " 8-bit" : " 32-bit"));
      const int w = 13, h = 9;
      const auto src = RandomFrame(w, h, bpp, 5, 2);
      const auto out = RunFilter("gpu_grayscale_filter", src, [&](talvix::RunContext& ctx) {
        ctx.setNumbers(u"threshold mode og number of gray levels", {static_cast<double>(k.levels)});
        ctx.setNumbers(u"threshold", {k.threshold});
        ctx.setNumbers(u"side of the picture area for local brightness", {static_cast<double>(k.area)});
        ctx.setNumbers(u"sensitivity", {k.sensitivity});
        ctx.setFlags(u"negative", {k.negative});
        ctx.setNumbers(u"sensitivity for red color", {k.red});
        ctx.setNumbers(u"sensitivity for green color", {k.green});
        ctx.setNumbers(u"sensitivity for blue color", {k.blue});
      });
      const Picture in = ToPicture(src);
      auto grey = [&](int x, int y) {
        // These are luma weights, each scaled by its channel sensitivity; the sum is then clamped
        // into 0..1.
        const double v = in.edge(x, y, 0) * 0.299 * (1 + k.red) + in.edge(x, y, 1) * 0.587 * (1 + k.green) +
                         in.edge(x, y, 2) * 0.114 * (1 + k.blue);
        return std::clamp(v, 0.0, 1.0);
      };
      Picture ref(w, h);
      std::vector<bool> skip(w * h, false);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const double g = grey(x, y);
          double v, margin;
          if (k.levels == 0) {
            v = g >= k.threshold;
            margin = g - k.threshold;
          } else if (k.levels == 1) {
            // The local threshold samples a 5x5 grid spaced area/4 apart. Area 15 gives spacing 3,
            // covering ±6 pixels. Area 6 gives spacing 1. Area 50 gives spacing 12, which reaches
            // well outside the 13x9 frame, so the edge reads decide those samples.
            const int spacing = std::max(k.area / 4, 1);
            double sum = 0;
            for (int j = -2; j <= 2; ++j)
              for (int i = -2; i <= 2; ++i) sum += grey(x + i * spacing, y + j * spacing);
            const double t = sum / 25 - k.sensitivity;
            v = g >= t;
            margin = g - t;
          } else {
            const double n = k.levels;
            // For example, with n=5: g=0.5 gives floor 2.5 = 2, and 2/4 = 0.5. At g=1, floor gives
            // 5, min caps it at 4, and the result is 1.
            v = std::min(std::floor(g * n), n - 1) / (n - 1);
            // This margin is the distance of g*n from the nearest integer, which is where the
            // level steps.
            margin = g * n - std::round(g * n);
          }
          skip[y * w + x] = std::abs(margin) < 1e-4;
          // Negation is applied after thresholding or quantizing.
          if (k.negative) v = 1 - v;
          for (int c = 0; c < 3; ++c) ref.at(x, y, c) = v;
        }
      }
      ExpectNear(out, ref, 1, &skip);
    }
  }
}

// ---- Iterated filters ---------------------------------------------------------

using Pass = std::function<double(const Picture&, int x, int y, int c, bool* unsure)>;

// The passes applied in double; a pixel whose result depends on a comparison
// too close to call (or on such a pixel) is marked in `unsure`.
Picture Iterate(Picture p, int passes, const Pass& pass, std::vector<bool>* unsure) {
  unsure->assign(static_cast<size_t>(p.w) * p.h, false);
  for (int i = 0; i < passes; ++i) {
    Picture next(p.w, p.h);
    // Flags are rebuilt each pass. A pixel is unsure if the pass marks it or if it or any 3x3
    // neighbour was unsure before, so uncertainty spreads one pixel per pass.
    std::vector<bool> u(unsure->size(), false);
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        bool close = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Neighbour coordinates are clamped, so border pixels reuse their edge neighbours.
            const int nx = std::clamp(x + dx, 0, p.w - 1), ny = std::clamp(y + dy, 0, p.h - 1);
            close = close || (*unsure)[ny * p.w + nx];
          }
        for (int c = 0; c < 3; ++c) next.at(x, y, c) = pass(p, x, y, c, &close);
        u[y * p.w + x] = close;
      }
    }
    // Each pass reads only the previous picture, so the order of pixels within a pass does not
    // matter.
    p = next;
    *unsure = u;
  }
  return p;
}

struct Neighbours {
  // These are the centre and its four neighbours; n is y+1 and s is y-1.
  double c, e, w, n, s;
  Neighbours(const Picture& p, int x, int y, int k)
      : c(p.edge(x, y, k)),
        e(p.edge(x + 1, y, k)),
        w(p.edge(x - 1, y, k)),
        n(p.edge(x, y + 1, k)),
        s(p.edge(x, y - 1, k)) {}
  double lap() const { return e + w + n + s - 4 * c; }
  double lo() const { return std::min({c, e, w, n, s}); }
  double hi() const { return std::max({c, e, w, n, s}); }
};

// Sign of a Laplacian with the shaders' dead zone; values near its edges are
// too close to call.
double Side(double lap, bool* unsure) {
  // The pixel is marked when |lap| falls within 5e-5 of the dead-zone edge, that is, between 5e-5
  // and 1.5e-4.
  if (std::abs(std::abs(lap) - 1e-4) < 5e-5) *unsure = true;
  // Any |lap| up to 1e-4 counts as zero.
  return lap > 1e-4 ? 1 : lap < -1e-4 ? -1 : 0;
}

// This is a curvature step: num/(|grad|² + eps) is the level-curve curvature times the gradient.
// It makes no comparisons, so it never marks a pixel unsure.
double DenoisePass(const Picture& p, int x, int y, int k, bool*) {
  const Neighbours q(p, x, y, k);
  const double ux = (q.e - q.w) / 2, uy = (q.n - q.s) / 2, uxx = q.e - 2 * q.c + q.w, uyy = q.n - 2 * q.c + q.s;
  const double uxy =
      (p.edge(x + 1, y + 1, k) - p.edge(x - 1, y + 1, k) - p.edge(x + 1, y - 1, k) + p.edge(x - 1, y - 1, k)) / 4;
  const double eps = 1e-4;
  const double num = uxx * uy * uy - 2 * ux * uy * uxy + uyy * ux * ux + eps * (uxx + uyy);
  // In a flat area the gradient is 0 and num reduces to eps times the Laplacian. The result is
  // then c + Laplacian/6, which stays finite.
  return q.c + num / (ux * ux + uy * uy + eps) / 6;
}

TEST(MirvokFilters, IteratedFiltersAgainstReference) {
  REQUIRE_GL();
  // The same intensity is sent to the module and used by both shock references.
  const double intensity = 0.7;
  const struct Case {
    const char* id;
    Pass pass;
  } filters[] = {
      {"gpu_denoise_filter", DenoisePass},
      {"gpu_shock_sharpness_filter",
       [&](const Picture& p, int x, int y, int k, bool* unsure) {
         const Neighbours q(p, x, y, k);
         const double grad = std::hypot((q.e - q.w) / 2, (q.n - q.s) / 2);
         // The pixel moves against the Laplacian's sign by intensity times the gradient magnitude.
         // It is clamped to the cross's min and max, so no new extremes appear.
         return std::clamp(q.c - intensity * Side(q.lap(), unsure) * grad, q.lo(), q.hi());
       }},
      {"gpu_shock_morphologic_filter",
       [&](const Picture& p, int x, int y, int k, bool* unsure) {
         const Neighbours q(p, x, y, k);
         const double side = Side(q.lap(), unsure);
         // A negative Laplacian, a local peak, pulls toward the cross maximum, and a positive one
         // toward the minimum. Inside the dead zone the centre is kept.
         const double target = side < 0 ? q.hi() : side > 0 ? q.lo() : q.c;
         return q.c + (target - q.c) * intensity;
       }},
  };
  for (const Case& f : filters) {
    // Three passes check that iterations are applied, and that the uncertainty spreading in
    // Iterate still leaves pixels to compare.
    for (int passes : {1, 3}) {
      for (int bpp : {8, 32}) {
        SCOPED_TRACE(std::string(f.id) + " passes " + std::to_string(passes) + " bpp " + std::to_string(bpp));
        const auto src = RandomFrame(11, 9, bpp, 17, 1);
        const auto out = RunFilter(f.id, src, [&](talvix::RunContext& ctx) {
          ctx.setNumbers(u"number of iterations", {static_cast<double>(passes)});
          // Only the shock filters are given an intensity; the denoise filter is not.
          if (std::string(f.id) != "gpu_denoise_filter") ctx.setNumbers(u"intensity", {intensity});
        });
        std::vector<bool> unsure;
        const Picture ref = Iterate(ToPicture(src), passes, f.pass, &unsure);
        ExpectNear(out, ref, 1, &unsure);
      }
    }
  }
}

// ---- Corrections --------------------------------------------------------------

TEST(MirvokFilters, CorrectionsAreWarned) {
  REQUIRE_GL();
  const struct Case {
    const char* id;
    std::u16string input;
    double value;
    std::string warning;
  } cases[] = {
      {"gpu_grayscale_filter", u"threshold mode og number of gray levels", 300,
       "Not acceptable value of the parameter threshold mode og number of gray levels (300). It will be used new "
       "value 256."},
      {"gpu_grayscale_filter", u"threshold mode og number of gray levels", -3,
       "Not acceptable value of the parameter threshold mode og number of gray levels (-3). It will be used new "
       "value 0."},
      {"gpu_grayscale_filter", u"threshold", 1.5,
       "Not acceptable value of the parameter threshold (1.500000). It will be used new value 1.000000."},
      {"gpu_grayscale_filter", u"side of the picture area for local brightness", 1,
       "Not acceptable value of the parameter side of the picture area for local brightness (1). It will be used "
       "new value 2."},
      {"gpu_grayscale_filter", u"sensitivity", 0.5,
       "Not acceptable value of the parameter sensitivity (0.500000). It will be used new value 0.300000."},
      {"gpu_grayscale_filter", u"sensitivity for blue color", -3,
       "Not acceptable value of the parameter sensitivity for blue color (-3.000000). It will be used new value "
       "-2.000000."},
      {"gpu_denoise_filter", u"number of iterations", 101,
       "Not acceptable value of the parameter number of iterations (101). It will be used new value 100."},
      {"gpu_shock_sharpness_filter", u"intensity", -0.25,
       "Not acceptable value of the parameter intensity (-0.250000). It will be used new value 0.000000."},
      {"gpu_shock_morphologic_filter", u"number of iterations", 0.5,
       "Not acceptable value of the parameter number of iterations (0). It will be used new value 1."},
  };
  // Each case sets one value outside its range. Integer inputs print without decimals and real
  // inputs with six, and 0.5 iterations prints as 0 before being raised to 1.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.warning);
    MethodRun run(kModule, k.id);
    run.ctx.setFrame(u"input frame", RandomFrame(5, 3, 8, 1));
    run.ctx.setNumbers(k.input, {k.value});
    ASSERT_TRUE(run().ok);
    // Exactly one warning is expected, so every input left at its default must produce none.
    ASSERT_EQ(run.ctx.warnings().size(), 1u);
    EXPECT_EQ(Utf8(run.ctx.warnings()[0]), k.warning);
  }
}

// The array warning follows the region and every parameter of the warning
// classes, and no parameter of the HSL filter.
TEST(MirvokFilters, ArrayInputsAreWarnedOutsideTheHslFilter) {
  REQUIRE_GL();
  for (const char* id : {"gpu_denoise_filter", "gpu_HSL_filter"}) {
    SCOPED_TRACE(id);
    MethodRun run(kModule, id);
    run.ctx.setFrame(u"input frame", RandomFrame(5, 3, 32, 1));
    // Two regions and two flags make two array inputs. The denoise filter warns once for each,
    // while the HSL filter warns for neither.
    run.ctx.setRegions(u"activity region", {{2, 1, 2, 2, 0}, {1, 1, 1, 1, 0}});
    run.ctx.setFlags(u"copy region neighborhood into the image", {true, false});
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(run.ctx.warnings().size(), std::string(id) == "gpu_HSL_filter" ? 0u : 2u);
  }
}

}  // namespace
