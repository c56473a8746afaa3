// simple_threshold, inverse, add_const, mult_const, add_frame and sub_frame
// through the module's exported interface, against a per-channel reference.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ilvant_run.h"

using ilvant_test::kCanary;
using ilvant_test::MethodRun;
using ilvant_test::Pattern;
using talvix::FrameBuffer;

namespace {

enum class Alpha { Copied, Untouched };

// Every colour channel of out must be ref(in channel); the 32-bit alpha byte
// follows the rule. Stops at the first difference.
void ExpectChannels(const FrameBuffer& in, const FrameBuffer& out, const std::function<int(int)>& ref, Alpha alpha) {
  // The three size checks are ASSERTs, so a mismatched output stops the check before any pixel is
  // read outside the smaller frame.
  ASSERT_EQ(out.width(), in.width());
  ASSERT_EQ(out.depth(), in.depth());
  ASSERT_EQ(out.bpp(), in.bpp());
  // Bytes per pixel: 1, 3 or 4. Only when it is 4 does channel 3 exist, and that channel is the
  // alpha byte.
  const int n = in.bpp() / 8;
  for (int y = 0; y < in.depth(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      for (int c = 0; c < n; ++c) {
        const int v = in.pixel(x, y)[c];
        // Untouched expects kCanary in the alpha byte, so it only holds when the run filled its
        // new frames with kCanary. A colour channel goes through ref instead; for example
        // threshold(128) maps an input of 127 to 0 and an input of 128 to 255.
        const int want = (n == 4 && c == 3) ? (alpha == Alpha::Copied ? v : kCanary) : ref(v);
        // An ASSERT rather than an EXPECT, so a wrong frame reports one failure and not one per
        // pixel.
        ASSERT_EQ(out.pixel(x, y)[c], want) << "pixel " << x << "," << y << " channel " << c << " input " << v;
      }
    }
  }
}

// A pattern frame whose first pixels hold the values around the default and
// edge thresholds.
FrameBuffer Input(int w, int d, int bpp) {
  // Seed 7 gives a patterned frame; row 0 is then partly overwritten.
  FrameBuffer f = Pattern(w, d, bpp, 7);
  // The three middle-grey values sit on both sides of the thresholds 127 and 128, next to the
  // extremes 0 and 255 and the lowest non-zero value, 1.
  const uint8_t edge[] = {126, 127, 128, 0, 255, 1};
  // The bytes are written raw into row 0 and capped at that row's pixel bytes. At width 1 and 24
  // bit only 126, 127 and 128 are written, one per channel. At 8 bit the six bytes fill six grey
  // pixels.
  for (int i = 0; i < std::min<int>(6, w * bpp / 8); ++i) f.row(0)[i] = edge[i];
  return f;
}

// Expected warning for an out-of-range parameter. The values appear as the method prints them,
// with six decimals or as inf.
std::u16string Corrected(const std::u16string& name, const std::u16string& oldValue, const std::u16string& newValue) {
  return u"Not acceptable value of the parameter " + name + u" (" + oldValue + u"). It will be used new value " +
         newValue + u".";
}

struct OneFrameCase {
  const char* id;
  // Absent means the parameter is never set, so the method's own default is what gets tested.
  std::optional<double> value;
  std::function<int(int)> ref;  // null: a whole copy of the input, header included
  Alpha alpha;
  std::u16string warning;  // empty: none
};

// Maps a method id to the name of its numeric parameter. Any id other than the first two falls
// through to Multiplier; inverse only reaches here without a value, so the lookup is never made
// for it.
const char16_t* ParamOf(const std::string& id) {
  if (id == "simple_threshold") return u"Threshold";
  if (id == "add_const") return u"Add value";
  return u"Multiplier";
}

TEST(OneFrameArithmetic, EveryDepthAgainstReference) {
  // A channel below t becomes 0, otherwise 255. So t = 0 makes everything 255, and t = 255 keeps
  // only 255 white. The value is scaled by 255 and truncated, so 0.5 gives 127.
  const auto threshold = [](int t) { return [t](int c) { return c < t ? 0 : 255; }; };
  // k is the value times 255, truncated (0.1 gives 25). The sum is clamped to a byte, so 200 + 25
  // = 225 and 10 - 25 = 0.
  const auto add = [](int k) { return [k](int c) { return std::clamp(c + k, 0, 255); }; };
  // m is the value in 1/256 units, truncated (0.3 gives 76). For example c = 200 gives (200 * 76)
  // >> 8 = 59. At m = 512 (a value of 2.0), any c of 128 or more reaches 255.
  const auto mult = [](int m) { return [m](int c) { return std::min((c * m) >> 8, 255); }; };
  // Each case gives the value, the expected per-channel result (null: the output must equal the
  // input byte for byte), the alpha rule and the one warning expected.
  const std::vector<OneFrameCase> cases = {
      {"simple_threshold", std::nullopt, threshold(128), Alpha::Untouched, u""},
      {"simple_threshold", 0.5, threshold(127), Alpha::Untouched, u""},  // trunc(127.5)
      {"simple_threshold", 0.0, threshold(0), Alpha::Untouched, u""},
      {"simple_threshold", 1.0, threshold(255), Alpha::Untouched, u""},
      {"simple_threshold", 1.5, threshold(255), Alpha::Untouched, Corrected(u"Threshold", u"1.500000", u"1.000000")},
      {"simple_threshold", -0.25, threshold(0), Alpha::Untouched, Corrected(u"Threshold", u"-0.250000", u"0.000000")},
      {"inverse", std::nullopt, [](int c) { return 255 - c; }, Alpha::Copied, u""},
      {"add_const", std::nullopt, nullptr, Alpha::Copied, u""},
      {"add_const", 0.001, nullptr, Alpha::Copied, u""},  // k = trunc(0.255) = 0
      {"add_const", 0.1, add(25), Alpha::Copied, u""},
      {"add_const", -0.1, add(-25), Alpha::Copied, u""},
      {"add_const", 2.0, add(255), Alpha::Copied, Corrected(u"Add value", u"2.000000", u"1.000000")},
      {"add_const", -2.0, add(-255), Alpha::Copied, Corrected(u"Add value", u"-2.000000", u"-1.000000")},
      // Far past the int range: corrected, not overflowed.
      {"add_const", 1e300, add(255), Alpha::Copied, Corrected(u"Add value", u"inf", u"1.000000")},
      // An absent multiplier is the default 1, not a black frame.
      {"mult_const", std::nullopt, nullptr, Alpha::Copied, u""},
      {"mult_const", 1.0, nullptr, Alpha::Copied, u""},
      {"mult_const", 0.5, mult(128), Alpha::Copied, u""},
      {"mult_const", 0.3, mult(76), Alpha::Copied, u""},  // trunc(76.8)
      {"mult_const", 2.0, mult(512), Alpha::Copied, u""},
      {"mult_const", -1.0, mult(0), Alpha::Copied, Corrected(u"Multiplier", u"-1.000000", u"0.000000")},
      // No upper limit, and no overflow of c x m either.
      {"mult_const", 1e12, [](int c) { return c ? 255 : 0; }, Alpha::Copied, u""},
      // A NaN number counts as 0, without a warning.
      {"simple_threshold", NAN, threshold(0), Alpha::Untouched, u""},
      {"add_const", NAN, nullptr, Alpha::Copied, u""},
      {"mult_const", NAN, mult(0), Alpha::Copied, u""},
  };
  // Every case runs at each depth and width, on a fresh MethodRun, so warnings and frames never
  // carry over between runs.
  for (const OneFrameCase& tc : cases) {
    for (int bpp : {8, 24, 32}) {
      for (int w : {1, 3, 7, 37}) {  // odd widths pad rows; 37 = two 16-pixel blocks and a tail
        SCOPED_TRACE(std::string(tc.id) + " value " + (tc.value ? std::to_string(*tc.value) : "absent") + " bpp " +
                     std::to_string(bpp) + " width " + std::to_string(w));
        MethodRun run(tc.id);
        // New frames start filled with kCanary, so any byte the method leaves unwritten is visible
        // to ExpectChannels.
        run.ctx.fillNewFrames(kCanary);
        const FrameBuffer in = Input(w, 3, bpp);
        run.ctx.setFrame(u"Input frame", in);
        // With no value the parameter stays unset; ParamOf is only consulted when there is one.
        if (tc.value) run.ctx.setNumbers(ParamOf(tc.id), {*tc.value});
        const auto r = run();
        // The 24-bit refusal is expected only where the case has a ref. A case with a null ref,
        // such as an absent or 1.0 multiplier, must still succeed on a 24-bit frame as a plain
        // copy.
        if (tc.ref && std::string(tc.id) == "mult_const" && bpp == 24) {
          // No 24-bit computation: refused rather than left untouched.
          EXPECT_FALSE(r.ok);
          EXPECT_EQ(r.error, u"error: Frame format not supported (24 bit/pix)");
          continue;
        }
        ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
        if (!tc.ref) {
          // The whole byte buffer is compared, so this also checks width, depth, bpp and row
          // padding.
          EXPECT_EQ(run.out().bytes(), in.bytes());
        } else {
          ExpectChannels(in, run.out(), tc.ref, tc.alpha);
        }
        // With no warning expected, the list must be empty; otherwise it must hold exactly that
        // one text, so a repeated warning fails.
        if (tc.warning.empty()) {
          EXPECT_TRUE(run.ctx.warnings().empty());
        } else {
          EXPECT_EQ(run.ctx.warnings(), std::vector<std::u16string>{tc.warning});
        }
      }
    }
  }
}

TEST(OneFrameArithmetic, ArrayNumberIsReadAtElementZeroWithWarning) {
  MethodRun run("simple_threshold");
  const FrameBuffer in = Input(5, 2, 8);
  run.ctx.setFrame(u"Input frame", in);
  // Two numbers: only 0.5 is used, giving threshold 127; 0.9 is ignored apart from the warning. At
  // 8 bit there is no alpha byte, so the Alpha argument has no effect.
  run.ctx.setNumbers(u"Threshold", {0.5, 0.9});
  ASSERT_TRUE(run().ok);
  ExpectChannels(
      in, run.out(), [](int c) { return c < 127 ? 0 : 255; }, Alpha::Copied);
  EXPECT_EQ(run.ctx.warnings(), std::vector<std::u16string>{u"Only the first element of the array would be evaluated "
                                                            u"in the input data object Threshold"});
}

struct Pairing {
  int bpp0, bpp1;
  bool supported;
};

TEST(FrameArithmetic, DepthPairingsAgainstReference) {
  // Any pairing that involves 24 bit is refused; 8 and 32 bit mix in either order.
  const Pairing pairings[] = {{8, 8, true},   {32, 32, true}, {32, 8, true},   {8, 32, true},  {24, 24, false},
                              {24, 8, false}, {8, 24, false}, {32, 24, false}, {24, 32, false}};
  for (const char* id : {"add_frame", "sub_frame"}) {
    const bool isAdd = std::string(id) == "add_frame";
    for (const Pairing& p : pairings) {
      for (int w : {1, 6, 7, 37}) {
        SCOPED_TRACE(std::string(id) + " " + std::to_string(p.bpp0) + "/" + std::to_string(p.bpp1) + " width " +
                     std::to_string(w));
        MethodRun run(id);
        run.ctx.fillNewFrames(kCanary);
        // Different seeds keep the two operands apart, so swapping them would be caught.
        const FrameBuffer a = Pattern(w, 3, p.bpp0, 1);
        const FrameBuffer b = Pattern(w, 3, p.bpp1, 2);
        run.ctx.setFrame(u"Input frame", a);
        // The second input's name depends on the method, and the misspelling is part of the name
        // the method looks up.
        run.ctx.setFrame(isAdd ? u"Added frame" : u"Substract frame", b);
        const auto r = run();
        if (!p.supported) {
          EXPECT_FALSE(r.ok);
          EXPECT_EQ(r.error, u"error: Frame format not supported (24 bit/pix)");
          continue;
        }
        ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
        const FrameBuffer& out = run.out();
        // The output takes the deeper operand's depth: 8 with 32 gives a 32-bit output.
        ASSERT_EQ(out.bpp(), std::max(p.bpp0, p.bpp1));
        for (int y = 0; y < 3; ++y) {
          for (int x = 0; x < w; ++x) {
            const int n = out.bpp() / 8;
            for (int c = 0; c < n; ++c) {
              // A grey operand takes part in every colour channel.
              const int va = a.pixel(x, y)[p.bpp0 == 8 ? 0 : c];
              const int vb = b.pixel(x, y)[p.bpp1 == 8 ? 0 : c];
              // Saturating arithmetic per channel: 200 + 100 gives 255, and 50 - 80 gives 0.
              int want = isAdd ? std::min(va + vb, 255) : std::max(va - vb, 0);
              // Channel 3 exists only for a 32-bit output. Its alpha is copied, not added: from
              // input 0 when that one is 32 bit, otherwise from the second operand, which must
              // then be the 32-bit one.
              if (c == 3) want = p.bpp0 == 32 ? va : vb;  // alpha of the 32-bit operand, input 0 first
              ASSERT_EQ(out.pixel(x, y)[c], want) << x << "," << y << " channel " << c;
            }
          }
        }
      }
    }
  }
}

// first and second say whether each input frame is set, and output whether the output frame is
// available. secondHeight sets the second frame's height, and errLen is the error buffer length
// handed to the run.
struct FailureCase {
  const char* id;
  bool first, second, output;
  int secondHeight;
  int errLen;
  std::u16string text;
};

TEST(PixelArithmeticFailures, Texts) {
  // Each case removes one thing, or makes one mismatch, and expects the exact error text.
  const std::vector<FailureCase> cases = {
      {"simple_threshold", false, false, true, 4, 255, u"error: Cannot get input frame \"Input frame\""},
      {"inverse", true, false, false, 4, 255, u"error: Cannot get output frame"},
      {"mult_const", true, false, false, 4, 255, u"error: Cannot get output frame"},
      {"add_frame", false, true, true, 4, 255, u"error: Cannot get input frame \"Input frame\""},
      {"add_frame", true, false, true, 4, 255, u"error: Cannot get input frame \"Added frame\""},
      {"sub_frame", true, false, true, 4, 255, u"error: Cannot get input frame \"Substract frame\""},
      // The composite text is cut to the buffer.
      {"sub_frame", true, false, true, 4, 33, u"error: Cannot get input frame \"Sub"},
      {"sub_frame", true, true, true, 5, 255, u"error: Frames must have the same dimensions"},
      {"add_frame", true, true, false, 4, 255, u"error: Cannot get output frame"},
  };
  for (const FailureCase& tc : cases) {
    SCOPED_TRACE(std::string(tc.id) + " " + talvix::ToUtf8(tc.text));
    MethodRun run(tc.id);
    if (tc.first) run.ctx.setFrame(u"Input frame", Pattern(3, 4, 8, 1));
    const std::string id = tc.id;
    // Only the two-frame methods get a second input; for the others the second flag is ignored.
    if (tc.second && (id == "add_frame" || id == "sub_frame")) {
      run.ctx.setFrame(id == "add_frame" ? u"Added frame" : u"Substract frame", Pattern(3, tc.secondHeight, 8, 2));
    }
    // Unnaming the output makes it unobtainable, which gives the output-frame error.
    if (!tc.output) run.ctx.setUnnamed(u"Output frame");
    // errLen bounds the error text: 255 leaves each text whole, while 33 gives the cut prefix
    // expected above.
    const auto r = run(tc.errLen);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, tc.text);
  }
  // The documented pair of sizes.
  MethodRun run("sub_frame");
  // Frames of 640 by 480 and 640 by 481 differ by one row only, and that is still refused.
  run.ctx.setFrame(u"Input frame", FrameBuffer::make(640, 480, 8));
  run.ctx.setFrame(u"Substract frame", FrameBuffer::make(640, 481, 8));
  EXPECT_EQ(run().error, u"error: Frames must have the same dimensions");
}

