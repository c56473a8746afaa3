// The Data Matrix location's profile and geometry primitives: edge marks,
// run lengths, line crossings and the side-line fit.
#include "datamatrix/dm_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "datamatrix/dm_profile.h"
#include "datamatrix/dm_region_lines.h"
#include "talvix/host.hpp"

namespace {

using dunsel::SampleSlot;

SampleSlot Profile(const std::vector<int>& values) {
  SampleSlot s;
  s.Resize(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) s.sampleValues[i] = values[i];
  s.count = static_cast<int>(values.size());
  return s;
}

TEST(DataMatrixProfile, EdgeMarks) {
  struct Case {
    const char* what;
    std::vector<int> values;
    std::vector<int> marks;  // index, mark pairs
  };
  const Case cases[] = {
      {"a step of 16 rises", {10, 10, 10, 10, 26, 26, 26, 26}, {3, 100}},
      {"a step of 14 is no edge", {10, 10, 10, 10, 24, 24, 24, 24}, {}},
      {"two steps of 11 and 10", {10, 10, 10, 21, 31, 31, 31, 31}, {2, 100}},
      {"a falling step", {40, 40, 40, 20, 20, 20, 20, 20}, {2, -100}},
      {"two rising edges three apart merge half-way", {0, 0, 0, 20, 20, 20, 40, 40, 40, 40}, {3, 100}},
      {"a rising and a falling edge three apart stay", {0, 0, 0, 20, 20, 20, 0, 0, 0, 0}, {2, 100, 5, -100}},
      {"of two close edges the stronger stays", {0, 0, 0, 20, 20, 50, 50, 50, 50}, {4, 100}},
      {"a weaker close edge is dropped", {0, 0, 0, 30, 30, 50, 50, 50, 50}, {2, 100}},
      {"the ends carry no mark", {0, 40, 40, 40, 40, 40, 40, 0}, {}},
  };
  for (const Case& c : cases) {
    SampleSlot s = Profile(c.values);
    dunsel::MarkEdges(s, s.count, 3);
    std::vector<int> got;
    for (int i = 0; i < s.count; ++i)
      if (s.barSpace[static_cast<size_t>(i)] != 0) got.insert(got.end(), {i, s.barSpace[static_cast<size_t>(i)]});
    EXPECT_EQ(got, c.marks) << c.what;
  }
}

TEST(DataMatrixProfile, RunLengthsEdgesAndFirstEdge) {
  // Light 3, dark 4, light 3, dark 2, light to the end.
  SampleSlot s = Profile({200, 200, 200, 40, 40, 40, 40, 200, 200, 200, 40, 40, 200, 200, 200, 200});
  const int last = dunsel::ProfileRunLengths(s, s.count);
  ASSERT_EQ(last, 4);
  EXPECT_EQ(std::vector<int>(s.barSpace.begin(), s.barSpace.begin() + 5), (std::vector<int>{-2, 4, -3, 2, -3}));
  EXPECT_TRUE(dunsel::ProfileHasEdge(s, s.count));
  EXPECT_EQ(dunsel::FindFirstEdge(s, s.count, false), 2);
  EXPECT_EQ(dunsel::FindFirstEdge(s, s.count, true), 6);

  // A step of 16 within the light margin (a camera's noise) is no edge: the
  // margin stays one run before the first dark one.
  SampleSlot noisy = Profile({217, 217, 222, 213, 229, 201, 5, 0, 0, 7, 216, 219, 220, 205, 0, 2, 3, 1, 220, 221});
  ASSERT_EQ(dunsel::ProfileRunLengths(noisy, noisy.count), 4);
  EXPECT_EQ(std::vector<int>(noisy.barSpace.begin(), noisy.barSpace.begin() + 5), (std::vector<int>{-5, 4, -4, 4, -1}));

  SampleSlot flat = Profile({100, 110, 100, 112, 100, 110});
  EXPECT_FALSE(dunsel::ProfileHasEdge(flat, flat.count));
  EXPECT_EQ(dunsel::ProfileRunLengths(flat, flat.count), -1);
  EXPECT_EQ(dunsel::FindFirstEdge(flat, flat.count, false), flat.count - 2);
  EXPECT_EQ(dunsel::FindFirstEdge(flat, 1, false), -1);
}

TEST(DataMatrixGeometry, LineIntersection) {
  struct Case {
    const char* what;
    double p[8];
    bool ok;
    float x, y;
  };
  const Case cases[] = {
      {"shallow and steep", {0, 0, 10, 0, 5, -5, 5, 5}, true, 5, 0},
      {"steep and shallow", {5, -5, 5, 5, 0, 0, 10, 0}, true, 5, 0},
      {"two shallow", {0, 0, 10, 10, 0, 10, 10, 0}, true, 5, 5},
      {"two steep", {0, 0, 1, 10, 10, 0, 9, 10}, true, 5, 50},
      {"first points under a pixel apart", {0, 0, 0.5, 0.5, 5, -5, 5, 5}, false, -1, -1},
      {"last points equal", {0, 0, 10, 0, 5, 5, 5, 5}, false, -1, -1},
      {"parallel legs", {0, 0, 10, 0, 0, 5, 10, 5}, false, -1, -1},
      {"parallel steep legs", {0, 0, 0, 10, 5, 0, 5, 10}, false, -1, -1},
  };
  for (const Case& c : cases) {
    float x = 0, y = 0;
    EXPECT_EQ(dunsel::LineIntersection(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], &x, &y), c.ok)
        << c.what;
    EXPECT_NEAR(x, c.x, 1e-4) << c.what;
    EXPECT_NEAR(y, c.y, 1e-4) << c.what;
  }
}

