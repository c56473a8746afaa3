#include "coarse.h"

#include <algorithm>
#include <cmath>

namespace nesbar {
namespace {

// Points compared per move: more only repeat what these tell, at more cost
// (a binary grid at step 1 holds tens of thousands).
constexpr size_t kMostPoints = 1024;

// Moves tried along each axis: past these the reach is walked in strides.
constexpr int kMostShifts = 25;

std::vector<ComparedPoint> Thinned(const std::vector<ComparedPoint>& points) {
  if (points.size() <= kMostPoints) return points;
  std::vector<ComparedPoint> out;
  const double stride = static_cast<double>(points.size()) / kMostPoints;
  for (size_t i = 0; i < kMostPoints; ++i) out.push_back(points[static_cast<size_t>(i * stride)]);
  return out;
}

int Nearest(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// The correlation of the points' values with the pattern's at the points
// moved by (dx, dy), turned by t and scaled by s about (cx, cy); 1 when
// fewer than two points stay on the pattern or its own values are flat, 0
// when the moved ones are: the passes score a flat window 0, so a copy that
// far off is lost (a binary grid of thin lines reads only black a pixel off).
double Correlation(const PatternImage& im, const std::vector<ComparedPoint>& points, const std::vector<float>& own,
                   float cx, float cy, int dx, int dy, float t, float s) {
  const float c = std::cos(t) * s, sn = std::sin(t) * s;
  double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const float a = own[i];
    if (a < 0) continue;
    const float ux = points[i].x - cx, uy = points[i].y - cy;
    const int x = Nearest(cx + dx + c * ux - sn * uy), y = Nearest(cy + dy + sn * ux + c * uy);
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) continue;
    const float b = im.At(x, y);
    if (b < 0) continue;
    n += 1, sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
  }
  if (n < 2) return 1;
  const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
  if (!(va > 0)) return 1;
  if (!(vb > 0)) return 0;
  return (sab - sa * sb / n) / std::sqrt(va * vb);
}

std::vector<float> OwnValues(const PatternImage& im, const std::vector<ComparedPoint>& points) {
  std::vector<float> own(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const int x = std::clamp(Nearest(points[i].x), 0, im.width - 1),
              y = std::clamp(Nearest(points[i].y), 0, im.height - 1);
    own[i] = im.At(x, y);
  }
  return own;
}

// The shifts tried along an axis within reach: every one, or strides over
// a long reach, the ends always.
std::vector<int> Shifts(int reach) {
  std::vector<int> out;
  const int stride = std::max(1, (2 * reach + kMostShifts - 1) / kMostShifts);
  for (int d = -reach; d < reach; d += stride) out.push_back(d);
  out.push_back(reach);
  return out;
}

}  // namespace

double LeastSelfCorrelation(const PatternImage& image, const std::vector<ComparedPoint>& all, float cx, float cy,
                            const CoarseMove& move) {
  if (image.width <= 0 || image.height <= 0) return 1;
  const std::vector<ComparedPoint> points = Thinned(all);
  const std::vector<float> own = OwnValues(image, points);
  double least = 1;
  const std::vector<int> shifts = Shifts(move.reach);
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      if ((i != 0 && move.halfTurn == 0) || (j != 0 && move.halfScale == 0)) continue;
      const float t = i * move.halfTurn, s = 1 + j * move.halfScale;
      for (int dy : shifts)
        for (int dx : shifts) least = std::min(least, Correlation(image, points, own, cx, cy, dx, dy, t, s));
    }
  }
  return least;
}

int CoarseBinaryStep(const PatternImage& binary, int step) {
  const auto gridOf = [&](int st, long* ones) {
    // The grid of GridOf: the pattern's pixels every st.
    long n = 0;
    *ones = 0;
    for (int v = 0; v < binary.height; v += st) {
      for (int u = 0; u < binary.width; u += st) {
        ++n;
        *ones += binary.At(u, v) > 0.5f;
      }
    }
    return n;
  };
  int best = std::max(step, 1);
  long ones = 0;
  long n = gridOf(best, &ones);
  while (n > kCoarseBinaryPoints && best + 1 < std::min(binary.width, binary.height)) {
    long o = 0;
    const long m = gridOf(best + 1, &o);
    if (std::min(o, m - o) < 8) break;
    ++best;
    n = m;
  }
  return best;
}

int CoarseRadius(const PatternImage& image, bool turnsOrScales) {
  for (float v : image.value)
    if (v < 0) return 0;
  const int bySide = std::min(image.width, image.height) / 32;
  // A thin pattern turned or scaled by half a step moves its ends by half
  // its length times the step: smoothed by its length, it keeps its coarse
  // score. Unturned, its smaller side tells.
  if (bySide > 0 || !turnsOrScales) return std::min(bySide, 2);
  return std::min(std::max(image.width, image.height) / 32, 2);
}

double CoarseCost(const CoarseStage& s) {
  // The places scored, and the share of them a lower score may let through
  // to the fine pass, which scores every pixel near each at several poses.
  return 1.0 / (static_cast<double>(s.spacing) * s.spacing) + (1.0 - s.score);
}

float CoarseScore(double requested, double least) {
  return static_cast<float>(std::clamp(requested * std::clamp(least, 0.0, 1.0), 1e-3, requested));
}

CoarseStage PlanCoarseStage(const PatternImage& image, const std::vector<ComparedPoint>& points, int most,
                            float halfTurn, float halfScale, float requested) {
  const float cx = static_cast<float>(image.width / 2), cy = static_cast<float>(image.height / 2);
  CoarseStage stage;
  // A place lies at most half the spacing from the nearest grid point along each axis.
  int spacing = std::max(most, 1);
  while (spacing > 1 && LeastSelfCorrelation(image, points, cx, cy, {spacing / 2, 0, 0}) < kKeptByTheGrid) {
    spacing = std::min(spacing - 1, spacing * 3 / 4);
  }
  stage.spacing = spacing;
  stage.least = LeastSelfCorrelation(image, points, cx, cy, {spacing / 2, halfTurn, halfScale});
  stage.score = CoarseScore(requested, stage.least);
  return stage;
}

}  // namespace nesbar
