// Blur, gaussian, mean, the Laplacian high-boost kernels and the user
// kernels against per-pixel references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convolution_reference.h"
#include "jorvel_run.h"

namespace {

using jorvel_test::Filter;
using jorvel_test::Pattern;
using jorvel_test::Pixels;
using talvix::FrameBuffer;

// Frame size for the test inputs: width, depth (the row count passed to Pattern and Fill) and bits
// per pixel, so 8, 24 or 32.
struct Shape {
  int w, d, bpp;
};
// Odd widths give padded rows; widths below the kernel have no interior.
const Shape kShapes[] = {{7, 5, 8}, {1, 3, 8}, {2, 2, 8}, {13, 6, 24}, {5, 4, 24}, {9, 7, 32}, {3, 1, 32}, {37, 11, 8}};

// Runs method id once in a fresh Filter with the given frame and number lists. A failed run adds a
// non-fatal failure carrying the error text and returns an empty FrameBuffer, which callers catch
// with ASSERT_FALSE(out.empty()) before reading pixels.
FrameBuffer RunWith(const std::string& id, const FrameBuffer& in,
                    const std::vector<std::pair<std::u16string, std::vector<double>>>& numbers) {
  Filter f(id);
  f.input(in);
  for (const auto& [name, v] : numbers) f.ctx.setNumbers(name, v);
  const talvix::RunResult r = f.run();
  EXPECT_TRUE(r.ok) << talvix::ToUtf8(r.error);
  return r.ok ? f.out() : FrameBuffer{};
}

// Builds the square blur kernel of side n = 2r+1: all ones, with the centre chosen so that after
// normalisation it carries share p of the total. The other weights sum to n²−1 and the centre is
// (n²−1)p/(1−p), so the total is (n²−1)/(1−p). For r=1, p=0.5 the centre is 8 of 16; for r=3,
// p=0.2 it is 12 of 60.
std::vector<float> BlurKernel(int r, float p) {
  const int n = 2 * r + 1;
  std::vector<float> k(n * n, 1.0f);
  // The float product, double division and final narrowing fix the exact bits of the centre weight
  // that is handed to the reference.
  k[r * n + r] = static_cast<float>(static_cast<double>(static_cast<float>(n * n - 1) * p) / (1.0 - p));
  return k;
}

TEST(JorvelConvolution, TwoDimensionalKernelsMatchTheReference) {
  struct Case {
    std::string id;
    std::vector<std::pair<std::u16string, std::vector<double>>> numbers;
    std::vector<float> kernel;
    // kh is the number of kernel rows and kw the number of columns, so "Kernel width 3, height 5"
    // becomes kh=5, kw=3.
    int kh, kw;
    // Only the blur cases divide by the weight sum; the Laplacian and user kernels are applied as
    // given.
    bool normalise;
  };
  // Unequal, mixed-sign weights, so a flipped or transposed application would not match the
  // reference.
  const std::vector<float> asym = {1, -2, 3, 0.5f, 4, -1, 2, 0, -3};
  std::vector<double> asymD(asym.begin(), asym.end());
  std::vector<float> k35(15);
  // (7i mod 5) − 1.5 gives weights from −1.5 to 2.5, e.g. i=1 gives 0.5; the 5x5 source below uses
  // (3i mod 7)/4 − 0.5.
  for (int i = 0; i < 15; ++i) k35[i] = static_cast<float>((i * 7) % 5) - 1.5f;
  std::vector<float> k55(25);
  for (int i = 0; i < 25; ++i) k55[i] = static_cast<float>((i * 3) % 7) * 0.25f - 0.5f;
  // In each Laplacian case the centre is minus the sum of the other eight weights plus the
  // high-boost coefficient: 4 + 1.5 = 5.5, 4 + 0 = 4 with the default, and 8 − 0.25 = 7.75. The
  // first blur case sets nothing, so it checks the defaults of radius 1 and rating 0.5.
  const std::vector<Case> cases = {
      {"blur", {}, BlurKernel(1, 0.5f), 3, 3, true},
      {"blur", {{u"Kernel radius", {3}}, {u"Pass-through rating", {0.2}}}, BlurKernel(3, 0.2f), 7, 7, true},
      {"blur", {{u"Pass-through rating", {0}}}, BlurKernel(1, 0.0f), 3, 3, true},
      {"laplacian_high_boost_1", {{u"High-boost coefficient", {1.5}}}, {1, -2, 1, -2, 5.5f, -2, 1, -2, 1}, 3, 3, false},
      {"laplacian_high_boost_2", {}, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 3, 3, false},
      {"laplacian_high_boost_3",
       {{u"High-boost coefficient", {-0.25}}},
       {-1, -1, -1, -1, 7.75f, -1, -1, -1, -1},
       3,
       3,
       false},
      {"kernel_3x3", {{u"Kernel source", asymD}}, asym, 3, 3, false},
      {"kernel_5x5", {{u"Kernel source", std::vector<double>(k55.begin(), k55.end())}}, k55, 5, 5, false},
      {"kernel",
       {{u"Kernel width", {3}},
        {u"Kernel height", {5}},
        {u"Kernel source", std::vector<double>(k35.begin(), k35.end())}},
       k35,
       5,
       3,
       false},
      {"kernel",
       {{u"Kernel width", {5}}, {u"Kernel height", {1}}, {u"Kernel source", {1, 2, 3, 2, 1}}},
       {1, 2, 3, 2, 1},
       1,
       5,
       false},
      {"kernel",
       {{u"Kernel width", {1}}, {u"Kernel height", {5}}, {u"Kernel source", {0.1, 0.2, 0.3, 0.2, 0.15}}},
       {0.1f, 0.2f, 0.3f, 0.2f, 0.15f},
       5,
       1,
       false},
  };
  for (const Case& c : cases) {
    for (const Shape& s : kShapes) {
      SCOPED_TRACE(testing::Message() << c.id << " " << c.kh << "x" << c.kw << " on " << s.w << "x" << s.d << "x"
                                      << s.bpp);
      // Each kernel runs on every shape, including frames narrower or lower than the kernel.
      const FrameBuffer in = Pattern(s.w, s.d, s.bpp, 7);
      const FrameBuffer out = RunWith(c.id, in, c.numbers);
      ASSERT_FALSE(out.empty());
      // Pixels leaves out row padding, so only pixel bytes, alpha included, are compared.
      EXPECT_EQ(Pixels(out), Pixels(jorvel_test::RefKernel(in, c.kernel, c.kh, c.kw, c.normalise)));
    }
  }
}

TEST(JorvelConvolution, KernelRowZeroReadsTheNextStoredRow) {
  // Only row 0, centre column is 1: output row y is input row y + 1.
  const FrameBuffer in = jorvel_test::Fill(4, 3, 8, [](int x, int y) { return 10 * y + x; });
  // With only source index 1 set, the single tap is the middle of the first source row. The
  // expected values show that this tap reads input row y + 1, and that a tap beyond the last row
  // contributes 0 rather than an edge value.
  const FrameBuffer out = RunWith("kernel_3x3", in, {{u"Kernel source", {0, 1, 0, 0, 0, 0, 0, 0, 0}}});
  ASSERT_FALSE(out.empty());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(out.pixel(x, 0)[0], 10 + x);
    EXPECT_EQ(out.pixel(x, 1)[0], 20 + x);
    EXPECT_EQ(out.pixel(x, 2)[0], 0) << "the tap falls outside";
  }
}

