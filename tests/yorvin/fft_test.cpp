// The whole run through the exports: each channel's spectrum against a DFT
// computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "gl_test_util.h"
#include "module_run.h"

namespace {

using module_test::MethodRun;
using talvix::FrameBuffer;
using Plane = std::vector<std::complex<double>>;

const std::string kProbe = VISION_BINARY_DIR "/gpu-fixtures/yorvin-probe/yorvin_probe.so";

// Two-dimensional DFT, e^(-i), rows then columns; x is the column, y the memory row.
Plane Dft(const Plane& in, int n) {
  Plane rows(in.size()), out(in.size());
  for (int y = 0; y < n; ++y)
    for (int u = 0; u < n; ++u) {
      std::complex<double> s = 0;
      for (int x = 0; x < n; ++x) s += in[y * n + x] * std::polar(1.0, -2 * M_PI * u * x / n);
      rows[y * n + u] = s;
    }
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      std::complex<double> s = 0;
      for (int y = 0; y < n; ++y) s += rows[y * n + u] * std::polar(1.0, -2 * M_PI * v * y / n);
      out[v * n + u] = s;
    }
  return out;
}

// Output channel c at (u, v) expected: |DFT| / N clipped to 1, in grey levels.
void ExpectSpectrum(const FrameBuffer& src, const FrameBuffer& out) {
  const int n = src.width();
  Plane r(n * n), g(n * n), ba(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = src.pixel(x, y);
      const double R = (src.bpp() == 8 ? p[0] : p[2]) / 255.0, G = (src.bpp() == 8 ? p[0] : p[1]) / 255.0;
      const double B = p[0] / 255.0, A = src.bpp() == 32 ? p[3] / 255.0 : 1.0;
      r[y * n + x] = R, g[y * n + x] = G, ba[y * n + x] = {B, A};
    }
  const Plane spectra[3] = {Dft(r, n), Dft(g, n), Dft(ba, n)};
  int bad = 0;
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u)
      for (int c = 0; c < 3; ++c) {
        const double e = std::round(std::min(1.0, std::abs(spectra[c][v * n + u]) / n) * 255);
        const int got = out.pixel(u, v)[2 - c];
        if (std::abs(got - e) > 2 && bad++ < 6)
          ADD_FAILURE() << "(" << u << ", " << v << ") channel " << c << ": " << got << " expected " << e;
      }
  EXPECT_EQ(bad, 0);
}

using Fill = std::function<void(FrameBuffer&, int x, int y, std::mt19937&)>;

FrameBuffer Make(int n, int bpp, const Fill& fill) {
  FrameBuffer f = FrameBuffer::make(n, n, bpp, 0);
  std::mt19937 rng(3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) fill(f, x, y, rng);
  return f;
}

void Set(FrameBuffer& f, int x, int y, int r, int g, int b, int a = 255) {
  uint8_t* p = f.pixel(x, y);
  if (f.bpp() == 8) {
    p[0] = static_cast<uint8_t>(r);
    return;
  }
  p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r),
  p[3] = static_cast<uint8_t>(a);
}

TEST(YorvinFft, SpectraAgainstDft) {
  REQUIRE_GL();
  const struct Case {
    const char* name;
    Fill fill;
  } cases[] = {
      {"impulse",
       [](FrameBuffer& f, int x, int y, std::mt19937&) {
         if (x == 3 && y == 5) Set(f, x, y, 255, 128, 64);
       }},
      {"constant", [](FrameBuffer& f, int x, int y, std::mt19937&) { Set(f, x, y, 3, 2, 1); }},
      {"cosines",
       [](FrameBuffer& f, int x, int y, std::mt19937&) {
         const int n = f.width();
         const double a = 0.5 + 0.04 * std::cos(2 * M_PI * 3 * x / n),
                      b = 0.5 + 0.04 * std::cos(2 * M_PI * (x + 2 * y) / n);
         Set(f, x, y, static_cast<int>(std::lround(a * 255)), static_cast<int>(std::lround(b * 255)), 128);
       }},
      {"noise",
       [](FrameBuffer& f, int x, int y, std::mt19937& rng) {
         Set(f, x, y, static_cast<int>(rng() % 40), static_cast<int>(rng() % 40), static_cast<int>(rng() % 40),
             200 + static_cast<int>(rng() % 40));
       }},
  };
  for (int n : {16, 64}) {
    for (int bpp : {8, 32}) {
      for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(n) + " bpp " + std::to_string(bpp));
        MethodRun run("yorvin", "gpu_fast_fourier_transform_2D");
        const FrameBuffer src = Make(n, bpp, k.fill);
        run.ctx.setFrame(u"input frame", src);
        const auto r = run();
        ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
        ExpectSpectrum(src, *run.ctx.frame(u"output frame"));
      }
    }
  }
}

