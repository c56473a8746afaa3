// ScanRing sample counts and the full-turn rule; ring-region arcs, spokes and
// membership.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

#include "cpu_time.h"
#include "scan_test_util.hpp"

using scantest::Patterned;
using scantest::Recorder;

namespace {

// Angle of a sample about the centre, in [0, 360).
double AngleOf(const scantest::Sample& s, double cx, double cy) {
  // atan2 gives a value in (-180, 180]; adding 360 to negatives maps it into [0, 360).
  double a = std::atan2(s.y - cy, s.x - cx) * 180 / std::numbers::pi;
  return a < 0 ? a + 360 : a;
}

TEST(ScanRing, SampleCounts) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  struct Case {
    const char* name;
    TRing ring;
    int step;
    size_t count;
  } cases[] = {
      // step 2 keeps neighbouring samples on distinct pixels: every sample is delivered
      {"full circle (0, 0)", {50, 40, 10, 0, 0, 0}, 2, 32},  // ceil(2 pi 10 / 2)
      {"full circle (0, 360)", {50, 40, 10, 0, 0, 360}, 2, 32},
      {"full circle (30, 30)", {50, 40, 10, 0, 30, 30}, 2, 32},
      {"full circle (-90, 270)", {50, 40, 10, 0, -90, 270}, 2, 32},
      {"quarter arc", {50, 40, 10, 0, 0, 90}, 2, 8},                // floor(pi/2 10 / 2) + 1
      {"arc across 0", {50, 40, 10, 0, 350, 10}, 2, 2},             // floor(3.49 / 2) + 1
      {"step below 1 counts as 1", {50, 40, 10, 0, 0, 90}, 0, 16},  // floor(15.7) + 1, duplicates dropped below
      {"radius below a half", {50.4, 40.5, 0.3, 0, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    Recorder r;
    ScanRing(f.frame(), &c.ring, 1, &r, c.step, Recorder::Cb);
    // Step 2 and the sub-half radius give exact counts; with step 1, or 0 taken as 1, neighbouring
    // samples can snap to one pixel, and the dropped repeats may leave up to 4 fewer.
    if (c.step >= 2 || c.ring.r1 < 0.5) {
      EXPECT_EQ(r.got.size(), c.count) << c.name;
    } else {
      EXPECT_LE(r.got.size(), c.count) << c.name;
      EXPECT_GE(r.got.size(), c.count - 4) << c.name;
    }
    // No two consecutive deliveries may be the same pixel.
    for (size_t k = 1; k < r.got.size(); ++k) EXPECT_FALSE(r.got[k] == r.got[k - 1]) << c.name;
  }
}

TEST(ScanRing, WalksFromA1InIncreasingAngle) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  // a1 equal to a2 makes a full turn that starts at 30 degrees.
  TRing full{50, 40, 10, 0, 30, 30};
  Recorder r;
  ScanRing(f.frame(), &full, 1, &r, 1, Recorder::Cb);
  ASSERT_FALSE(r.got.empty());
  EXPECT_EQ(r.got[0].x, 59);  // (50 + 8.66, 40 + 5) snapped
  EXPECT_EQ(r.got[0].y, 45);
  double last = -10;
  for (size_t k = 0; k < r.got.size(); ++k) {
    const auto& s = r.got[k];
    // Offset from a1; snapping may put the first pixels just before a1 and the last just past a full turn.
    double a = std::fmod(AngleOf(s, 50, 40) - 30 + 360, 360);
    // In the first half, an offset above 180 belongs just before a1 and is made negative; in the
    // second half, one below 180 lies past the full turn and gets 360 added.
    if (k < r.got.size() / 2 && a > 180) a -= 360;
    if (k >= r.got.size() / 2 && a < 180) a += 360;
    // Allows 3 degrees backwards for snapping while requiring the walk to advance overall.
    EXPECT_GE(a, last - 3) << s.x << "," << s.y;
    last = std::max(last, a);
    // 0.71 is just above half a pixel's diagonal, about 0.707, the most that snapping can move a
    // point.
    EXPECT_NEAR(std::hypot(s.x - 50, s.y - 40), 10, 0.71);
  }
  // Quarter arc: both ends included.
  TRing arc{50, 40, 10, 0, 0, 90};
  Recorder q;
  ScanRing(f.frame(), &arc, 1, &q, 2, Recorder::Cb);
  ASSERT_EQ(q.got.size(), 8u);
  // Angle 90 points towards increasing y, so the arc runs from (60, 40) to (50, 50).
  EXPECT_EQ(q.points().front(), std::make_pair(60, 40));
  EXPECT_EQ(q.points().back(), std::make_pair(50, 50));
}

TEST(ScanRing, SkipsOffFrameSamplesAndStops) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  // A ring centred on the frame's corner: only the quarter with x and y at least 0 is on the
  // frame.
  TRing corner{0, 0, 10, 0, 0, 0};
  Recorder r;
  ScanRing(f.frame(), &corner, 1, &r, 1, Recorder::Cb);
  ASSERT_FALSE(r.got.empty());
  for (const auto& s : r.got) EXPECT_TRUE(s.x >= 0 && s.y >= 0);
  // Only that on-frame quarter is delivered, from angle 0 at (10, 0) to angle 90 at (0, 10).
  EXPECT_EQ(r.points().front(), std::make_pair(10, 0));
  EXPECT_EQ(r.points().back(), std::make_pair(0, 10));

