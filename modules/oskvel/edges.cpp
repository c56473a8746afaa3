#include "edges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace oskvel {
namespace {

// Rows and columns sampled, evenly spread.
constexpr int kProfiles = 64;
// Fewer edges than this say nothing of the frame.
constexpr size_t kLeastEdges = 8;
// A share of the step this large or more is a sharp edge: an anti-aliased
// or slightly blurred one keeps the threshold as given.
constexpr double kSharpShare = 0.75;
// A step s across an edge has contrast sqrt 2 x s on the 3 x 3 gradient.
constexpr double kStepToContrast = 1.4142135623730951;
// Soft edges are traced along the pixels within this share of their
// steepest contrast: a narrow band about the middle of the ramp.
constexpr double kRidgeShare = 0.85;
// Ramps wider than this blur a small shape's outline until its measures
// drift towards another class: such a frame is taken as it is, so its
// shapes go unclassified rather than misclassified.
constexpr double kWidestRamp = 16.0;

// The grey of one profile (a row or a column), as the contrast takes it.
void ReadProfile(const Frame* f, bool row, int at, std::vector<int>& out) {
  const int w = GetFrameWidth(f), h = GetFrameDepth(f), bpp = GetFrameBPP(f);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(f));
  const size_t bytes = static_cast<size_t>(bpp / 8);
  const size_t stride = bpp == 8 ? static_cast<size_t>((w + 3) & ~3) : static_cast<size_t>(w) * 4;
  const int n = row ? w : h;
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = data + static_cast<size_t>(row ? at : i) * stride + static_cast<size_t>(row ? i : at) * bytes;
    out[static_cast<size_t>(i)] = bpp == 8 ? p[0] : (p[0] + p[1] + p[2]) / 3;
  }
}

// One edge whose step passes the threshold: the share of its step that two
// pixels about its steepest place hold, and its contrast there.
struct Edge {
  double share, ridge;
};

void CollectEdges(const std::vector<int>& p, int threshold, std::vector<Edge>& edges) {
  const int n = static_cast<int>(p.size());
  auto slope = [&](int i) { return p[static_cast<size_t>(i + 1)] - p[static_cast<size_t>(i - 1)]; };
  for (int i = 2; i + 2 < n; ++i) {
    const int d = slope(i);
    if (d == 0 || std::abs(d) < std::abs(slope(i - 1)) || std::abs(d) <= std::abs(slope(i + 1))) continue;
    const int sign = d > 0 ? 1 : -1;
    // The ramp: as far as the grey keeps rising (or falling) either way.
    int lo = i, hi = i;
    while (lo > 0 && sign * (p[static_cast<size_t>(lo)] - p[static_cast<size_t>(lo - 1)]) > 0) --lo;
    while (hi + 1 < n && sign * (p[static_cast<size_t>(hi + 1)] - p[static_cast<size_t>(hi)]) > 0) ++hi;
    const int step = std::abs(p[static_cast<size_t>(hi)] - p[static_cast<size_t>(lo)]);
    if (kStepToContrast * step <= threshold) continue;
    edges.push_back({std::min(1.0, static_cast<double>(std::abs(d)) / step), kStepToContrast * std::abs(d)});
    i = std::max(i, hi - 1);
  }
}

}  // namespace

EdgeScale ScaleForEdges(const Frame* frame, int threshold) {
  const EdgeScale sharp{threshold, 2.0};
  const int w = GetFrameWidth(frame), h = GetFrameDepth(frame), bpp = GetFrameBPP(frame);
  if (threshold <= 0 || w < 5 || h < 5 || (bpp != 8 && bpp != 32) || !GetFrameDataAddr(const_cast<Frame*>(frame)))
    return sharp;
  std::vector<int> profile;
  std::vector<Edge> edges;
  for (int k = 0; k < kProfiles; ++k) {
    ReadProfile(frame, true, static_cast<int>((k + 0.5) * h / kProfiles), profile);
    CollectEdges(profile, threshold, edges);
    ReadProfile(frame, false, static_cast<int>((k + 0.5) * w / kProfiles), profile);
    CollectEdges(profile, threshold, edges);
  }
  if (edges.size() < kLeastEdges) return sharp;
  // The median edge: a few sharp specks or soft shadows do not set it.
  const auto mid = edges.begin() + static_cast<std::ptrdiff_t>(edges.size() / 2);
  std::nth_element(edges.begin(), mid, edges.end(), [](const Edge& a, const Edge& b) { return a.share < b.share; });
  // Where the threshold lies below the band about the middle of the ramp,
  // the traces run there already and the frame is taken as it is.
  const int band = static_cast<int>(kRidgeShare * mid->ridge);
  const double width = 2.0 / mid->share;
  if (mid->share >= kSharpShare || band >= threshold || width > kWidestRamp) return sharp;
  return EdgeScale{std::max(1, band), width};
}

}  // namespace oskvel
