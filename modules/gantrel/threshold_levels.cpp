/*
 * Derives the crop box of a turned rectangular region, and three threshold levels from a 256-bin
 * histogram, for CThreshold::Run. CropBoxOf bounds the region's corners and clamps them to the
 * frame, so a region wholly outside comes back empty for the caller to refuse. RateLevel and
 * RateLevelBinDark work as a pair: the first finds the bin where the running count reaches the
 * requested share, and the second tells whether that bin itself still fits in the share.
 * BetweenClassLevel and FlankLevel each pick a level on their own, and no state is shared.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/turns.h"
#include "threshold.h"

namespace gantrel {

CropBox CropBoxOf(const TRectangularRegion& r, int width, int depth) {
  // A half turn gives the same rectangle; the box rules below hold for
  // angles whose cosine is not negative, so the angle is taken into
  // (-90, 90] first.
  double angle = std::fmod(r.angle, 180.0);
  // Example: 270 gives fmod 90 and stays; -135 stays -135 here and becomes 45 after the next step.
  if (angle > 90) angle -= 180;
  if (angle <= -90) angle += 180;
  // A tiny turn off a quarter turn is that quarter turn, as in the host's
  // region scan: the box's truncated edges must not move by a pixel with it.
  // (-90 and 90 give the same box.)
  angle = frame::SnapQuarterTurn(angle);
  const float t = static_cast<float>(angle * 3.14159265358979323846 / 180.0);
  const double s = std::sin(t), c = std::cos(t);
  const double hw = r.width / 2, hh = r.height / 2;
  // With the cosine not negative, the corners' x extremes differ only in the sign of hh * s, and
  // the y extremes only in the sign of hw * s. Edges are truncated, not floored.
  CropBox b{frame::TruncateToInt(std::min(r.cx - hw * c - hh * s, r.cx - hw * c + hh * s)),
            frame::TruncateToInt(std::max(r.cx + hw * c - hh * s, r.cx + hw * c + hh * s)),
            frame::TruncateToInt(std::min(r.cy - hw * s - hh * c, r.cy + hw * s - hh * c)),
            frame::TruncateToInt(std::max(r.cy - hw * s + hh * c, r.cy + hw * s + hh * c))};
  b.left = std::max(b.left, 0);
  b.top = std::max(b.top, 0);
  // A region beyond the right or bottom edge leaves left above right or top above bottom, which
  // empty() reports.
  b.right = std::min(b.right, width - 1);
  b.bottom = std::min(b.bottom, depth - 1);
  return b;
}

int RateLevel(const unsigned* h, float rate) {
  double total = 0;
  for (int i = 0; i < 256; ++i) total += h[i];
  const float target = static_cast<float>(total) * rate;
  // A zero total, a zero rate or a NaN gives no positive target, so the result is -1.
  if (!(target > 0)) return -1;
  double sum = 0;
  int level = 0;
  // Stops at the first bin whose running sum reaches the target. Example: h[0] = 10, h[1] = 30,
  // rate 0.5 give target 20; the sum is 10 at bin 0 and 40 at bin 1, so the level is 1.
  for (int i = 0; i < 256; ++i) {
    sum += h[i];
    level = i;
    if (!(sum < target)) break;
  }
  return level;
}

bool RateLevelBinDark(const unsigned* h, float rate, int level) {
  // Rejects RateLevel's -1 before it indexes h.
  if (level < 0 || level > 255) return false;
  double total = 0, below = 0;
  for (int i = 0; i < 256; ++i) total += h[i];
  for (int i = 0; i < level; ++i) below += h[i];
  const float target = static_cast<float>(total) * rate;
  // In the example above, 40 exceeds 20, so bin 1 stays light; with rate 1 the target is 40 and
  // the bin is dark.
  return !(below + h[level] > target);
}

int BetweenClassLevel(const unsigned* h) {
  double total = 0;
  for (int i = 0; i < 256; ++i) total += h[i];
  float p[256];
  float muT = 0;
  for (int i = 0; i < 256; ++i) {
    p[i] = static_cast<float>(h[i] / total);
    muT += i * p[i];
  }
  float omega = p[0], mu = 0, best = 0;
  int level = 0;
  for (int i = 1; i < 256; ++i) {
    omega += p[i];
    mu += i * p[i];
    // An empty dark class or an empty light class would divide by zero.
    if (omega == 0 || omega == 1) continue;
    // Example: equal counts at bins 10 and 200 give omega 0.5, mu 5 and muT 105 from bin 10 on, so
    // sigma is 47.5 squared over 0.25, which is 9025, through bin 199; the strict comparison keeps
    // level 10.
    const float sigma = (omega * muT - mu) * (omega * muT - mu) / ((1 - omega) * omega);
    if (sigma > best) {  // ties keep the lower bin
      best = sigma;
      level = i;
    }
  }
  // Stays 0 when no bin gives a positive variance, as when all pixels fall in one bin.
  return level;
}

bool FlankLevel(const unsigned* h, int* level) {
  unsigned hmax = 0;
  for (int i = 0; i < 256; ++i) hmax = std::max(hmax, h[i]);
  if (hmax == 0) return false;
  float n[256], y[256], s[256];
  for (int i = 0; i < 256; ++i) n[i] = static_cast<float>(h[i]) / static_cast<float>(hmax);
  // A second-order recursive smoothing, run twice forward.
  const float b0 = 0.08857f, b1 = 0.17715f, b2 = 0.008857f, a1 = 0.8554f, a2 = 0.2097f;
  y[0] = y[1] = s[0] = s[1] = 0;
  for (int i = 2; i < 256; ++i) y[i] = b0 * n[i] + b1 * n[i - 1] + b2 * n[i - 2] + a1 * y[i - 1] - a2 * y[i - 2];
  for (int i = 2; i < 256; ++i) s[i] = b0 * y[i] + b1 * y[i - 1] + b2 * y[i - 2] + a1 * s[i - 1] - a2 * s[i - 2];
  for (int i = 0; i <= 251; ++i) s[i] = s[i + 4];  // the filter's delay

  int left = 255, right = 0;
  for (int i = 0; i <= 254; ++i) {
    if (s[i] >= 0.015f) {
      left = i;
      break;
    }
  }
  for (int i = 255; i >= 1; --i) {
    if (s[i] >= 0.015f) {
      right = i;
      break;
    }
  }
  // Also false when no smoothed bin reaches 0.015, since left then stays 255 and right stays 0.
  if (left > 253 || right < 4) return false;
  const int peak = static_cast<int>(std::max_element(s, s + 256) - s);

  float d[256], a[256];
  d[0] = d[255] = 0;
  // a is the slope averaged over eleven bins; within five bins of either end it keeps the plain
  // central difference.
  for (int i = 1; i <= 254; ++i) d[i] = (s[i + 1] - s[i - 1]) * 0.5f;
  std::copy(d, d + 256, a);
  for (int c = 5; c <= 250; ++c) {
    float sum = 0;
    for (int k = c - 5; k <= c + 5; ++k) sum += d[k];
    a[c] = sum / 11;
  }
  // Indexes stay within the table whatever the flank positions.
  const auto at = [&](int i) { return a[std::clamp(i, 0, 255)]; };

  // The longer flank decides the side; equal lengths take the right-hand branch.
  if (std::abs(peak - left) > std::abs(right - peak)) {
    int k = peak - 2;
    float f = 0;
    // Walks down from the peak to the first clear local maximum of the slope, where the rising
    // flank is steepest; k stays at peak - 2 and f at 0 when none is found.
    for (int j = peak - 1; j >= left + 1; --j) {
      if (at(j) > at(j - 1) + 0.0001f && at(j) > at(j + 1) + 0.0001f) {
        k = j;
        f = at(j);
        break;
      }
    }
    int m = k;
    for (int j = k - 1; j >= left + 1; --j) {
      if (at(j) < at(m)) m = j;
    }
    // When the lowest averaged slope lies at the flank's first inner bin, the level is the bin
    // just below the steepest rise.
    if (m == left + 1) {
      *level = k - 1;
      return true;
    }
    *level = m;
    // f is positive here, so a dip well below zero moves the level to the last bin before k where
    // the slope turns from negative to positive.
    if (at(m) <= -0.05f * f) {
      for (int c = m; c <= k - 1; ++c) {
        if (at(c) < 0 && at(c + 1) > 0) *level = c;
      }
    }
    return true;
  }
  // The mirror case on the falling flank: k is the first clear local minimum of the slope above
  // the peak, f is negative, and ties in the search for top take the higher bin.
  int k = peak + 1;
  float f = 0;
  for (int j = peak + 1; j <= right - 1; ++j) {
    if (at(j) < at(j - 1) - 0.0001f && at(j) < at(j + 1) - 0.0001f) {
      k = j;
      f = at(j);
      break;
    }
  }
  int top = k;
  for (int j = k + 1; j <= right - 1; ++j) {
    if (at(j) >= at(top)) top = j;
  }
  if (top == right - 1) {
    *level = k + 1;
    return true;
  }
  *level = top;
  if (at(top) >= -0.05f * f) {
    for (int c = k; c <= top - 1; ++c) {
      if (at(c) * at(c + 1) < 0) *level = c;
    }
  }
  return true;
}

}  // namespace gantrel