  Recorder one;
  // A recorder limited to one sample must end the walk after its first delivery.
  one.limit = 1;
  TRing circle{50, 40, 10, 0, 0, 0};
  ScanRing(f.frame(), &circle, 1, &one, 1, Recorder::Cb);
  EXPECT_EQ(one.got.size(), 1u);
  Recorder none;
  TRing far{1e6, 1e6, 10, 0, 0, 0};
  ScanRing(f.frame(), &far, 1, &none, 1, Recorder::Cb);
  // Neither a ring far off the frame nor a null frame delivers anything.
  ScanRing(nullptr, &circle, 1, &none, 1, Recorder::Cb);
  EXPECT_TRUE(none.got.empty());
}

// Far-out numbers a host may pass: a start many turns out walks as its
// remainder, and a circle holding the whole frame costs no walk of its
// 2^26 samples.
TEST(ScanRing, FarOutStartAndEnclosingCircle) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  Recorder near, far;
  // 360 times 2^60 is exact in a double, so reduced modulo 360 the start is 0, and with a1 equal
  // to a2 this is the same full turn as fromZero.
  const TRing fromZero{50, 40, 10, 0, 0, 0}, turnsOut{50, 40, 10, 0, 360.0 * 0x1p60, 360.0 * 0x1p60};
  ScanRing(f.frame(), &fromZero, 1, &near, 1, Recorder::Cb);
  ScanRing(f.frame(), &turnsOut, 1, &far, 1, Recorder::Cb);
  EXPECT_GT(near.got.size(), 40u);
  EXPECT_EQ(far.points(), near.points());

  Recorder none;
  const double cpu = test_cost::CpuSecondsOf([&] {
    // Both rings enclose the frame, one with an enormous radius and the other with far-out,
    // unordered angles, so no sample lands on it.
    for (const TRing& ring : {TRing{50, 40, 1e12, 0, 0, 0}, TRing{68.5, 0, 3.3e150, 0, 2e161, -400}})
      ScanRing(f.frame(), &ring, 1, &none, 1, Recorder::Cb);
  });
  EXPECT_TRUE(none.got.empty());
  EXPECT_LT(cpu, 0.2);
}