TEST(DataMatrixGeometry, SideLineFit) {
  struct Case {
    const char* what;
    double points[4][2];
    double expected[4];
  };
  const Case cases[] = {
      // Upright points: the ends move to the highest and the lowest.
      {"a straight side", {{10, 0}, {10, 50}, {11, 100}, {10, 150}}, {10, 150, 10, 0}},
      // No triple with equal whole slopes: the given line stays.
      {"scattered points", {{0, 0}, {0, 100}, {100, 150}, {-100, 200}}, {60, -1, -1, 80}},
  };
  for (const Case& c : cases) {
    double pairs[4][4];
    for (int k = 0; k < 4; ++k) {
      pairs[k][0] = pairs[k][2] = c.points[k][0];
      pairs[k][1] = pairs[k][3] = c.points[k][1];
    }
    double line[4] = {60, -1, -1, 80};
    dunsel::SelectLegLine(pairs, line);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(line[k], c.expected[k]) << c.what << " " << k;
  }
}

// The second look's sides: lines walked along +x from the left meet the
// side at x = 40 + 0.0875 y (turned 5 degrees, a staircase once rounded),
// with a pixel's jitter; what else they meet differs by case.
TEST(DataMatrixGeometry, OuterEdgeFit) {
  enum Extra { kNone, kLightModules, kMarginNoise, kShortStretch, kFewPoints };
  struct Case {
    const char* what;
    Extra extra;
    bool fits;
  };
  const Case cases[] = {
      {"a leg's edge", kNone, true},
      {"a clock track: every other module's edge a module further in", kLightModules, true},
      {"pairs of noise edges in the margin", kMarginNoise, true},
      {"an edge along a fifth of the lines, the others scattered deep", kShortStretch, false},
      {"three points", kFewPoints, false},
  };
  auto side = [](double y) { return 40 + 0.0875 * y; };
  for (const Case& c : cases) {
    std::vector<TPoint> points;
    const int lines = c.extra == kFewPoints ? 3 : 100;
    for (int y = 0; y < lines; ++y) {
      double x = std::round(side(y)) + (y * 7 % 3) - 1;
      if (c.extra == kLightModules && y / 4 % 2 == 1) x += 4;
      if (c.extra == kShortStretch && y >= 20) x += 10 + (y * 37 % 41);
      points.push_back({x, double(y)});
    }
    if (c.extra == kMarginNoise)
      for (int y : {20, 21, 60, 61}) points[static_cast<size_t>(y)].x -= 8;
    double line[4];
    ASSERT_EQ(dunsel::FitOuterEdge(points, 1, 0, line), c.fits) << c.what;
    if (!c.fits) continue;
    for (int e = 0; e < 2; ++e) EXPECT_NEAR(line[2 * e], side(line[2 * e + 1]), 0.6) << c.what << " end " << e;
    EXPECT_GT(std::abs(line[3] - line[1]), 60) << c.what;
  }
}