TEST(JorvelConvolution, BorderTapsAndPassThrough) {
  const FrameBuffer flat = jorvel_test::Fill(5, 4, 8, [](int, int) { return 100; });
  // Laplacian 2 with coefficient 0: interior 0, side v, corner 2v held to 255.
  const FrameBuffer lap = RunWith("laplacian_high_boost_2", flat, {});
  ASSERT_FALSE(lap.empty());
  EXPECT_EQ(lap.pixel(2, 2)[0], 0);
  // A side pixel loses one −1 tap: 4·100 − 3·100 = 100. A corner loses two: 4·100 − 2·100 = 200.
  // So missing taps count as zero.
  EXPECT_EQ(lap.pixel(2, 0)[0], 100);
  EXPECT_EQ(lap.pixel(0, 2)[0], 100);
  EXPECT_EQ(lap.pixel(0, 0)[0], 200);
  // At corner (4, 3) of a flat frame of 200 the sum is 4·200 − 2·200 = 400, which is clamped to
  // 255.
  EXPECT_EQ(
      RunWith("laplacian_high_boost_2", jorvel_test::Fill(5, 4, 8, [](int, int) { return 200; }), {}).pixel(4, 3)[0],
      255);

  // Pass-through 1 copies the frame, header and all.
  const FrameBuffer in = Pattern(7, 5, 32, 3);
  const FrameBuffer copy = RunWith("blur", in, {{u"Pass-through rating", {1}}});
  // bytes() compares the whole buffer, not only the pixel bytes that Pixels extracts.
  EXPECT_EQ(copy.bytes(), in.bytes());
  // Pass-through 0: a corner is the mean of its three neighbours.
  const FrameBuffer g = jorvel_test::Fill(3, 3, 8, [](int x, int y) { return 1 + x + 3 * y; });
  const FrameBuffer zero = RunWith("blur", g, {{u"Pass-through rating", {0}}});
  // With centre weight 0, dividing by the weights that fall inside the frame gives 11/3, truncated
  // to 3.
  EXPECT_EQ(zero.pixel(0, 0)[0], (2 + 4 + 5) / 3);
}