TEST(GetScanRingRegionArc, ConcentricArcs) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  struct Case {
    TRingRegion region;
    bool null;
    int arcs, i;
    TRing want;
  } cases[] = {
      {{50, 40, 20, 10, 0, 0}, false, 5, 0, {50, 40, 11, 11, 0, 0}},  // radii unordered
      {{50, 40, 20, 10, 0, 0}, false, 5, 4, {50, 40, 19, 19, 0, 0}},
      {{50, 40, 10, 20, 30, 120}, false, 1, 0, {50, 40, 15, 15, 30, 120}},
      {{50, 40, 10, 20, 350, 10}, false, 2, 1, {50, 40, 17.5, 17.5, 350, 370}},
      {{50, 40, 10, 20, 0, 360}, false, 2, 0, {50, 40, 12.5, 12.5, 0, 0}},
      {{}, true, 4, 0, {50, 40, 5, 5, 0, 0}},  // centre of the frame, radius 0..40
  };
  for (const Case& c : cases) {
    TRing arc{};
    // Arc i of n sits mid-band once the radii are ordered: r = inner + (i + 0.5)(outer - inner) /
    // n, so 10 + 0.5 * 2 = 11 for arc 0 of 5; 350..10 comes back as 350..370, a 0..360 sweep as
    // 0..0, and a null region uses the frame centre with radii 0..40.
    ASSERT_TRUE(GetScanRingRegionArc(f.frame(), c.null ? nullptr : &c.region, c.arcs, c.i, &arc));
    EXPECT_EQ((std::array<double, 6>{arc.cx, arc.cy, arc.r1, arc.r2, arc.a1, arc.a2}),
              (std::array<double, 6>{c.want.cx, c.want.cy, c.want.r1, c.want.r2, c.want.a1, c.want.a2}));
  }
  TRingRegion r{50, 40, 10, 20, 0, 0};
  for (auto [arcs, i] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{3, -1}}) {
    TRing arc{1, 1, 1, 1, 1, 1};
    // Zero arcs, an index equal to the count and a negative index all fail and zero every field of
    // the output.
    EXPECT_FALSE(GetScanRingRegionArc(f.frame(), &r, arcs, i, &arc));
    EXPECT_EQ(arc.cx + arc.cy + arc.r1 + arc.r2 + arc.a1 + arc.a2, 0);
  }
}

TEST(GetScanRingRegionSpoke, InnerToOuter) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  using Ends = std::array<int, 4>;
  struct Case {
    TRingRegion region;
    bool null;
    int count, i;
    Ends want;
  } cases[] = {
      {{50, 40, 20, 10, 0, 0}, false, 4, 0, {60, 40, 70, 40}},
      {{50, 40, 20, 10, 0, 0}, false, 4, 1, {50, 50, 50, 60}},
      {{50, 40, 20, 10, 0, 0}, false, 4, 2, {40, 40, 30, 40}},
      {{50, 40, 20, 10, 0, 0}, false, 4, 3, {50, 30, 50, 20}},
      {{50, 40, 10, 20, 0, 90}, false, 3, 0, {60, 40, 70, 40}},  // both edges of the sweep
      {{50, 40, 10, 20, 0, 90}, false, 3, 2, {50, 50, 50, 60}},
      {{50, 40, 10, 20, 0, 90}, false, 1, 0, {57, 47, 64, 54}},  // the middle angle
      {{}, true, 4, 0, {50, 40, 90, 40}},
  };
  for (const Case& c : cases) {
    Ends e{-1, -1, -1, -1};
    // Spokes run from the inner to the outer radius; on the 0..90 sweep, three spokes reach both
    // edges and a single spoke takes 45 degrees, (50 + 7.07, 40 + 7.07) to (50 + 14.14, 40 +
    // 14.14), snapped to (57, 47, 64, 54).
    ASSERT_TRUE(
        GetScanRingRegionSpoke(f.frame(), c.null ? nullptr : &c.region, c.count, c.i, &e[0], &e[1], &e[2], &e[3]));
    EXPECT_EQ(e, c.want) << c.count << " " << c.i;
  }
  TRingRegion away{-100, -100, 5, 10, 0, 0};
  TRingRegion r{50, 40, 10, 20, 0, 0};
  for (auto [region, count, i] : {std::tuple{&away, 4, 0}, std::tuple{&r, 0, 0}, std::tuple{&r, 4, 4}}) {
    Ends e{7, 7, 7, 7};
    // A ring wholly off the frame, a count of 0 and an index equal to the count all fail and zero
    // all four ends.
    EXPECT_FALSE(GetScanRingRegionSpoke(f.frame(), region, count, i, &e[0], &e[1], &e[2], &e[3]));
    EXPECT_EQ(e, (Ends{0, 0, 0, 0}));
  }
}

