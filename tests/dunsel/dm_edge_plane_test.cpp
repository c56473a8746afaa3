// The edge-miss plane against each pixel's own four comparisons: the plane
// is filled sixteen pixels at a time, with rows of any width, the pixels by
// the frame's border and a 32-bit frame's grey levels read apart.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datamatrix/dm_location.h"
#include "datamatrix/reader2d.h"
#include "talvix/host.hpp"

namespace {

using dunsel::EdgeMissPlane;
using dunsel::SampleSlot;
using dunsel::ScanFamily;

int Grey(const talvix::FrameBuffer& f, int x, int y) {
  if (x < 0 || y < 0 || x >= f.width() || y >= f.depth()) return 0;
  const uint8_t* p = const_cast<talvix::FrameBuffer&>(f).pixel(x, y);
  return f.bpp() == 8 ? p[0] : (p[0] + p[1] + p[2]) / 3;
}

// A family's four bits at a pixel: a step of more than 20 grey levels
// missed to the next pixel, and from the one before to the one after next.
int Bits(const talvix::FrameBuffer& f, const ScanFamily& family, int x, int y) {
  const dunsel::StepOffsets o(family.stepX, family.stepY);
  const int here = Grey(f, x, y), before = Grey(f, x + o.x[0], y + o.y[0]);
  const int next = Grey(f, x + o.x[1], y + o.y[1]), after = Grey(f, x + o.x[2], y + o.y[2]);
  return (next - here <= 20 ? dunsel::kExactRising : 0) | (here - next <= 20 ? dunsel::kExactFalling : 0) |
         (after - before <= 20 ? dunsel::kNearRising : 0) | (before - after <= 20 ? dunsel::kNearFalling : 0);
}

TEST(DataMatrixEdgePlane, EveryPixelHoldsItsOwnComparisons) {
  struct Case {
    const char* what;
    int width, depth, bpp;
    int levels;  // grey levels 0, 255 / (levels - 1), ...: few make steps, many their misses
  };
  const Case cases[] = {
      {"rows of 16 pixels", 16, 12, 8, 256},
      {"rows of 17 pixels", 17, 15, 8, 256},
      {"rows of 45 pixels, steps alone", 45, 30, 8, 2},
      {"a frame of 32 bits", 37, 22, 32, 256},
      {"a frame of 32 bits, steps alone", 33, 29, 32, 3},
      {"rows shorter than sixteen", 11, 9, 8, 256},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    talvix::FrameBuffer f = talvix::FrameBuffer::make(c.width, c.depth, c.bpp);
    for (int y = 0; y < c.depth; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < c.bpp / 8; ++k)
          f.pixel(x, y)[k] = static_cast<uint8_t>(static_cast<int>(rng() % c.levels) * 255 / (c.levels - 1));
    TRectangularRegion region{c.width * 0.5, c.depth * 0.5, double(c.width), double(c.depth), 0};
    const dunsel::LocateContext lc{f.frame(), &region, c.width, c.depth, false, 0.15f};
    std::array<ScanFamily, 2> families;
    SampleSlot slots[2];
    for (int d = 0; d < 2; ++d) {
      slots[d].Resize(c.width + c.depth);
      dunsel::ScanEdgeMatrix(families[d], slots[d], lc, d);
    }
    EdgeMissPlane plane;
    std::vector<uint8_t> grey;
    dunsel::BuildEdgeMisses(f.frame(), families, grey, plane);
    ASSERT_GT(plane.width, 0);
    for (int y = plane.y0; y < plane.y0 + plane.depth; ++y)
      for (int x = plane.x0; x < plane.x0 + plane.width; ++x) {
        const int want = Bits(f, families[0], x, y) | Bits(f, families[1], x, y) << 4;
        ASSERT_EQ(plane.at(x, y), want) << x << ", " << y << (plane.transposed ? ", transposed" : "");
      }
  }
}

}  // namespace
