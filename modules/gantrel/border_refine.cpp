#include "border_refine.h"

#include <cmath>

#include "measure.h"

namespace gantrel {

namespace {

constexpr int kReach = 2;           // levels read this far to either side
constexpr int kSteps = 4 * kReach;  // samples across, a half pixel apart
constexpr int kPatch = kReach + 1;  // the grey levels read round a pixel
constexpr int kSide = 2 * kPatch + 1;
constexpr double kMostShift = 1.5;

// The grey levels of the pixels within kPatch of one pixel: 8 bpp the byte,
// 24 and 32 bpp (R + G + B) / 3, as the border detection reads them.
struct Patch {
  int v[kSide][kSide];  // [dy + kPatch][dx + kPatch]

  bool Read(const FrameRows& rows, int x, int y) {
    if (x < kPatch || y < kPatch || x >= rows.width - kPatch || y >= rows.depth - kPatch) return false;
    const int bytes = rows.bpp / 8;
    for (int dy = -kPatch; dy <= kPatch; ++dy) {
      const uint8_t* p = rows.row(y + dy) + static_cast<ptrdiff_t>(x - kPatch) * bytes;
      int* out = v[dy + kPatch];
      if (bytes == 1) {
        for (int k = 0; k < kSide; ++k) out[k] = p[k];
      } else {
        for (int k = 0; k < kSide; ++k, p += bytes) out[k] = (p[0] + p[1] + p[2]) / 3;
      }
    }
    return true;
  }

  // Level at (dx, dy) from the pixel, interpolated between the four pixels
  // round it.
  double At(double dx, double dy) const {
    const double fx = std::floor(dx), fy = std::floor(dy);
    const int ix = static_cast<int>(fx) + kPatch, iy = static_cast<int>(fy) + kPatch;
    const double ax = dx - fx, ay = dy - fy;
    return (1 - ay) * ((1 - ax) * v[iy][ix] + ax * v[iy][ix + 1]) +
           ay * ((1 - ax) * v[iy + 1][ix] + ax * v[iy + 1][ix + 1]);
  }
};

// Offset along (nx, ny), which points up the gradient, where the levels cross
// their mid level nearest the pixel; false when they do not within reach.
bool Crossing(const Patch& patch, double nx, double ny, double* offset) {
  double v[kSteps + 1];
  for (int s = 0; s <= kSteps; ++s) {
    const double t = -kReach + 0.5 * s;
    v[s] = patch.At(t * nx, t * ny);
  }
  if (v[kSteps] - v[0] <= 0) return false;
  const double mid = 0.5 * (v[0] + v[kSteps]);
  // The nearest crossing, so that a second edge close by is not taken.
  double best = kMostShift + 1;
  for (int s = 0; s < kSteps; ++s) {
    if ((v[s] - mid) * (v[s + 1] - mid) > 0 || v[s] == v[s + 1]) continue;
    const double t = -kReach + 0.5 * (s + (mid - v[s]) / (v[s + 1] - v[s]));
    if (std::fabs(t) < std::fabs(best)) best = t;
  }
  if (std::fabs(best) > kMostShift) return false;
  *offset = best;
  return true;
}

}  // namespace

void RefineBorderPoints(const Frame* frame, const int* x, const int* y, size_t count, double* outX, double* outY) {
  const FrameRows rows(const_cast<Frame*>(frame));
  const bool grey = rows.data && (rows.bpp == 8 || rows.bpp == 24 || rows.bpp == 32);
  Patch patch;
  for (size_t k = 0; k < count; ++k) {
    outX[k] = x[k];
    outY[k] = y[k];
    if (!grey || !patch.Read(rows, x[k], y[k])) continue;
    const auto v = [&](int dx, int dy) { return patch.v[dy + kPatch][dx + kPatch]; };
    const double gx = (v(1, -1) + 2 * v(1, 0) + v(1, 1)) - (v(-1, -1) + 2 * v(-1, 0) + v(-1, 1));
    const double gy = (v(-1, 1) + 2 * v(0, 1) + v(1, 1)) - (v(-1, -1) + 2 * v(0, -1) + v(1, -1));
    const double g = std::hypot(gx, gy);
    if (g <= 0) continue;
    double t;
    if (!Crossing(patch, gx / g, gy / g, &t)) continue;
    outX[k] = x[k] + t * gx / g;
    outY[k] = y[k] + t * gy / g;
  }
}

}  // namespace gantrel
