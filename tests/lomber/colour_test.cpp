// The colour arithmetic: conversions against Python's colorsys, the hue
// window and the dominant hue of hand-worked histograms.
#include "colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/hsl.h"

namespace {

using lomber::DominantHue;
using lomber::MakeHueWindow;
using lomber::ToHsl;

// Each row pairs an 8-bit RGB triple with the hue, saturation and lightness that the included
// table gives for it, in the scale ToHsl returns. The table's brace rows fill the fields in this
// order.
struct HslRow {
  int r, g, b;
  double h, s, l;
};

const HslRow kColorsys[] = {
#include "colorsys_table.inc"
};

// ToHsl must agree with the table within 1e-9. Fed back through frame::HslToRgb, whose channels
// come out on 0..1, its result must give the original bytes once scaled by 255, so each row checks
// the two conversions as inverses.
TEST(LomberColour, ToHslMatchesColorsysAndRoundTrips) {
  for (const HslRow& c : kColorsys) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    const lomber::Hsl p = ToHsl(c.r, c.g, c.b);
    EXPECT_NEAR(p.h, c.h, 1e-9);
    EXPECT_NEAR(p.s, c.s, 1e-9);
    EXPECT_NEAR(p.l, c.l, 1e-9);
    double r, g, b;
    frame::HslToRgb(p.h, p.s, p.l, &r, &g, &b);
    EXPECT_NEAR(r * 255.0, c.r, 1e-9);
    EXPECT_NEAR(g * 255.0, c.g, 1e-9);
    EXPECT_NEAR(b * 255.0, c.b, 1e-9);
  }
}

// At these hues HslToRgb returns the lightness in every channel even with saturation 1. EXPECT_EQ
// demands exactly 0.3, not a near value.
TEST(LomberColour, HuesAtOrBelowMinusSixtyGiveGrey) {
  for (double hue : {-60.0, -61.0, -400.0}) {
    double r, g, b;
    frame::HslToRgb(hue, 1.0, 0.3, &r, &g, &b);
    EXPECT_EQ(r, 0.3) << hue;
    EXPECT_EQ(g, 0.3) << hue;
    EXPECT_EQ(b, 0.3) << hue;
  }
}

// want holds the two intervals low1..high1 and low2..high2 that MakeHueWindow should return for
// centre ± half.
struct WindowCase {
  double centre, half;
  lomber::HueWindow want;
};

TEST(LomberColour, HueWindowWrapsAt360) {
  // Worked cases: 10 ± 20 reaches -10, so the part below 0 moves to 350..360. 350 ± 20 reaches
  // 370, giving 0..10. 180 ± 10 needs no second part, which is written as the empty 360..0. 5 ±
  // 400 passes both ends, and the part past 360 (405 - 360 = 45) is the one kept.
  const WindowCase cases[] = {
      {10, 20, {0, 30, 350, 360}}, {350, 20, {330, 360, 0, 10}}, {180, 10, {170, 190, 360, 0}},
      {355, 10, {345, 360, 0, 5}}, {5, 400, {0, 360, 0, 45}},  // both wraps: the one past 360 wins
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre << " +- " << c.half);
    const lomber::HueWindow w = MakeHueWindow(c.centre, c.half);
    EXPECT_DOUBLE_EQ(w.low1, c.want.low1);
    EXPECT_DOUBLE_EQ(w.high1, c.want.high1);
    EXPECT_DOUBLE_EQ(w.low2, c.want.low2);
    EXPECT_DOUBLE_EQ(w.high2, c.want.high2);
  }
  // In the second interval 360..0 the low bound exceeds the high, so neither 0 nor 360 may match.
  // 170, the first interval's own low bound, must match, which shows the bounds are inclusive.
  const lomber::HueWindow empty2 = MakeHueWindow(180, 10);
  EXPECT_FALSE(empty2.Contains(0));
  EXPECT_FALSE(empty2.Contains(360));
  EXPECT_TRUE(empty2.Contains(170));
}

struct DominantCase {
  std::vector<std::pair<int, int>> bins;  // (bin, count)
  int dominant, low, high;
};

