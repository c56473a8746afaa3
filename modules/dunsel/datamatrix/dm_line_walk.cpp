// Grey samples of a turned line read straight from the frame's rows, pixel
// for pixel those the host's scan gives, without a callback a pixel.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dm_location.h"
#include "dm_profile.h"
#include "dm_region_lines.h"

namespace dunsel {

namespace {

// The walk of ScanTurnedLine for one pixel size, the minor coordinate at step
// k being sign * floor((2 k |dMin| + steps) / (2 steps)) kept as quotient and
// remainder.
template <int Bytes>
void Walk(const uint8_t* data, ptrdiff_t stride, int width, int depth, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
          SampleSlot& slot, ScanStop stop) {
  // Step k of the walk sits at maj0 + majStep * k on the major axis; the minor offset is held as
  // quotient q and remainder r of (2 k |dMin| + steps) / (2 steps), so the loop needs no division.
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t maj0 = xMajor ? x0 : y0, min0 = xMajor ? y0 : x0;
  const int64_t dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
  const int64_t minLimit = xMajor ? depth : width;
  int64_t kLo, kHi;
  if (!StepsInFrame(maj0, dMaj, xMajor ? width : depth, kLo, kHi)) return;
  // Since |dMin| <= steps, inc never exceeds twoN, so each step carries at most once into q.
  const int64_t steps = std::abs(dMaj), twoN = 2 * steps, inc = 2 * std::abs(dMin);
  const int64_t majStep = dMaj > 0 ? 1 : -1, minSign = dMin < 0 ? -1 : 1;
  int64_t q = 0, r = 0;
  if (steps > 0) {
    // Example: dx 4, dy 1, kLo 0 gives steps 4, twoN 8, inc 2, q 0, r 4; at k 2, r reaches 8 and
    // carries, so the minor offset becomes 1.
    const int64_t num = kLo * inc + steps;
    q = num / twoN;
    r = num % twoN;
  }
  // The slot is grown to the most samples the loop can write, because the writes below go through
  // raw pointers.
  const int most = static_cast<int>(kHi - kLo + 1);
  if (slot.capacity() < most) slot.Resize(most);
  int* xs = slot.sampleX.data();
  int* ys = slot.sampleY.data();
  int* values = slot.sampleValues.data();
  int n = 0;
  for (int64_t k = kLo; k <= kHi; ++k) {
    const int64_t maj = maj0 + majStep * k, mnr = min0 + minSign * q;
    // A step whose minor coordinate falls outside the frame is skipped but still advances the
    // remainder below.
    if (mnr >= 0 && mnr < minLimit) {
      const int x = static_cast<int>(xMajor ? maj : mnr), y = static_cast<int>(xMajor ? mnr : maj);
      const uint8_t* p = data + y * stride + static_cast<ptrdiff_t>(x) * Bytes;
      xs[n] = x;
      ys[n] = y;
      if constexpr (Bytes == 1)
        values[n] = p[0];
      else
        values[n] = (p[0] + p[1] + p[2]) / 3;
      // The count is updated before each stop test so that ScanGoesOn sees every sample taken so
      // far.
      slot.count = ++n;
      if (stop != ScanStop::Never && !ScanGoesOn(slot, stop)) return;
    }
    r += inc;
    // A line of one point has twoN 0, so q stays 0.
    if (r >= twoN && twoN > 0) {
      r -= twoN;
      ++q;
    }
  }
}

}  // namespace

bool ScanTurnedLine(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop) {
  // A NaN also fails the < test and is rejected.
  constexpr double kFar = 1 << 28;
  for (double v : {line.x0, line.y0, line.x1, line.y1})
    if (!(std::abs(v) < kFar)) return false;
  const int width = GetFrameWidth(frame), depth = GetFrameDepth(frame), bpp = GetFrameBPP(frame);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(frame));
  if (!data || (bpp != 8 && bpp != 24 && bpp != 32) || width <= 0 || depth <= 0) return false;
  // Rows padded to four bytes.
  const ptrdiff_t stride = (static_cast<ptrdiff_t>(width) * bpp + 31) / 32 * 4;
  // Rounds to the nearest pixel, with ties going down: 2.5 snaps to 2 and 2.6 to 3.
  const auto snap = [](double t) { return static_cast<int64_t>(std::ceil(t - 0.5)); };
  const int64_t x0 = snap(line.x0), y0 = snap(line.y0), x1 = snap(line.x1), y1 = snap(line.y1);
  slot.count = 0;
  if (bpp == 8)
    Walk<1>(data, stride, width, depth, x0, y0, x1, y1, slot, stop);
  else if (bpp == 24)
    Walk<3>(data, stride, width, depth, x0, y0, x1, y1, slot, stop);
  else
    Walk<4>(data, stride, width, depth, x0, y0, x1, y1, slot, stop);
  return true;
}

void ScanGreyLine(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop) {
  // The host's per-pixel callback scan runs only when neither direct reader takes the line.
  if (ScanRowOrColumn(frame, line, slot, stop) || ScanTurnedLine(frame, line, slot, stop)) return;
  slot.count = 0;
  ProfileScan scan{&slot, stop};
  ScanLine(frame, nullptr, &line, 1, &scan, CollectScanSample);
}

}  // namespace dunsel