TEST(JorvelConvolution, SeparableFiltersMatchTheReference) {
  // Radius 0 is a one-tap kernel, and 10 is the largest radius accepted without correction.
  for (int r : {0, 1, 3, 10}) {
    for (const Shape& s : kShapes) {
      SCOPED_TRACE(testing::Message() << "radius " << r << " on " << s.w << "x" << s.d << "x" << s.bpp);
      const FrameBuffer in = Pattern(s.w, s.d, s.bpp, 11);
      const FrameBuffer g = RunWith("gaussian", in, {{u"Kernel radius", {double(r)}}});
      EXPECT_EQ(Pixels(g), Pixels(jorvel_test::RefSeparable(in, jorvel_test::GaussianKernel(r))));
      const FrameBuffer m = RunWith("mean", in, {{u"Kernel radius", {double(r)}}});
      // The mean reference is 2r+1 equal weights normalised, e.g. three weights of 1/3 for radius
      // 1.
      EXPECT_EQ(Pixels(m),
                Pixels(jorvel_test::RefSeparable(in, jorvel_test::Normalised(std::vector<float>(2 * r + 1, 1.0f)))));
    }
  }
}

// A width or height that is absent, even, zero or negative fails, and fractions are truncated
// before that check. The element limit is reached by 1e300, by a product that overflows int, and
// also by a single row of 65537 elements.
TEST(JorvelConvolution, KernelDimensions) {
  struct Case {
    std::vector<double> w, h;  // empty: not given
    const char16_t* error;     // null: runs
  };
  const Case cases[] = {
      {{3}, {5}, nullptr},
      {{1}, {1}, nullptr},
      {{3.9}, {1}, nullptr},  // truncated to 3
      {{4}, {3}, u"error: Kernel dimensions must be odd integers"},
      {{3}, {0}, u"error: Kernel dimensions must be odd integers"},
      {{-3}, {3}, u"error: Kernel dimensions must be odd integers"},
      {{}, {3}, u"error: Kernel dimensions must be odd integers"},
      {{1e300}, {3}, u"error: Kernel has too many elements"},
      {{2147483647}, {2147483647}, u"error: Kernel has too many elements"},
      {{65537}, {1}, u"error: Kernel has too many elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.w.empty() ? -1 : c.w[0]) << " x " << (c.h.empty() ? -1 : c.h[0]));
    Filter f("kernel");
    f.input(Pattern(6, 4, 8, 1));
    if (!c.w.empty()) f.ctx.setNumbers(u"Kernel width", c.w);
    if (!c.h.empty()) f.ctx.setNumbers(u"Kernel height", c.h);
    // One source value exactly fills the 1x1 case; for the others it is short, which only warns,
    // so ok depends on the dimensions alone.
    f.ctx.setNumbers(u"Kernel source", {1});
    const talvix::RunResult r = f.run();
    EXPECT_EQ(r.ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(r.error, c.error);
    }
  }
  // A source that cannot be named fails with a text naming it.
  Filter f("kernel_3x3");
  f.input(Pattern(6, 4, 8, 1));
  // setUnnamed leaves the input present but unreadable, unlike the absent width in the cases
  // above.
  f.ctx.setUnnamed(u"Kernel source");
  const talvix::RunResult r = f.run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, u"error: Cannot get any of the elements of the input array Kernel source");
}

