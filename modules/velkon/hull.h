// The plane geometry behind the enclosing circle, on pixel indices: the
// convex hull of an object mask and the smallest circle around points.
#pragma once

#include <cstdint>
#include <vector>

namespace velkon {

struct PixelPoint {
  int x, y;
};

// The vertices of the convex hull of the pixels whose mask value is above 0,
// counter-clockwise without collinear points; empty for an empty mask. The
// farthest object pixel from any point is one of them, so they stand for the
// whole object in the enclosing circle. Rows from 0, `width` values a row.
std::vector<PixelPoint> MaskHull(const float* mask, int width, int height);

struct Circle {
  double x, y, r;
};

// The smallest circle holding every point (randomised incremental, in a fixed
// order so that runs repeat); radius 0 around the one point, and around
// (0, 0) for none.
Circle SmallestEnclosingCircle(std::vector<PixelPoint> points);

}  // namespace velkon
