/*
 * Lays evenly spaced scan lines across a rotated rectangle in a frame, and clips segments to that
 * rectangle and the frame. RegionLines does its setup in the constructor: the region's axes, the
 * line's normal and direction, and the span across the lines. Line(i) then places line i, clips it
 * to the region, converts it to pixel ends and keeps it only if its pixel walk touches the frame.
 * RegionClip does the reverse mapping, bringing a frame segment into the region's axes to clip it.
 * Frames these classes do not handle, and very distant ends, go to the host routines.
 */
#include "dm_region_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace dunsel {

// Finds the steps k in [0, |dMaj|] whose major coordinate maj0 ± k lies in [0, limit); a zero
// delta is a single step. E.g. maj0 = -2, dMaj = 5, limit = 2 gives k in [2, 3].
bool StepsInFrame(int64_t maj0, int64_t dMaj, int64_t limit, int64_t& kLo, int64_t& kHi) {
  const int64_t steps = std::abs(dMaj);
  kLo = 0, kHi = steps;
  if (dMaj > 0) {
    kLo = std::max<int64_t>(0, -maj0);
    kHi = std::min<int64_t>(steps, limit - 1 - maj0);
  } else if (dMaj < 0) {
    kLo = std::max<int64_t>(0, maj0 - (limit - 1));
    kHi = std::min<int64_t>(steps, maj0);
  } else if (maj0 < 0 || maj0 >= limit) {
    return false;
  }
  return kLo <= kHi;
}

namespace {

struct SinCos {
  double s, c;
};

// Exact at quarter turns, as the host takes them.
SinCos SinCosDeg(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0.0 || r == 360.0) return {0.0, 1.0};
  if (r == 90.0) return {1.0, 0.0};
  if (r == 180.0) return {0.0, -1.0};
  if (r == 270.0) return {-1.0, 0.0};
  const double a = r * (M_PI / 180.0);
  return {std::sin(a), std::cos(a)};
}

// The region's angle in [0, 360), within a millionth of a degree of a
// quarter turn taken as that turn.
double RegionAngle(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  // E.g. 359.9999995 snaps to 0 rather than 360, so SinCosDeg hits its exact cases.
  const double q = 90.0 * std::round(r / 90.0);
  if (std::abs(r - q) <= 1e-6) r = q == 360.0 ? 0.0 : q;
  return r;
}

// The line's numbering depends on its direction modulo a half turn.
double HalfTurnAngle(double theta) {
  // Maps into (-90, 90], e.g. both 100 and 280 to -80.
  double r = std::fmod(theta, 180.0);
  if (r <= -90.0) r += 180.0;
  if (r > 90.0) r -= 180.0;
  return r;
}

// Narrows [lo, hi] to the s where a + s*b lies in [mn, mx]; a zero b keeps it only if a is already
// inside.
bool ClipSlab(double a, double b, double mn, double mx, double& lo, double& hi) {
  if (b == 0) return a >= mn && a <= mx && lo <= hi;
  double s0 = (mn - a) / b, s1 = (mx - a) / b;
  if (s0 > s1) std::swap(s0, s1);
  lo = std::max(lo, s0);
  hi = std::min(hi, s1);
  return lo <= hi;
}