// Every method of this family on a frame large enough to be split over the
// threads (small frames run on one): the row split must not change a byte.
TEST(PixelMethods, SameOutputWithOneAndEightThreads) {
  using Setup = std::function<void(talvix::RunContext&)>;
  // A frame of 257 by 131 is odd in both directions, so no thread's share of rows ends on a block
  // boundary. The seed tells the two inputs apart.
  const auto frame = [](const char16_t* name, int bpp, uint32_t seed) {
    return [=](talvix::RunContext& c) { c.setFrame(name, Pattern(257, 131, bpp, seed)); };
  };
  const auto number = [](const char16_t* name, double v) {
    return [=](talvix::RunContext& c) { c.setNumbers(name, {v}); };
  };
  // A 23-degree coordinate system sends the blend methods down their rotated path.
  const auto rotated = [](talvix::RunContext& c) { c.inspection().setCoordinateSystem({0, 0, 23.0}); };
  // A fractional, negative offset exercises the truncation of the placement.
  const auto offset = [](talvix::RunContext& c) { c.setPoints(u"Offset", {{-4.5, 3.25}}); };
  // Each entry is a method id and the setup steps that are replayed on a fresh context for each
  // thread count.
  const std::vector<std::pair<const char*, std::vector<Setup>>> runs = {
      {"simple_threshold", {frame(u"Input frame", 32, 1), number(u"Threshold", 0.4)}},
      {"inverse", {frame(u"Input frame", 24, 1)}},
      {"add_const", {frame(u"Input frame", 32, 1), number(u"Add value", -0.3)}},
      {"mult_const", {frame(u"Input frame", 8, 1), number(u"Multiplier", 1.7)}},
      {"add_frame", {frame(u"Input frame", 8, 1), frame(u"Added frame", 32, 2)}},
      {"sub_frame", {frame(u"Input frame", 32, 1), frame(u"Substract frame", 8, 2)}},
      {"paste_mask", {frame(u"Input frame", 32, 1), frame(u"Mask frame", 8, 2)}},
      {"masking", {frame(u"Input frame", 32, 1), frame(u"Mask frame", 8, 2)}},
      {"blend_frame",
       {frame(u"Input frame", 32, 1), frame(u"Blend frame", 32, 2), number(u"Alpha channel", 0.6), offset}},
      {"blend_frame", {frame(u"Input frame", 8, 1), frame(u"Blend frame", 32, 2), offset, rotated}},
      {"blend_frame_alpha", {frame(u"Input frame", 32, 1), frame(u"Blend frame", 32, 2), offset}},
      {"blend_frame_alpha", {frame(u"Input frame", 8, 1), frame(u"Blend frame", 32, 2), offset, rotated}},
  };
  // The previous thread count is saved, because omp_set_num_threads changes the process-wide
  // setting that later tests would inherit.
  const int before = omp_get_max_threads();
  for (const auto& [id, setup] : runs) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> outputs[2];
    for (int i = 0; i < 2; ++i) {
      // The first pass runs on one thread and gives the reference bytes; the second runs on eight.
      omp_set_num_threads(i == 0 ? 1 : 8);
      MethodRun run(id);
      for (const Setup& s : setup) s(run.ctx);
      const auto r = run();
      ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
      outputs[i] = run.out().bytes();
    }
    // The output byte buffers must be identical, padding included.
    EXPECT_EQ(outputs[0], outputs[1]);
  }
  omp_set_num_threads(before);
}

}  // namespace