// A side walked from a ground one module past the paper: on many lines the
// ground's own edge comes first, before the side; every other module of a
// clock track is light, its edge a module further in. The side is the
// outermost line most first edges agree on; scattered edges give none.
TEST(DataMatrixGeometry, OutermostAgreedLine) {
  enum Ground { kClean, kGroundBefore, kScattered };
  struct Case {
    const char* what;
    Ground ground;
    bool agrees;
  };
  const Case cases[] = {
      {"a clock track on clean paper", kClean, true},
      {"ground edges before the side on two lines in five", kGroundBefore, true},
      {"edges scattered over the walk", kScattered, false},
  };
  auto side = [](double l) { return 20 + 0.1 * l; };
  for (const Case& c : cases) {
    const int count = 100;
    std::vector<dunsel::SideHit> hits(count);
    for (int l = 0; l < count; ++l) {
      double e = std::round(side(l)) + (l / 4 % 2 == 1 ? 4 : 0);
      if (c.ground == kGroundBefore && l % 5 < 2) e = l * 7 % 13;
      if (c.ground == kScattered) e = l * 37 % 41;
      if (l % 9 == 8) continue;  // a line that met no edge
      hits[static_cast<size_t>(l)] = {static_cast<int>(e), e, double(l)};
    }
    double line[4];
    ASSERT_EQ(dunsel::OutermostAgreedLine(hits, count, line), c.agrees) << c.what;
    if (!c.agrees) continue;
    for (int end = 0; end < 2; ++end)
      EXPECT_NEAR(line[2 * end], side(line[2 * end + 1]), 1.0) << c.what << " end " << end;
    EXPECT_GT(std::abs(line[3] - line[1]), 80) << c.what;
  }
}

