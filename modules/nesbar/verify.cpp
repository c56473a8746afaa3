/*
 * Scores a pattern placed at a pose over all of its pixels, either as the correlation of
 * thresholded bits or as grey correlation, and refines the places the passes kept. EachPlaced maps
 * each pattern pixel to its nearest frame pixel, clamped to the frame, and both scores fold those
 * pairs into running sums. RescoreWhole scores nearby poses and neighbouring pixels with one of
 * them and writes the best into a zeroed result.
 */
#include "verify.h"

#include <algorithm>
#include <cmath>

namespace nesbar {
namespace {

// As the passes: fewer pixels of the rarer value make no pattern, and a
// window or pattern with less spread than half a grey level a pixel has no
// texture to match.
constexpr long kFewestRare = 8;
// Half a grey level squared on the 0..1 scale, (0.5 / 255)^2, is set against a variance sum per
// compared pixel.
constexpr double kFlat = 0.25 / 65025.0;

}  // namespace

PatternImage Thresholded(const float* grey, int width, int height, float threshold) {
  PatternImage out;
  out.width = width;
  out.height = height;
  out.value.resize(static_cast<size_t>(width) * height);
  // A value exactly at the threshold counts as white.
  for (size_t i = 0; i < out.value.size(); ++i) out.value[i] = grey[i] >= threshold ? 1.0f : 0.0f;
  return out;
}

PatternImage Thresholded(const PatternImage& grey, float threshold) {
  return Thresholded(grey.value.data(), grey.width, grey.height, threshold);
}

namespace {

// Each pixel of the pattern with the frame's value under it, the pattern's
// pixel (width / 2, height / 2) at (x, y), turned and scaled about it.
template <class Visit>
void EachPlaced(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle, float scale,
                Visit&& visit) {
  const float cs = std::cos(angle) * scale, sn = std::sin(angle) * scale;
  // Only an exact unit scale with no turn takes the integer offset, with no rounding.
  const bool upright = cs == 1.0f && sn == 0.0f;
  const int sx = pattern.width / 2, sy = pattern.height / 2;
  const float cx = static_cast<float>(x), cy = static_cast<float>(y);
  for (int v = 0; v < pattern.height; ++v) {
    const float* row = pattern.value.data() + static_cast<size_t>(v) * pattern.width;
    const float dy = static_cast<float>(v - sy);
    for (int u = 0; u < pattern.width; ++u) {
      int fx = x + u - sx, fy = y + v - sy;
      if (!upright) {
        const float dx = static_cast<float>(u - sx);
        // floor(v + 0.5) rounds to the nearest pixel: 10.5 goes to 11 and -0.5 goes to 0.
        fx = static_cast<int>(std::floor(cx + (cs * dx - sn * dy) + 0.5f));
        fy = static_cast<int>(std::floor(cy + (sn * dx + cs * dy) + 0.5f));
      }
      // Clamping repeats the frame's edge pixels for any part of the pattern placed beyond it.
      visit(row[u], frame.At(std::clamp(fx, 0, frame.width - 1), std::clamp(fy, 0, frame.height - 1)));
    }
  }
}

bool Empty(const PatternImage& pattern, const PatternImage& frame) {
  return pattern.width <= 0 || pattern.height <= 0 || frame.width <= 0 || frame.height <= 0;
}

}  // namespace

float FullCorrelation(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle, float scale) {
  if (Empty(pattern, frame)) return 0.0f;
  long n = 0, sa = 0, sb = 0, sab = 0;
  EachPlaced(pattern, frame, x, y, angle, scale, [&](float p, float f) {
    // Values above 0.5 count as 1, so thresholded images give plain bits.
    const int a = p > 0.5f, b = f > 0.5f;
    ++n;
    sa += a;
    sb += b;
    sab += a & b;
  });
  if (std::min(sa, n - sa) < kFewestRare) return 0.0f;
  const double dn = static_cast<double>(n);
  // Each factor is the count's sum of squared deviations, s(n - s)/n: with n = 100, sa = 20 and sb
  // = 50 this is 16 x 25 = 400.
  const double spread = (sa - sa * static_cast<double>(sa) / dn) * (sb - sb * static_cast<double>(sb) / dn);
  if (!(spread > 0)) return 0.0f;
  // The phi coefficient: with sab = 15 above, (15 - 10) / 20 = 0.25. Negative values clamp to 0.
  return static_cast<float>(std::max((sab - sa * static_cast<double>(sb) / dn) / std::sqrt(spread), 0.0));
}

float GreyCorrelation(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle, float scale) {
  if (Empty(pattern, frame)) return 0.0f;
  double n = 0, sp = 0, spp = 0, sf = 0, sff = 0, spf = 0;
  EachPlaced(pattern, frame, x, y, angle, scale, [&](float p, float f) {
    if (p < 0.0f) return;  // transparent
    n += 1;
    sp += p;
    spp += static_cast<double>(p) * p;
    sf += f;
    sff += static_cast<double>(f) * f;
    spf += static_cast<double>(p) * f;
  });
  // max(n, 1) keeps an all-transparent pattern from dividing by zero. Its spreads are then 0, so
  // it scores 0 below.
  const double patternSpread = spp - sp * sp / std::max(n, 1.0), frameSpread = sff - sf * sf / std::max(n, 1.0);
  if (!(patternSpread > n * kFlat && frameSpread > n * kFlat)) return 0.0f;
  return static_cast<float>(std::max((spf - sp * sf / n) / std::sqrt(patternSpread * frameSpread), 0.0));
}

void RescoreWhole(const float* in, float* out, const PatternImage& pattern, const PatternImage& frame, float requested,
                  const PoseReach& reach, WholeScore score) {
  const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
  std::fill_n(out, pixels * 3, 0.0f);
  // Half the diagonal is the farthest any pattern pixel lies from the centre.
  const double half = 0.5 * std::hypot(pattern.width, pattern.height);
  for (size_t i = 0; i < pixels; ++i) {
    const float* px = in + i * 3;
    // Only pixels with a positive score are places. A NaN fails the test too.
    if (!(px[0] > 0.0f)) continue;
    const int x = static_cast<int>(i % frame.width), y = static_cast<int>(i / frame.width);
    // The passes' own pose first: another must beat it, not tie.
    float angle = px[1], scale = px[2], best = score(pattern, frame, x, y, angle, scale);
    // A step moves the farthest pixel about one pixel.
    const double farthest = std::max(half * px[2], 1.0);
    // With a 90 x 30 pattern, half is about 47.4, so a halfTurn of 0.035 rad at scale 1 gives
    // ceil(1.66) = 2 sub-steps either side.
    const int turns = static_cast<int>(std::ceil(reach.halfTurn * farthest));
    const int scales = static_cast<int>(std::ceil(reach.halfScale * farthest));
    for (int j = -scales; j <= scales; ++j) {
      const float s = px[2] + (scales ? j * reach.halfScale / scales : 0.0f);
      // Off-range scales are skipped, except the place's own (j = 0).
      if (j != 0 && (s < reach.lowScale || s > reach.highScale)) continue;
      for (int k = -turns; k <= turns; ++k) {
        const float a = px[1] + (turns ? k * reach.halfTurn / turns : 0.0f);
        // The own pose was scored above. Other angles must lie in the searched set, tested in
        // degrees at 57.29578 per radian.
        if ((j == 0 && k == 0) || (k != 0 && !reach.angles.Contains(a * 57.29578))) continue;
        const float r = score(pattern, frame, x, y, a, s);
        // A strict > keeps the earlier pose on a tie.
        if (r > best) best = r, angle = a, scale = s;
      }
    }
    int bx = x, by = y;
    // The position is refined only at the chosen pose, over the up to eight neighbours inside the
    // frame.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height) continue;
        const float r = score(pattern, frame, nx, ny, angle, scale);
        if (r > best) best = r, bx = nx, by = ny;
      }
    }
    float* o = out + (static_cast<size_t>(by) * frame.width + bx) * 3;
    // Several places may move onto one pixel: the highest score that reaches `requested` stays.
    if (best >= requested && best > o[0]) o[0] = best, o[1] = angle, o[2] = scale;
  }
}

}  // namespace nesbar