// Expected values worked with a = 1 - 0.7 and truncation after every step.
TEST(LomberColour, DominantHueSmoothsAndFindsTheRange) {
  // Near 360, a single peak at 360 reports 356..361. An equal run at 359, 360 and 1 reports the
  // same, so bin 1's count does not pull the peak off 360.
  const DominantCase cases[] = {
      {{{100, 10}}, 100, 98, 102},
      {{{40, 50}, {200, 50}}, 200, 198, 202},  // equal peaks: the higher bin
      {{{1, 1}}, 0, 0, 0},                     // nothing reaches 1 after smoothing
      {{{360, 40}}, 360, 356, 361},
      {{{1, 100}, {2, 100}, {3, 100}}, 1, 0, 6},
      {{{10, 7}, {11, 9}, {12, 3}, {300, 8}}, 11, 8, 14},
      {{{359, 1000}, {360, 1000}, {1, 1000}}, 360, 356, 361},
      {{}, 0, 0, 0},
  };
  for (const DominantCase& c : cases) {
    // The histogram has kBinCount entries while smoothed has kHueBins. Zero-initialising it means
    // only the listed bins carry counts.
    int histogram[lomber::kBinCount] = {};
    for (auto [bin, n] : c.bins) histogram[bin] = n;
    int smoothed[lomber::kHueBins];
    // -12345 lies outside 0..100, so any entry DominantHue leaves untouched fails the range checks
    // below.
    for (int& s : smoothed) s = -12345;  // every entry must be written
    const lomber::DominantResult d = DominantHue(histogram, smoothed);
    SCOPED_TRACE(testing::Message() << "peak " << c.dominant);
    EXPECT_EQ(d.bin, c.dominant);
    EXPECT_EQ(d.rangeLow, c.low);
    EXPECT_EQ(d.rangeHigh, c.high);
    // Smoothed values are scaled so the peak reads 100, which the check after this loop asserts
    // for the reported bin.
    for (int s : smoothed) {
      EXPECT_GE(s, 0);
      EXPECT_LE(s, 100);
    }
    // A bin of 0 stands for no peak, as in the {1, 1} and empty cases, so there is no peak entry
    // to check.
    if (d.bin > 0) {
      EXPECT_EQ(smoothed[d.bin], 100);
    }
  }
}

TEST(LomberColour, VectorTestsPassAtTheirLimit) {
  using lomber::Transform;
  using lomber::VectorTest;
  // Chroma and direction ignore brightness; plain RGB does not.
  const lomber::Vec3 red = Transform(lomber::kModeChroma, 255, 0, 0);
  // Chroma subtracts the smallest component before comparing. Both (100, 0, 0) and (200, 100, 100)
  // reduce to the red direction and pass even at tolerance 0.
  EXPECT_TRUE(VectorTest(lomber::kModeChroma, 100, 0, 0, red, 0.0));
  EXPECT_TRUE(VectorTest(lomber::kModeChroma, 200, 100, 100, red, 0.0));
  // Direction mode only normalises, so a dim red matches full red. (200, 100, 100) keeps its green
  // and blue share and lands outside 0.1.
  EXPECT_TRUE(VectorTest(lomber::kModeDirection, 10, 0, 0, Transform(lomber::kModeDirection, 255, 0, 0), 0.0));
  EXPECT_FALSE(VectorTest(lomber::kModeDirection, 200, 100, 100, Transform(lomber::kModeDirection, 255, 0, 0), 0.1));
  // Black compares as (0, 0, 0).
  const lomber::Vec3 zero{};
  // A zero pixel against the default Vec3 gives distance 0 and passes at tolerance 0.
  EXPECT_TRUE(VectorTest(lomber::kModeDirection, 0, 0, 0, zero, 0.0));
  // Distance 255 of 441.67: passes at exactly that fraction, fails just under.
  const lomber::Vec3 black = Transform(lomber::kModeRgb, 0, 0, 0);
  // 255 / (255 × √3) = 1/√3 ≈ 0.577, the distance to black over the diagonal 255√3 of the RGB
  // cube.
  const double limit = 255.0 / (255.0 * std::sqrt(3.0));
  EXPECT_TRUE(VectorTest(lomber::kModeRgb, 255, 0, 0, black, limit));
  EXPECT_FALSE(VectorTest(lomber::kModeRgb, 255, 0, 0, black, limit - 1e-12));
}

TEST(LomberColour, GreyPixelsAndTheirBins) {
  // A spread of 4 between the largest and smallest channel still counts as grey. A spread of 5,
  // above or below, does not.
  EXPECT_TRUE(lomber::IsGrey(100, 104, 96 + 4));
  EXPECT_FALSE(lomber::IsGrey(100, 105, 100));
  EXPECT_FALSE(lomber::IsGrey(100, 100, 95));
  // Grey bins run from 361 for black to 424 for white, 64 values. The step to 362 falls between
  // (4, 4, 3) and (4, 4, 4).
  EXPECT_EQ(lomber::GreyBin(0, 0, 0), 361);
  EXPECT_EQ(lomber::GreyBin(255, 255, 255), 424);
  EXPECT_EQ(lomber::GreyBin(4, 4, 3), 361);
  EXPECT_EQ(lomber::GreyBin(4, 4, 4), 362);
}

}  // namespace