TEST(DataMatrixGeometry, ClockPointsSmoothed) {
  // 3.5 px modules along a track turned 30 degrees, the spacing growing by
  // 1 % a module as on a tilted label.
  const int n = 20;
  std::vector<float> xs(n), ys(n), tx(n), ty(n);
  for (int k = 0; k < n; ++k) {
    const double along = 3.5 * k * (1 + 0.005 * k);
    tx[k] = static_cast<float>(10 + along * 0.866), ty[k] = static_cast<float>(5 + along * 0.5);
  }
  xs = tx, ys = ty;
  dunsel::SmoothClockPoints(xs.data(), ys.data(), n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(xs[k], tx[k], 1e-3) << "a smooth track stays, point " << k;
  // Run ends a pixel off either way move the centres by up to 0.8 px.
  for (int k = 0; k < n; ++k) xs[k] = tx[k] + (k % 3 - 1) * 0.8f, ys[k] = ty[k] - (k % 2 ? 0.8f : -0.8f);
  dunsel::SmoothClockPoints(xs.data(), ys.data(), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(xs[k], tx[k], 0.45) << "jittered, point " << k;
    EXPECT_NEAR(ys[k], ty[k], 0.45) << "jittered, point " << k;
  }
  std::vector<float> few = {1, 5, 2, 9, 3};
  std::vector<float> fewY = few;
  dunsel::SmoothClockPoints(few.data(), fewY.data(), 5);
  EXPECT_EQ(few, (std::vector<float>{1, 5, 2, 9, 3})) << "too few to smooth";
}

// A frame of random grey levels (all channels at 32 bits).
talvix::FrameBuffer RandomFrame(int width, int depth, int bpp, uint32_t seed) {
  std::mt19937 rng(seed);
  talvix::FrameBuffer f = talvix::FrameBuffer::make(width, depth, bpp);
  for (int y = 0; y < depth; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < bpp / 8; ++k) f.pixel(x, y)[k] = static_cast<uint8_t>(rng() & 255);
  return f;
}

// The samples one of the reader's scans gives against the host's scan of
// the line at one stop; `read` false where the scan leaves the line to the
// host.
template <class Scan>
void ExpectHostsSamples(const talvix::FrameBuffer& f, const TLine& line, dunsel::ScanStop stop, bool read, Scan scan) {
  SampleSlot host, own;
  host.Resize(4);
  own.Resize(4);
  dunsel::ProfileScan hostScan{&host, stop};
  ScanLine(f.frame(), nullptr, &line, 1, &hostScan, dunsel::CollectScanSample);
  ASSERT_EQ(scan(own), read);
  if (!read) return;
  ASSERT_EQ(own.count, host.count);
  for (int i = 0; i < host.count; ++i) {
    ASSERT_EQ(own.sampleX[i], host.sampleX[i]) << i;
    ASSERT_EQ(own.sampleY[i], host.sampleY[i]) << i;
    ASSERT_EQ(own.sampleValues[i], host.sampleValues[i]) << i;
  }
}

// The samples the rows give against the host's scan of the line, at every
// stop.
void ExpectReadAsTheHostScans(const talvix::FrameBuffer& f, const TLine& line) {
  using dunsel::ScanStop;
  for (ScanStop stop : {ScanStop::Never, ScanStop::AtAnyEdge, ScanStop::AtFirstRising, ScanStop::AtFirstFalling}) {
    SCOPED_TRACE("stop " + std::to_string(static_cast<int>(stop)));
    ExpectHostsSamples(f, line, stop, true,
                       [&](SampleSlot& rows) { return dunsel::ScanRowOrColumn(f.frame(), line, rows, stop); });
  }
}

// Lines long enough to be read many pixels at a time, with the pixels
// left over at their ends read one by one.
TEST(DataMatrixGeometry, LongRowsAndColumnsReadAsTheHostScansThem) {
  const int width = 53, depth = 41;
  for (int bpp : {8, 32}) {
    const talvix::FrameBuffer f = RandomFrame(width, depth, bpp, 7);
    struct Case {
      const char* what;
      TLine line;
    };
    const Case cases[] = {
        {"a whole row", {0, 20, 52, 20}},
        {"a whole row walked back", {52, 20, 0, 20}},
        {"a row of 16 pixels", {5, 3, 20, 3}},
        {"a row of 17 pixels from an odd column", {3, 7, 19, 7}},
        {"a row of 35 pixels walked back", {40, 11, 6, 11}},
        {"a row reaching past both sides", {-9, 40, 70, 40}},
        {"a whole column", {30, 0, 30, 40}},
        {"a column walked down from past the frame", {17, 55, 17, -4}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(bpp) + " bpp: " + c.what);
      ExpectReadAsTheHostScans(f, c.line);
    }
  }
}

// The finder reads the rows and columns its scan lines follow from the
// frame's rows; every sample must be the one the host's scan gives, where
// ends fall half-way, outside the frame or in reverse, and a read that stops
// at an edge stops where the host's scan does.
TEST(DataMatrixGeometry, RowsAndColumnsReadAsTheHostScansThem) {
  const int width = 13, depth = 9;
  std::mt19937 rng(3);
  for (int bpp : {8, 32}) {
    talvix::FrameBuffer f = talvix::FrameBuffer::make(width, depth, bpp);
    for (int y = 0; y < depth; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < bpp / 8; ++k) f.pixel(x, y)[k] = static_cast<uint8_t>(rng() & 255);
    struct Case {
      const char* what;
      TLine line;
      bool read;  // by the rows, not the host
    };
    const Case cases[] = {
        {"a row", {0, 4, 12, 4}, true},
        {"a row walked back", {12, 4, 0, 4}, true},
        {"ends half-way snap down", {2.5, 3.5, 9.5, 3.5}, true},
        {"ends just past half-way snap up", {2.51, 3.51, 9.6, 3.7}, true},
        {"a row reaching past both sides", {-5.2, 0, 30, 0}, true},
        {"a column walked down", {6, 8, 6, -3}, true},
        {"a column of the last pixels", {12, 0, 12.4, 8}, true},
        {"one pixel", {3, 3, 3, 3}, true},
        {"a row below the frame", {0, -1, 12, -1}, true},
        {"a column beside the frame", {13, 0, 13, 8}, true},
        {"a row wholly left of the frame", {-9, 2, -1, 2}, true},
        {"a slope", {0, 0, 12, 8}, false},
        {"a row one pixel up at its end", {0, 2, 12, 2.6}, false},
    };
    using dunsel::ScanStop;
    for (const Case& c : cases) {
      for (ScanStop stop : {ScanStop::Never, ScanStop::AtAnyEdge, ScanStop::AtFirstRising, ScanStop::AtFirstFalling}) {
        SCOPED_TRACE(std::to_string(bpp) + " bpp, stop " + std::to_string(static_cast<int>(stop)) + ": " + c.what);
        ExpectHostsSamples(f, c.line, stop, c.read,
                           [&](SampleSlot& rows) { return dunsel::ScanRowOrColumn(f.frame(), c.line, rows, stop); });
      }
    }
  }
}

// Side, track and test lines run turned across the frame; read from its
// rows, each must give the host's pixels and values, stopping where its
// scan stops: minor steps falling half-way, lines entering or leaving the
// frame across either coordinate, walked either way.
TEST(DataMatrixGeometry, TurnedLinesReadAsTheHostScansThem) {
  const int width = 23, depth = 17;
  struct Case {
    const char* what;
    TLine line;
    bool read;  // from the rows, not the host
  };
  const Case cases[] = {
      {"a shallow slope", {0, 2, 22, 7}, true},
      {"a steep slope", {3, 0, 9, 16}, true},
      {"a diagonal walked back", {16, 16, 0, 0}, true},
      {"minor steps half-way, rounded away from zero", {0, 0, 8, 1}, true},
      {"minor steps half-way walked up and back", {8, 9, 0, 6}, true},
      {"a steep line with half-way steps leftwards", {12, 0, 9, 6}, true},
      {"ends snapped half-way down", {1.5, 2.5, 20.5, 9.5}, true},
      {"entering across the left side", {-7, 3, 15, 12}, true},
      {"leaving across the top and bottom", {4, -6, 11, 25}, true},
      {"entering and leaving across the minor coordinate", {0, -4, 22, 21}, true},
      {"wholly past the frame's corner", {-9, -8, -1, -2}, true},
      {"past the right side, crossing no row of it", {25, 0, 30, 16}, true},
      {"ends far out", {-1e9, 3, 1e9, 5}, false},
  };
  using dunsel::ScanStop;
  for (int bpp : {8, 24, 32}) {
    const talvix::FrameBuffer f = RandomFrame(width, depth, bpp, 5);
    for (const Case& c : cases) {
      for (ScanStop stop : {ScanStop::Never, ScanStop::AtAnyEdge, ScanStop::AtFirstRising, ScanStop::AtFirstFalling}) {
        SCOPED_TRACE(std::to_string(bpp) + " bpp, stop " + std::to_string(static_cast<int>(stop)) + ": " + c.what);
        ExpectHostsSamples(f, c.line, stop, c.read,
                           [&](SampleSlot& rows) { return dunsel::ScanTurnedLine(f.frame(), c.line, rows, stop); });
      }
    }
  }
}

// The same over lines of every direction and length, their ends anywhere
// in and around a frame wider than deep, through the reader's own entry.
TEST(DataMatrixGeometry, RandomLinesReadAsTheHostScansThem) {
  const int width = 61, depth = 37;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> x(-15, width + 15), y(-15, depth + 15);
  for (int bpp : {8, 24, 32}) {
    const talvix::FrameBuffer f = RandomFrame(width, depth, bpp, 9);
    for (int k = 0; k < 2000; ++k) {
      TLine line{x(rng), y(rng), x(rng), y(rng)};
      // Every third line with snapped ends, where minor steps fall half-way.
      if (k % 3 == 0) line = {std::round(line.x0), std::round(line.y0), std::round(line.x1), std::round(line.y1)};
      const dunsel::ScanStop stop = static_cast<dunsel::ScanStop>(k % 4);
      SCOPED_TRACE(std::to_string(bpp) + " bpp, line " + std::to_string(k));
      ExpectHostsSamples(f, line, stop, true, [&](SampleSlot& read) {
        dunsel::ScanGreyLine(f.frame(), line, read, stop);
        return true;
      });
    }
  }
}

// Each line of a region's family, the ends and the refusal of lines the
// region has not, against the host's: for the region turned and quarter
// turned (within the slack of a turn too), reaching past the frame, thinner
// than a pixel, and for families along, across and turned.
void ExpectHostsRegionLines(const talvix::FrameBuffer& f, const TRectangularRegion& region, int count, double angle) {
  const dunsel::RegionLines family(f.frame(), &region, count, angle);
  for (int i = -1; i <= count; ++i) {
    int hx0 = 7, hy0 = 7, hx1 = 7, hy1 = 7, x0 = 9, y0 = 9, x1 = 9, y1 = 9;
    const bool host = GetScanRectangularRegionLine(f.frame(), &region, count, i, angle, &hx0, &hy0, &hx1, &hy1);
    ASSERT_EQ(family.Line(i, &x0, &y0, &x1, &y1), host) << "line " << i;
    ASSERT_EQ(x0, hx0) << "line " << i;
    ASSERT_EQ(y0, hy0) << "line " << i;
    ASSERT_EQ(x1, hx1) << "line " << i;
    ASSERT_EQ(y1, hy1) << "line " << i;
  }
}

TEST(DataMatrixGeometry, RegionLinesAreTheHostsLines) {
  const talvix::FrameBuffer f = RandomFrame(64, 48, 8, 1);
  struct Case {
    const char* what;
    TRectangularRegion region;
  };
  const Case cases[] = {
      {"upright", {30, 20, 40, 24, 0}},
      {"turned", {31.3, 22.7, 37.5, 21.25, 23}},
      {"turned back", {28, 25, 30, 30, -61.5}},
      {"a quarter turn", {32, 24, 20, 12, 90}},
      {"a half turn", {32.5, 24.5, 21, 13, 180}},
      {"three quarters", {32, 24, 20, 12, 270}},
      {"a full turn and a little", {32, 24, 20, 12, 360.0000001}},
      {"a little short of a quarter turn", {32, 24, 20, 12, 89.9999995}},
      {"past the frame's corner", {60, 44, 30, 20, 35}},
      {"wholly past the frame", {120, 24, 20, 20, 10}},
      {"thinner than a pixel", {20, 20, 30, 0.4, 12}},
      {"flat", {20, 20, 30, 0, 12}},
      {"not a number", {std::nan(""), 20, 30, 10, 0}},
  };
  for (const Case& c : cases)
    for (double angle : {0.0, -90.0, 90.0, 180.0, 17.5, -100.0})
      for (int count : {1, 7, 40}) {
        SCOPED_TRACE(std::string(c.what) + ", family at " + std::to_string(angle) + ", " + std::to_string(count) +
                     " lines");
        ExpectHostsRegionLines(f, c.region, count, angle);
      }
}

TEST(DataMatrixGeometry, RandomRegionLinesAreTheHostsLines) {
  const talvix::FrameBuffer f = RandomFrame(97, 61, 8, 2);
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> x(-20, 117), y(-20, 81), size(0.2, 90), turn(-400, 400);
  std::uniform_int_distribution<int> count(1, 60);
  for (int k = 0; k < 3000; ++k) {
    TRectangularRegion region{x(rng), y(rng), size(rng), size(rng), turn(rng)};
    // Every other region and family on whole and half pixels and quarter turns.
    if (k % 2 == 0) {
      region = {std::round(2 * region.cx) / 2, std::round(2 * region.cy) / 2, std::round(region.width),
                std::round(region.height), 90 * std::round(region.angle / 90)};
    }
    const double angle = k % 2 == 0 ? (k % 4 == 0 ? 0.0 : -90.0) : turn(rng);
    SCOPED_TRACE("region " + std::to_string(k));
    ExpectHostsRegionLines(f, region, count(rng), angle);
  }
}

// Segments cut to a region and the frame as the host cuts them: ends kept
// exactly where not cut, the segment given back whole where nothing is left.
void ExpectHostsClip(const talvix::FrameBuffer& f, const TRectangularRegion& region, const TLine& line) {
  TLine host{7, 7, 7, 7}, cut{9, 9, 9, 9};
  const bool hostCut =
      ClipLine(f.frame(), &region, line.x0, line.y0, line.x1, line.y1, &host.x0, &host.y0, &host.x1, &host.y1);
  ASSERT_EQ(dunsel::RegionClip(f.frame(), &region).Clip(line.x0, line.y0, line.x1, line.y1, cut), hostCut);
  // Bit for bit: the reader's answers hang on the exact ends.
  ASSERT_EQ(std::memcmp(&cut, &host, sizeof cut), 0)
      << cut.x0 << " " << cut.y0 << " " << cut.x1 << " " << cut.y1 << " against " << host.x0 << " " << host.y0 << " "
      << host.x1 << " " << host.y1;
}

TEST(DataMatrixGeometry, RegionClipsAsTheHostClips) {
  const talvix::FrameBuffer f = RandomFrame(64, 48, 8, 1);
  struct Case {
    const char* what;
    TRectangularRegion region;
    TLine line;
  };
  const Case cases[] = {
      {"wholly inside", {32, 24, 40, 30, 0}, {20, 20, 40, 25}},
      {"across an upright region", {32, 24, 20, 10, 0}, {0, 24, 63, 24}},
      {"across a turned region, walked back", {30, 20, 24, 12, 33}, {60, 40, 2, 3}},
      {"past the frame's sides", {32, 24, 200, 200, 0}, {-10, -5, 80, 60}},
      {"along a half-turned region's edge", {32.5, 24.5, 21, 13, 180}, {22, 18, 43, 18}},
      {"missing a quarter-turned region", {32, 24, 20, 12, 90}, {0, 2, 63, 3}},
      {"a point", {32, 24, 20, 12, 10}, {30, 25, 30, 25}},
      {"a region not a number", {std::nan(""), 24, 20, 12, 0}, {0, 0, 10, 10}},
      {"an end not a number", {32, 24, 20, 12, 0}, {0, 0, std::nan(""), 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectHostsClip(f, c.region, c.line);
  }
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> x(-30, 94), y(-30, 78), size(0.2, 90), turn(-400, 400);
  for (int k = 0; k < 5000; ++k) {
    TRectangularRegion region{x(rng), y(rng), size(rng), size(rng), turn(rng)};
    TLine line{x(rng), y(rng), x(rng), y(rng)};
    // Every other one on whole pixels and quarter turns, as the region lines run.
    if (k % 2 == 0) {
      region.angle = 90 * std::round(region.angle / 90);
      line = {std::round(line.x0), std::round(line.y0), std::round(line.x1), std::round(line.y1)};
    }
    SCOPED_TRACE("segment " + std::to_string(k));
    ExpectHostsClip(f, region, line);
  }
}

}  // namespace