TEST(PixelInRingRegion, AnnulusAndSweepInclusive) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  // Radii 20 and 10 are given unordered; the band is 10..20.
  TRingRegion quarter{50, 40, 20, 10, 0, 90};
  TRingRegion full{50, 40, 20, 10, 0, 360};
  struct Case {
    const TRingRegion* region;
    TPoint p;
    bool in;
  } cases[] = {
      {&quarter, {65, 40}, true},  {&quarter, {50, 55}, true},  {&quarter, {60, 50}, true}, {&quarter, {40, 45}, false},
      {&quarter, {55, 40}, false}, {&quarter, {71, 40}, false}, {&quarter, {60, 40}, true}, {&quarter, {70, 40}, true},
      {&full, {40, 45}, true},     {&full, {50, 40}, false},    {nullptr, {99, 79}, true},  {nullptr, {100, 0}, false},
  };
  // Both radii and both sweep edges count as inside: (60, 40) and (70, 40) are in, (55, 40) and
  // (71, 40) are out; (40, 45) lies at about 153 degrees, outside the quarter but inside the full
  // ring; the centre is out; a null region is the whole 100 by 80 frame.
  for (const Case& c : cases) EXPECT_EQ(PixelInRingRegion(f.frame(), c.region, c.p), c.in) << c.p.x << "," << c.p.y;
}

// A span of a full turn or more, either way, is the whole ring: the scan,
// the arcs, the spokes and membership all answer as for a sweep of 0.
TEST(RingSpans, AFullTurnOrMoreIsTheWholeRing) {
  talvix::FrameBuffer f = Patterned(100, 80, 8);
  // Gathers every answer for one span: the scanned pixels, the span of arc 1 of 3 modulo 360, the
  // ends of six spokes and the membership of every pixel.
  const auto answers = [&](double a1, double a2) {
    std::vector<int> out;
    const TRing ring{50, 40, 15, 0, a1, a2};
    Recorder r;
    ScanRing(f.frame(), &ring, 1, &r, 1, Recorder::Cb);
    for (const auto& s : r.got) out.insert(out.end(), {s.x, s.y});
    const TRingRegion region{50, 40, 8, 20, a1, a2};
    TRing arc{};
    GetScanRingRegionArc(f.frame(), &region, 3, 1, &arc);
    // A whole ring reports a span that reduces to 0 here.
    out.push_back(static_cast<int>(std::fmod(arc.a2 - arc.a1, 360.0)));
    for (int i = 0; i < 6; ++i) {
      int e[4] = {};
      GetScanRingRegionSpoke(f.frame(), &region, 6, i, &e[0], &e[1], &e[2], &e[3]);
      out.insert(out.end(), e, e + 4);
    }
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) out.push_back(PixelInRingRegion(f.frame(), &region, {double(x), double(y)}));
    return out;
  };
  const std::vector<int> whole = answers(30, 30);
  // Spans of 360 or more in either direction, including 400 to 30 and 0 to -720.5, plus a start of
  // 30 with an end of 1e6.
  const std::pair<double, double> spans[] = {{0, 360},  {0, 720},    {0, 720.5}, {30, 390},
                                             {30, 1e6}, {0, -720.5}, {400, 30}};
  for (auto [a1, a2] : spans) {
    const std::vector<int> got = answers(a1, a2);
    // The spokes start at a1: compare those of a start of 30 (mod 360) only.
    if (std::fmod(a1, 360.0) == 30) {
      EXPECT_EQ(got, whole) << a1 << " to " << a2;
    } else {
      // A start other than 30 modulo 360 is compared with its own zero-width sweep, which also
      // means the whole ring.
      EXPECT_EQ(got, answers(a1, a1)) << a1 << " to " << a2;
    }
  }
  // Just short of a full turn stays an arc.
  EXPECT_NE(answers(30, 389.5), whole);
}

}  // namespace