// Another GPU method's run leaves its texturing state in the host's one
// context: the Haar module's leaves a rectangle target enabled on unit 0,
// which would take the place of the host texture in the fixed-function load
// of red and blue.
TEST(YorvinFft, TexturingLeftOnByAnotherMethodTakesNoPart) {
  REQUIRE_GL();
  {
    MethodRun haar("tarnis", "gpu_haar");
    haar.ctx.setFrame(u"input frame", Make(64, 8, [](FrameBuffer& f, int x, int y, std::mt19937&) {
                        Set(f, x, y, x < 32 ? 40 : 200, 0, 0);
                      }));
    haar.ctx.setNumbers(u"filter window size", {5});
    haar.ctx.setNumbers(u"filter mode", {1});
    ASSERT_TRUE(haar().ok);
  }
  MethodRun run("yorvin", "gpu_fast_fourier_transform_2D");
  const FrameBuffer src = Make(16, 32, [](FrameBuffer& f, int x, int y, std::mt19937& rng) {
    Set(f, x, y, static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
  });
  run.ctx.setFrame(u"input frame", src);
  ASSERT_TRUE(run().ok);
  ExpectSpectrum(src, *run.ctx.frame(u"output frame"));
}

// A second run of the same object transforms the new frame (the host texture
// it drew from the first time holds the new frame).
TEST(YorvinFft, SecondRunTakesTheNewFrame) {
  REQUIRE_GL();
  talvix::Inspection inspection;
  MethodRun run("yorvin", "gpu_fast_fourier_transform_2D", &inspection);
  for (int i = 0; i < 2; ++i) {
    const FrameBuffer src = Make(16, 32, [i](FrameBuffer& f, int x, int y, std::mt19937& rng) {
      Set(f, x, y, static_cast<int>(rng() % (20 + 30 * i)), i * 10, 5);
    });
    run.ctx.setFrame(u"input frame", src);
    ASSERT_TRUE(run().ok);
    ExpectSpectrum(src, *run.ctx.frame(u"output frame"));
  }
  std::vector<std::string> names;
  std::vector<uint32_t> textures;  // the host's texture name as the later requests of each run carry it
  for (const auto& q : inspection.requests()) {
    names.push_back(talvix::ToUtf8(q.name));
    if (q.name == u"*_POF")
      textures.push_back(q.block[272] | q.block[273] << 8 | q.block[274] << 16 | q.block[275] << 24);
  }
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_NE(textures[0], 0u);
  EXPECT_EQ(textures[0], textures[1]);
  const std::vector<std::string> one = {"*_LRC", "*_IRE", "*_PT0", "*_POF", "*_FRE", "*_URC"};
  std::vector<std::string> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(names, two);
}

// Each frame's width sets the transform's size: a run after a frame of
// another width answers as a new instance does, and a too wide frame is
// refused without spoiling the runs after it.
TEST(YorvinFft, AFrameOfAnotherWidthAnswersAsANewInstance) {
  REQUIRE_GL();
  const auto grating = [](int w, int h, int u, int v) {
    FrameBuffer f = FrameBuffer::make(w, h, 32, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int g =
            static_cast<int>(std::lround(128 + 80 * std::cos(2 * M_PI * (double(u) * x / w + double(v) * y / h))));
        Set(f, x, y, g, 255 - g, g / 2);
      }
    return f;
  };
  const FrameBuffer small = grating(16, 16, 3, 2), large = grating(256, 192, 70, -50), wide = grating(96, 8, 40, 1);
  const FrameBuffer tooWide = FrameBuffer::make(4097, 1, 8, 100);
  const std::vector<const FrameBuffer*> streams[] = {
      {&small, &large}, {&large, &small}, {&small, &wide, &small}, {&small, &tooWide, &large}};
  for (const auto& stream : streams) {
    MethodRun kept("yorvin", "gpu_fast_fourier_transform_2D");
    for (const FrameBuffer* f : stream) {
      SCOPED_TRACE(testing::Message() << f->width() << " x " << f->depth());
      kept.ctx.setFrame(u"input frame", *f);
      const talvix::RunResult r = kept();
      MethodRun fresh("yorvin", "gpu_fast_fourier_transform_2D");
      fresh.ctx.setFrame(u"input frame", *f);
      const talvix::RunResult anew = fresh();
      ASSERT_EQ(r.ok, anew.ok);
      EXPECT_EQ(r.error, anew.error);
      if (!anew.ok) continue;
      const FrameBuffer &got = *kept.ctx.frame(u"output frame"), &want = *fresh.ctx.frame(u"output frame");
      ASSERT_EQ(got.width(), want.width());
      ASSERT_EQ(got.depth(), want.depth());
      int differ = 0;
      for (int y = 0; y < want.depth(); ++y)
        for (int x = 0; x < want.width(); ++x) differ += std::memcmp(got.pixel(x, y), want.pixel(x, y), 4) != 0;
      EXPECT_EQ(differ, 0);
    }
  }
}

// A frame other than N x N is resampled to N x N and its spectrum shown at
// the frame's size, output pixel (x, y) the largest spectrum texel it covers.
// A constant frame has only the zero frequency.
TEST(YorvinFft, NonSquareConstantFrame) {
  REQUIRE_GL();
  const int w = 24, h = 20, n = 32;
  MethodRun run("yorvin", "gpu_fast_fourier_transform_2D");
  run.ctx.setFrame(u"input frame", FrameBuffer::make(w, h, 8, 100));
  ASSERT_TRUE(run().ok);
  const FrameBuffer& out = *run.ctx.frame(u"output frame");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool dc = (x + 0.5) * n / w < 1 && (y + 0.5) * n / h < 1;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.pixel(x, y)[c], dc ? 255 : 0, 2) << x << ", " << y;
    }
  }
}