// Whether a pixel of the walk between snapped ends lies in the frame: the
// steps whose major coordinate does, until one whose minor one does too.
bool Touches(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, int depth) {
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t maj0 = xMajor ? x0 : y0, min0 = xMajor ? y0 : x0;
  const int64_t dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
  const int64_t minLimit = xMajor ? depth : width;
  const int64_t steps = std::abs(dMaj);
  int64_t kLo, kHi;
  if (!StepsInFrame(maj0, dMaj, xMajor ? width : depth, kLo, kHi)) return false;
  // Integer form of the minor offset at step k: floor((k*inc + steps) / twoN), which is
  // k*|dMin|/steps rounded with halves up, held as quotient q and remainder r.
  const int64_t twoN = 2 * steps, inc = 2 * std::abs(dMin), minSign = dMin < 0 ? -1 : 1;
  int64_t q = 0, r = 0;
  if (steps > 0) {
    const int64_t num = kLo * inc + steps;
    q = num / twoN;
    r = num % twoN;
  }
  // E.g. dx = 4, dy = 2 from k = 0 gives minor offsets 0, 1, 1, 2, 2.
  for (int64_t k = kLo; k <= kHi; ++k) {
    const int64_t mnr = min0 + minSign * q;
    if (mnr >= 0 && mnr < minLimit) return true;
    r += inc;
    // twoN is zero only for a single-point walk, which needs no carry.
    if (r >= twoN && twoN > 0) {
      r -= twoN;
      ++q;
    }
  }
  return false;
}

// Zeroes every output; the shared failure result of Line.
bool Refuse(int* x0, int* y0, int* x1, int* y1) {
  *x0 = *y0 = *x1 = *y1 = 0;
  return false;
}

}  // namespace

RegionLines::RegionLines(const Frame* frame, const TRectangularRegion* region, int count, double angle)
    : frame_(frame), region_(region), angle_(angle), count_(count) {
  const int bpp = frame ? GetFrameBPP(frame) : 0;
  width_ = frame ? GetFrameWidth(frame) : 0;
  depth_ = frame ? GetFrameDepth(frame) : 0;
  // Missing, empty or unsupported frames leave every Line call to the host routine.
  if (!region || width_ <= 0 || depth_ <= 0 || (bpp != 8 && bpp != 24 && bpp != 32)) {
    host_ = true;
    return;
  }
  const TRectangularRegion& r = *region;
  // Bad inputs make every Line call fail.
  if (count < 1 || !std::isfinite(angle) || !std::isfinite(r.cx) || !std::isfinite(r.cy) || !std::isfinite(r.width) ||
      !std::isfinite(r.height) || !std::isfinite(r.angle)) {
    none_ = true;
    return;
  }
  cx_ = r.cx, cy_ = r.cy, hw_ = r.width / 2, hh_ = r.height / 2;
  if (!(hw_ > 0) || !(hh_ > 0)) {
    none_ = true;
    return;
  }
  const SinCos axes = SinCosDeg(RegionAngle(r.angle));
  c_ = axes.c, s_ = axes.s;
  const SinCos th = SinCosDeg(angle), thn = SinCosDeg(HalfTurnAngle(angle));
  // The region's extent along the line's normal, e.g. 2hh_ at 0 degrees and 2hw_ at 90.
  e_ = 2 * hw_ * std::abs(th.s) + 2 * hh_ * std::abs(th.c);
  // The normal comes from the half-turn angle and the direction from angle itself, so angle and
  // angle + 180 number the lines the same but run them opposite ways.
  nu_ = -thn.s, nv_ = thn.c, du_ = th.c, dv_ = th.s;
}

