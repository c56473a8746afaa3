#include "border_refine.h"

#include <cmath>

namespace gantrel {

namespace {

constexpr int kReach = 2;           // levels read this far to either side
constexpr int kSteps = 4 * kReach;  // samples across, a half pixel apart
constexpr double kMostShift = 1.5;

// Grey level at (x, y) interpolated between the four pixels round it; false
// when one of them is off the frame.
bool Level(const Frame* frame, double x, double y, double* level) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double ax = x - fx, ay = y - fy;
  int v00, v10, v01, v11;
  CBorderDetection::GetPixelValue(frame, ix, iy, &v00);
  CBorderDetection::GetPixelValue(frame, ix + 1, iy, &v10);
  CBorderDetection::GetPixelValue(frame, ix, iy + 1, &v01);
  CBorderDetection::GetPixelValue(frame, ix + 1, iy + 1, &v11);
  if (v00 < 0 || v10 < 0 || v01 < 0 || v11 < 0) return false;
  *level = (1 - ay) * ((1 - ax) * v00 + ax * v10) + ay * ((1 - ax) * v01 + ax * v11);
  return true;
}

// Offset along (nx, ny), which points up the gradient, where the levels cross
// their mid level; false when they do not.
bool Crossing(const Frame* frame, int x, int y, double nx, double ny, double* offset) {
  double v[kSteps + 1];
  for (int s = 0; s <= kSteps; ++s) {
    const double t = -kReach + 0.5 * s;
    if (!Level(frame, x + t * nx, y + t * ny, &v[s])) return false;
  }
  const double mid = 0.5 * (v[0] + v[kSteps]);
  if (v[kSteps] - v[0] <= 0) return false;
  // The crossing nearest the pixel, so that a second edge nearby is not taken.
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
  for (size_t k = 0; k < count; ++k) {
    outX[k] = x[k];
    outY[k] = y[k];
    int v[3][3];
    bool inside = true;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int value;
        CBorderDetection::GetPixelValue(frame, x[k] + dx, y[k] + dy, &value);
        v[dy + 1][dx + 1] = value;
        inside &= value >= 0;
      }
    if (!inside) continue;
    const double gx = (v[0][2] + 2 * v[1][2] + v[2][2]) - (v[0][0] + 2 * v[1][0] + v[2][0]);
    const double gy = (v[2][0] + 2 * v[2][1] + v[2][2]) - (v[0][0] + 2 * v[0][1] + v[0][2]);
    const double g = std::hypot(gx, gy);
    if (g <= 0) continue;
    double t;
    if (!Crossing(frame, x[k], y[k], gx / g, gy / g, &t)) continue;
    outX[k] = x[k] + t * gx / g;
    outY[k] = y[k] + t * gy / g;
  }
}

}  // namespace gantrel