// A grating of u cycles across and v up frames of several sizes and aspect
// ratios (4 : 3 either way up, 25 : 9, 2 : 1), resampled along both sides
// where neither is a power of two: its spectrum is full at
// (u, v) and its mirror, each shown in some output row, and nowhere else but
// the zero frequency. A plain stretch to N x N adds copies of the peak (full
// under the clip), and showing N rows in fewer by nearest drops some.
TEST(YorvinFft, NonSquareGratingPeaksOnlyAtItsFrequency) {
  REQUIRE_GL();
  const struct {
    int width, depth, u, v;
  } cases[] = {{64, 48, 5, -7},   {64, 48, 3, 17},   {128, 96, 11, -30}, {48, 36, 6, 9},
               {800, 600, 0, 15}, {600, 800, 0, 15}, {1000, 360, 7, 5},  {300, 150, 21, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.depth << " at " << c.u << ", " << c.v);
    FrameBuffer src = FrameBuffer::make(c.width, c.depth, 8, 0);
    for (int y = 0; y < c.depth; ++y)
      for (int x = 0; x < c.width; ++x)
        src.pixel(x, y)[0] = static_cast<uint8_t>(
            std::lround(128 + 80 * std::cos(2 * M_PI * (double(c.u) * x / c.width + double(c.v) * y / c.depth) + 0.7)));
    MethodRun run("yorvin", "gpu_fast_fourier_transform_2D");
    run.ctx.setFrame(u"input frame", src);
    ASSERT_TRUE(run().ok);
    const FrameBuffer& out = *run.ctx.frame(u"output frame");
    int n = 2;
    while (n < c.width) n *= 2;
    const auto wrap = [n](int f) { return ((f % n) + n) % n; };
    // Spectrum texels [lo, hi) under output pixel i of `count` across n.
    const auto covers = [n](int i, int count, int f) {
      return f >= std::floor(double(i) * n / count) && f < std::ceil(double(i + 1) * n / count);
    };
    bool peak = false, mirror = false;
    for (int y = 0; y < c.depth; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool atPeak = covers(x, c.width, wrap(c.u)) && covers(y, c.depth, wrap(c.v));
        const bool atMirror = covers(x, c.width, wrap(-c.u)) && covers(y, c.depth, wrap(-c.v));
        const bool atZero = covers(x, c.width, 0) && covers(y, c.depth, 0);
        const bool full = out.pixel(x, y)[1] >= 250;
        peak |= full && atPeak;
        mirror |= full && atMirror;
        EXPECT_TRUE(!full || atPeak || atMirror || atZero) << "full at " << x << ", " << y;
      }
    EXPECT_TRUE(peak);
    EXPECT_TRUE(mirror);
  }
}