bool RegionLines::Line(int i, int* x0, int* y0, int* x1, int* y1) const {
  if (host_) return GetScanRectangularRegionLine(frame_, region_, count_, i, angle_, x0, y0, x1, y1);
  if (none_ || i < 0 || i >= count_) return Refuse(x0, y0, x1, y1);
  // Centre of the i-th of count_ equal bands across e_; e.g. count_ = 4, e_ = 8 gives -3, -1, 1,
  // 3.
  const double t = (i + 0.5) * e_ / count_ - e_ / 2;
  const double pu = nu_ * t, pv = nv_ * t;
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  // The direction is a unit vector, so lo and hi are distances along the line.
  if (!ClipSlab(pu, du_, -hw_, hw_, lo, hi) || !ClipSlab(pv, dv_, -hh_, hh_, lo, hi)) return Refuse(x0, y0, x1, y1);
  // Half a pixel in from each edge.
  if (hi - lo >= 1) {
    lo += 0.5;
    hi -= 0.5;
  } else {
    // If the line is shorter than a pixel, it collapses to its midpoint.
    lo = hi = (lo + hi) / 2;
  }
  const double ua = pu + lo * du_, va = pv + lo * dv_, ub = pu + hi * du_, vb = pv + hi * dv_;
  const double ends[4] = {cx_ + ua * c_ - va * s_, cy_ + ua * s_ + va * c_, cx_ + ub * c_ - vb * s_,
                          cy_ + ub * s_ + vb * c_};
  // Ends far out are cut to the frame by the host first.
  constexpr double kFar = 1 << 28;
  for (double v : ends)
    if (!(std::abs(v) < kFar)) return GetScanRectangularRegionLine(frame_, region_, count_, i, angle_, x0, y0, x1, y1);
  // Rounds with halves down: 2.5 gives 2, 2.6 gives 3.
  const auto snap = [](double v) { return static_cast<int64_t>(std::ceil(v - 0.5)); };
  const int64_t ax = snap(ends[0]), ay = snap(ends[1]), bx = snap(ends[2]), by = snap(ends[3]);
  // Ends may lie outside the frame; the line is kept if any walked pixel is inside.
  if (!Touches(ax, ay, bx, by, width_, depth_)) return Refuse(x0, y0, x1, y1);
  *x0 = static_cast<int>(ax), *y0 = static_cast<int>(ay), *x1 = static_cast<int>(bx), *y1 = static_cast<int>(by);
  return true;
}

RegionClip::RegionClip(const Frame* frame, const TRectangularRegion* region) : frame_(frame), region_(region) {
  const int bpp = frame ? GetFrameBPP(frame) : 0, width = frame ? GetFrameWidth(frame) : 0,
            depth = frame ? GetFrameDepth(frame) : 0;
  if (!region || width <= 0 || depth <= 0 || (bpp != 8 && bpp != 24 && bpp != 32)) {
    host_ = true;
    return;
  }
  right_ = width - 1.0, top_ = depth - 1.0;
  const TRectangularRegion& r = *region;
  // Non-finite values make every Clip fail.
  bad_ = !std::isfinite(r.cx) || !std::isfinite(r.cy) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
         !std::isfinite(r.angle);
  cx_ = r.cx, cy_ = r.cy, hw_ = r.width / 2, hh_ = r.height / 2;
  const SinCos axes = SinCosDeg(RegionAngle(r.angle));
  c_ = axes.c, s_ = axes.s;
}

bool RegionClip::Clip(double x0, double y0, double x1, double y1, TLine& out) const {
  if (host_) return ClipLine(frame_, region_, x0, y0, x1, y1, &out.x0, &out.y0, &out.x1, &out.y1);
  // On failure out keeps the input segment.
  out = {x0, y0, x1, y1};
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
  const double dx = x1 - x0, dy = y1 - y0;
  double lo = 0, hi = 1;
  if (!ClipSlab(x0, dx, 0, right_, lo, hi) || !ClipSlab(y0, dy, 0, top_, lo, hi) || bad_) return false;
  // Rotates the start and delta into the region's axes, where the region is the box ±hw_ by ±hh_.
  const double u0 = (x0 - cx_) * c_ + (y0 - cy_) * s_, v0 = -(x0 - cx_) * s_ + (y0 - cy_) * c_;
  const double du = dx * c_ + dy * s_, dv = -dx * s_ + dy * c_;
  if (!ClipSlab(u0, du, -hw_, hw_, lo, hi) || !ClipSlab(v0, dv, -hh_, hh_, lo, hi)) return false;
  // Ends not cut stay exactly as given.
  const auto at = [](double s, double a, double d, double end) { return s == 0 ? a : s == 1 ? end : a + s * d; };
  out = {at(lo, x0, dx, x1), at(lo, y0, dy, y1), at(hi, x0, dx, x1), at(hi, y0, dy, y1)};
  return true;
}

}  // namespace dunsel
