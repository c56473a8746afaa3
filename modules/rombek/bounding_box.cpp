// Bounding boxes of the pixels selected by a threshold: along the main axis
// of their spread, or along the frame axes.
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/input_params.h"
#include "frame/text_format.h"
#include "objects.h"

namespace rombek {

namespace {

// Scan callback shared by both box kinds: user is the box object, and each pixel whose value
// passes Selected is added. It answers true for every pixel.
template <class Box>
bool BoxPixel(void* user, int x, int y, unsigned v) {
  Box* box = static_cast<Box*>(user);
  if (box->Selected(v)) box->AddPixel(x, y);
  return true;
}

}  // namespace

// Stored first because Draw reads the context from the object rather than taking it as an
// argument.
bool CBoundingBoxRectangle::Run(const RunArgs& a) {
  hostContext = a.ctx;
  // Clears what the previous run left (the point count of the oriented box, or the min/max
  // sentinels of the aligned one), so Compute sees only this run's pixels.
  Reset();
  Frame* f = nullptr;
  if (!SourceFrame(a, &f)) return a.fail(kNoSourceFrame);

  TRectangularRegion r = WholeFrame(f);
  // Only element 0 of the region input is read; without it r stays the whole frame and Scan gets
  // no region.
  const bool hasRegion = ReadRegion(a, 1, 0, &r);
  if (const frame::ParamName n = frame::InputName(a, 1); n.ok) frame::WarnArrayInput(a.ctx, 63, n.c_str());

  // Matches the catalogue's Default=0.5. A value outside 0..1 is clamped with a warning.
  double level = 0.5;
  if (const frame::ParamName n = frame::InputName(a, 2); n.ok) {
    double* p = nullptr;
    if (GetNumber(a.ctx, 63, n.c_str(), 0, &p) && p) level = *p;
    if (level > 1) {
      frame::WarnRealParameterCorrected(a.ctx, 63, n.c_str(), level, 1);
      level = 1;
    } else if (level < 0) {
      frame::WarnRealParameterCorrected(a.ctx, 63, n.c_str(), level, 0);
      level = 0;
    }
    frame::WarnArrayInput(a.ctx, 63, n.c_str());
  }
  // The 0..1 level becomes a 0..255 grey threshold by truncation: 0.5 gives 127.5, so 127.
  // Selected then keeps values below 127, or above it when Negative is set.
  threshold = frame::TruncateToInt(level * 255);
  negative = frame::FlagOr(a, 3, false, true);
  const bool show = frame::FlagOr(a, 4, true, true);

  TRectangle* out = nullptr;
  if (const frame::ParamName n = frame::OutputName(a, 0); n.ok) {
    // An unreadable output leaves out null; the box is then only drawn, not written.
    if (!GetRectangle(a.ctx, 63, n.c_str(), 0, &out)) out = nullptr;
  }

  // The scan visits only pixels of the frame, so a region larger than the
  // frame needs no more room than the frame.
  const double roomW = r.width * 1.2, roomH = r.height * 1.2;
  // Example: a 100 x 50 region reserves 120 x 60 = 7200 points when that is below the frame's
  // area. AddPixel drops any point past this room.
  if (hasRegion && roomW * roomH < static_cast<double>(GetFrameWidth(f)) * GetFrameDepth(f)) {
    Prepare(frame::TruncateToInt(roomW), frame::TruncateToInt(roomH));
  } else {
    Prepare(GetFrameWidth(f), GetFrameDepth(f));
  }
  // Compute reads what Scan gathered. If no pixel was selected, Compute answers false.
  Scan(f, hasRegion ? &r : nullptr);
  if (!Compute()) return a.fail(kPixelsUndefined);
  // Kept only after success, for Draw's second outline.
  region = r;
  if (show) Draw();
  // Written as centre, long side, short side, angle.
  if (out) *out = {centre.x, centre.y, size.x, size.y, angle};
  return true;
}

// Draws the outline through the four corners and labels edge 0–1 with size.x and edge 1–2 with
// size.y. It then draws an arrow from the centre along axis1 for half the long side, and the
// scanned region in drawing colour 2.
void CBoundingBoxRectangle::Draw() const {
  void* ctx = hostContext;
  const TColor c = GetDrawColor(ctx, 1);
  const double t = GetDrawThickness(ctx, 1);
  DrawPolygon4(ctx, corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y, corners[3].x,
               corners[3].y, t, c);
  const std::u16string w = frame::FormatText(63, "%.2f", size.x);
  const std::u16string h = frame::FormatText(63, "%.2f", size.y);
  DrawDimension(ctx, corners[0].x, corners[0].y, corners[1].x, corners[1].y, static_cast<int>(w.size()), w.c_str(), 0.0,
                t, c);
  DrawDimension(ctx, corners[1].x, corners[1].y, corners[2].x, corners[2].y, static_cast<int>(h.size()), h.c_str(), 0.0,
                t, c);
  DrawArrow(ctx, centre.x, centre.y, centre.x + axis1.x * size.x / 2, centre.y + axis1.y * size.x / 2, t, c);
  DrawRectangle(ctx, region.cx, region.cy, region.width, region.height, region.angle, GetDrawThickness(ctx, 2),
                GetDrawColor(ctx, 2));
}

// Negative sizes count as 0. Two floats are kept per point, and the buffer is reallocated only
// when the size changes or was never filled; every call restarts the count.
void COBBRectangle::Prepare(int width, int height) {
  width = std::max(width, 0), height = std::max(height, 0);
  if (width != bufferWidth || height != bufferHeight || points_.empty()) {
    capacity_ = static_cast<size_t>(width) * static_cast<size_t>(height);
    points_.assign(2 * capacity_, 0.0f);
    bufferWidth = width, bufferHeight = height;
  }
  pointCount = 0;
}

void COBBRectangle::Scan(const Frame* f, const TRectangularRegion* r) {
  ScanRectangularRegion(f, r, 1, this, BoxPixel<COBBRectangle>);
}

void CAABBRectangle::Scan(const Frame* f, const TRectangularRegion* r) {
  ScanRectangularRegion(f, r, 1, this, BoxPixel<CAABBRectangle>);
}

// The main axis is that of the covariance of the selected pixels; every
// pixel is projected, so the box bounds them all. Sums are formed in double:
// a frame's worth of coordinates exhausts single precision.
bool COBBRectangle::Compute() {
  // With no point the box is undefined; Run reports Pixels undefined.
  if (pointCount == 0) return false;
  const float* p = points_.data();
  double sx = 0, sy = 0;
  for (size_t i = 0; i < pointCount; ++i) sx += p[2 * i], sy += p[2 * i + 1];
  const double n = static_cast<double>(pointCount);
  const double mx = sx / n, my = sy / n;
  double sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < pointCount; ++i) {
    const double dx = p[2 * i] - mx, dy = p[2 * i + 1] - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  // Main axis of the covariance. Points on y = x give sxx = syy and sxy > 0, so atan2(positive, 0)
  // = π/2 and theta = π/4. A single point gives atan2(0, 0) = 0, the frame axes.
  const double theta = 0.5 * std::atan2(2 * sxy / n, (sxx - syy) / n);
  axis1 = {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
  // axis2 is axis1 turned a quarter turn, so the pair stays orthonormal.
  axis2 = {-axis1.y, axis1.x};

  // Extremes of every projection on each axis, so the box bounds all points.
  float p1min = INFINITY, p1max = -INFINITY, p2min = INFINITY, p2max = -INFINITY;
  for (size_t i = 0; i < pointCount; ++i) {
    const float x = p[2 * i], y = p[2 * i + 1];
    const float d1 = x * axis1.x + y * axis1.y, d2 = x * axis2.x + y * axis2.y;
    p1min = std::min(p1min, d1), p1max = std::max(p1max, d1);
    p2min = std::min(p2min, d2), p2max = std::max(p2max, d2);
  }
  // Back from the axes' coordinates: the axes are orthonormal, so the
  // inverse of the matrix of rows axis1, axis2 is its transpose.
  const float c1 = (p1min + p1max) / 2, c2 = (p2min + p2max) / 2;
  centre = {c1 * axis1.x + c2 * axis2.x, c1 * axis1.y + c2 * axis2.y};
  // A single pixel gives 0 x 0.
  size = {p1max - p1min, p2max - p2min};
  // Ensures axis1 runs along the longer side and size.x is the length. axis2 is rebuilt from the
  // new axis1 so the pair keeps its turn.
  if (size.x < size.y) {
    axis1 = axis2;
    axis2 = {-axis1.y, axis1.x};
    std::swap(size.x, size.y);
  }
  for (int k = 0; k < 4; ++k) {
    // k = 0..3 give signs (-,-), (+,-), (+,+), (-,+), so the corners run around the box and
    // corners 0–1 is a long side.
    const float s1 = (k == 0 || k == 3) ? -0.5f : 0.5f, s2 = k < 2 ? -0.5f : 0.5f;
    corners[k] = {centre.x + axis1.x * size.x * s1 + axis2.x * size.y * s2,
                  centre.y + axis1.y * size.x * s1 + axis2.y * size.y * s2};
  }
  // Angle from axis1's slope. When axis1.x is within 0.0001 of 0 the slope is skipped and 90 is
  // used.
  angle = std::fabs(axis1.x) >= 0.0001f ? static_cast<float>(DegRATan(axis1.y / axis1.x)) : 90.0f;
  return true;
}

bool CAABBRectangle::Compute() {
  // All four still at Reset's sentinels means AddPixel never ran.
  if (minX == INT_MAX && maxX == INT_MIN && minY == INT_MAX && maxY == INT_MIN) return false;
  corners[0] = {float(minX), float(minY)};
  corners[1] = {float(maxX), float(minY)};
  corners[2] = {float(maxX), float(maxY)};
  corners[3] = {float(minX), float(maxY)};
  axis1 = {1, 0};
  axis2 = {0, 1};
  // Differences of pixel coordinates: one pixel gives 0 x 0, and pixels 3 to 5 give width 2.
  size = {float(maxX - minX), float(maxY - minY)};
  centre = {minX + size.x / 2, minY + size.y / 2};
  angle = 0;
  return true;
}

}  // namespace rombek