// A frame fixes an N x N transform from its width alone: one wider
// than the largest transform is refused before any GL work, and leaves the
// instance to set up on a later frame. Narrow but tall frames stay cheap.
TEST(YorvinFft, FramesWiderThanTheLargestTransformAreRefused) {
  REQUIRE_GL();
  const struct {
    int width, depth;
    const char* refusal;  // null: answered
  } cases[] = {
      {4097, 1, "Frame too wide for the transform: width 4097 needs 8192 x 8192, at most 4096 x 4096"},
      {8192, 1, "Frame too wide for the transform: width 8192 needs 8192 x 8192, at most 4096 x 4096"},
      {16384, 2, "Frame too wide for the transform: width 16384 needs 16384 x 16384, at most 4096 x 4096"},
      {1, 8192, nullptr},
      {2, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.depth);
    talvix::Inspection inspection;
    MethodRun run("yorvin", "gpu_fast_fourier_transform_2D", &inspection);
    run.ctx.setFrame(u"input frame", FrameBuffer::make(c.width, c.depth, 8, 100));
    const talvix::RunResult r = run();
    if (c.refusal) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(talvix::ToUtf8(r.error), c.refusal);
      EXPECT_TRUE(inspection.requests().empty());
      // Nothing was set up: a frame of an ordinary width is transformed.
      const FrameBuffer src = Make(8, 32, [](FrameBuffer& f, int x, int y, std::mt19937& rng) {
        Set(f, x, y, static_cast<int>(rng() % 40), x * 5, y * 3);
      });
      run.ctx.setFrame(u"input frame", src);
      ASSERT_TRUE(run().ok);
      ExpectSpectrum(src, *run.ctx.frame(u"output frame"));
    } else {
      ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
      const FrameBuffer& out = *run.ctx.frame(u"output frame");
      EXPECT_EQ(out.width(), c.width);
      EXPECT_EQ(out.depth(), c.depth);
    }
  }
}

TEST(YorvinFft, FailedSetUpAndRelease) {
  REQUIRE_GL();
  talvix::Inspection inspection;
  auto& mod = module_test::Load(kProbe);
  // Never run: the release asks for nothing.
  mod.destroy(mod.create(0), &inspection);
  EXPECT_TRUE(inspection.requests().empty());

  const intptr_t handle = mod.create(0);
  {
    talvix::RunContext ctx(mod, 0, &inspection);
    ctx.setFrame(u"input frame", FrameBuffer::make(8, 8, 8, 1));
    auto r = ctx.run(handle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(talvix::ToUtf8(r.error), "Error during shader building");
    inspection.clearRequests();
    r = ctx.run(handle);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(talvix::ToUtf8(r.error), "Step is not able to run - see previous errors");
    EXPECT_TRUE(inspection.requests().empty());
  }
  mod.destroy(handle, &inspection);
  std::vector<std::string> names;
  for (const auto& q : inspection.requests()) names.push_back(talvix::ToUtf8(q.name));
  EXPECT_EQ(names, (std::vector<std::string>{"*_LRC", "*_URC"}));
}

}  // namespace