TEST(JorvelConvolution, ShortKernelSourceWarnsOnceAndUsesZeros) {
  const FrameBuffer in = Pattern(6, 5, 24, 9);
  Filter f("kernel_3x3");
  f.input(in);
  // Four values for nine taps: the rest are zero, as in the reference call below.
  f.ctx.setNumbers(u"Kernel source", {1, 2, 3, 4});
  ASSERT_TRUE(f.run().ok);
  ASSERT_EQ(f.ctx.warnings().size(), 1u);
  EXPECT_EQ(f.ctx.warnings()[0], u"Cannot get all the elements of the input array. Zero values were used instead.");
  EXPECT_EQ(Pixels(f.out()), Pixels(jorvel_test::RefKernel(in, {1, 2, 3, 4, 0, 0, 0, 0, 0}, 3, 3, false)));
  // A changed source is read again on the next run of the same object.
  f.ctx.setNumbers(u"Kernel source", std::vector<double>(9, 0.0));
  ASSERT_TRUE(f.run().ok);
  // warnings() reflects only the latest run, so a full source leaves the list empty again.
  EXPECT_TRUE(f.ctx.warnings().empty());
  // An all-zero kernel gives an all-zero frame of the same size.
  EXPECT_EQ(Pixels(f.out()), std::vector<uint8_t>(Pixels(in).size(), 0));
}

TEST(JorvelConvolution, ReusedObjectsFollowFrameAndParameterChanges) {
  // Small, then larger, then another depth through one object each.
  const std::vector<Shape> sequence = {{4, 3, 8}, {61, 40, 8}, {61, 40, 32}, {5, 70, 24}, {61, 40, 32}};
  for (const char* id : {"gaussian", "mean", "blur", "kernel"}) {
    Filter f(id);
    int step = 0;
    for (const Shape& s : sequence) {
      SCOPED_TRACE(testing::Message() << id << " step " << step);
      // The radius cycles 1, 2, 3, 1, 2.
      const int r = 1 + step % 3;
      const FrameBuffer in = Pattern(s.w, s.d, s.bpp, 20 + step);
      f.input(in);
      f.numbersIfAny(u"Kernel radius", {double(r)});
      // Each method picks up only the inputs it has. Gaussian, mean and blur take the radius.
      // Kernel takes a 1 × (2r+1) row whose source is 0.25, 0.5, and so on; for r=2 that is five
      // values up to 1.25.
      f.numbersIfAny(u"Kernel width", {2.0 * r + 1});
      f.numbersIfAny(u"Kernel height", {1});
      std::vector<double> src(2 * r + 1);
      for (size_t i = 0; i < src.size(); ++i) src[i] = 0.25 * (i + 1);
      f.numbersIfAny(u"Kernel source", src);
      ASSERT_TRUE(f.run().ok);
      const std::string sid = id;
      FrameBuffer ref;
      if (sid == "gaussian") ref = jorvel_test::RefSeparable(in, jorvel_test::GaussianKernel(r));
      if (sid == "mean")
        ref = jorvel_test::RefSeparable(in, jorvel_test::Normalised(std::vector<float>(2 * r + 1, 1.0f)));
      // Blur's pass-through rating is never set, so its default of 0.5 is expected.
      if (sid == "blur") ref = jorvel_test::RefKernel(in, BlurKernel(r, 0.5f), 2 * r + 1, 2 * r + 1, true);
      if (sid == "kernel")
        ref = jorvel_test::RefKernel(in, std::vector<float>(src.begin(), src.end()), 1, 2 * r + 1, false);
      EXPECT_EQ(Pixels(f.out()), Pixels(ref));
      ++step;
    }
  }
}

TEST(JorvelConvolution, ThreadCountDoesNotChangeTheResult) {
  for (const char* id : {"blur", "gaussian", "mean", "laplacian_high_boost_1", "kernel_5x5", "edge"}) {
    for (int bpp : {8, 24, 32}) {
      jorvel_test::ExpectThreadsAgree(id, [bpp](Filter& f) {
        // 311x203 is large enough to be split among threads. Radius 2 and 25 weights of 0.04 give
        // a 5x5 source summing to 1. Edge has neither input, so it runs on its defaults.
        f.input(Pattern(311, 203, bpp, 5));
        f.numbersIfAny(u"Kernel radius", {2});
        f.numbersIfAny(u"Kernel source", std::vector<double>(25, 0.04));
      });
    }
  }
}

}  // namespace
