#include "contour/chance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "border/border_detection.h"

namespace forvik {

namespace {

constexpr float kSpacing = 1.0f;           // px between samples
constexpr float kMinGradientSquared = 27;  // about 5.2 grey levels: below, quantisation sets the direction

// A sample agrees within 1/8 of a turn (a chance of 1/8 in noise), or
// within 1/4 (a chance of 1/4) where noise or a JPEG's blocks turn the
// gradients of a real edge; each shape is tried at both.
struct Precision {
  float cosine;  // of half the agreeing angle
  double chance;
};
const Precision kPrecisions[] = {{std::cos(std::numbers::pi_v<float> / 8), 0.125},
                                 {std::cos(std::numbers::pi_v<float> / 4), 0.25}};
// Both polarities, both precisions.
const double kLogTests = std::log10(4.0);

// Votes of the samples at one precision: +1 along the normal, -1 against it,
// 0 neither; their counts, and each vote when `each` is given.
Support Votes(const std::vector<float>& cosines, float limit, std::vector<int>* each) {
  Support s;
  if (each) each->assign(cosines.size(), 0);
  for (size_t i = 0; i < cosines.size(); ++i) {
    const int v = cosines[i] >= limit ? 1 : -cosines[i] >= limit ? -1 : 0;
    ++s.samples;
    s.along += v > 0;
    s.against += v < 0;
    if (each) (*each)[i] = v;
  }
  return s;
}

// The 2 x 2 gradient of the block whose corner pixel is (x, y), halved, from
// grey values; false off the frame.
bool Gradient(const Frame* f, int x, int y, float* gx, float* gy) {
  int a, b, c, d;
  CBorderDetection::GetPixelValue(f, x, y, &a);
  CBorderDetection::GetPixelValue(f, x + 1, y, &b);
  CBorderDetection::GetPixelValue(f, x, y + 1, &c);
  CBorderDetection::GetPixelValue(f, x + 1, y + 1, &d);
  if (a < 0 || b < 0 || c < 0 || d < 0) return false;
  *gx = static_cast<float>(b + d - a - c) * 0.5f;
  *gy = static_cast<float>(c + d - a - b) * 0.5f;
  return true;
}

}  // namespace

// The tail falls as the agreeing count k grows and rises as the run
// lengthens, so only the shortest run of each net count k can be the best;
// that run holds exactly k and ends on an agreeing sample. Over prefix sums
// that move by at most 1, the latest earlier prefix of each lower value
// gives the shortest run ending at j for each k: the work is the number of
// samples times the best net count, not their square.
double BestArcLogTail(const std::vector<int>& votes, double p) {
  const int n = static_cast<int>(votes.size());
  if (n == 0) return 0;
  // Prefix values lie within [-2n, 2n] over the circle taken twice.
  std::vector<int> last(static_cast<size_t>(4 * n + 1), -1);     // latest index of each prefix value
  std::vector<int> shortest(static_cast<size_t>(n + 1), n + 1);  // by net count
  int top = 0, prefix = 0;
  for (int j = 1; j < 2 * n; ++j) {
    last[static_cast<size_t>(prefix + 2 * n)] = j - 1;
    const int v = votes[static_cast<size_t>((j - 1) % n)];
    prefix += v;
    if (v <= 0) continue;
    // Going back from j the prefix meets each lower value, latest first.
    for (int k = 1; k <= n; ++k) {
      const int i = last[static_cast<size_t>(prefix - k + 2 * n)];
      if (i < 0 || j - i > n) break;
      int& s = shortest[static_cast<size_t>(k)];
      s = std::min(s, j - i);
      top = std::max(top, k);
    }
  }
  double best = 0;
  for (int k = 1; k <= top; ++k) best = std::min(best, LogBinomialTail(shortest[static_cast<size_t>(k)], k, p));
  return best;
}

double LogBinomialTail(int n, int k, double p) {
  if (k <= 0 || k <= n * p) return 0;  // at least about one half: no evidence
  if (k > n) return -std::numeric_limits<double>::infinity();
  const double logFirst = std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) + k * std::log(p) +
                          (n - k) * std::log1p(-p);
  // Past the mean the terms fall: their sum relative to the first.
  double term = 1, sum = 1;
  for (int i = k + 1; i <= n; ++i) {
    term *= static_cast<double>(n - i + 1) / i * p / (1 - p);
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return (logFirst + std::log(sum)) / std::numbers::ln10;
}

ChanceTest::ChanceTest(const Frame* frame) : frame_(frame) {
  const double w = frame ? frame->biWidth : 1, h = frame ? std::abs(frame->biHeight) : 1;
  logPixels_ = std::log10(std::max(1.0, w * h));
}

float ChanceTest::Cosine(float x, float y, float nx, float ny) const {
  // A traced border runs along the band of strong contrast, up to two
  // pixels off the edge: the strongest of the gradients across the shape
  // is taken (a choice by strength leaves the direction uniform in noise).
  float bx = 0, by = 0, bm = -1;
  for (float t : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
    float gx, gy;
    if (!Gradient(frame_, static_cast<int>(std::floor(x + t * nx)), static_cast<int>(std::floor(y + t * ny)), &gx, &gy))
      continue;
    const float m = gx * gx + gy * gy;
    if (m > bm) bx = gx, by = gy, bm = m;
  }
  if (bm < kMinGradientSquared) return 0;
  return (bx * nx + by * ny) / std::sqrt(bm);
}

double ChanceTest::SegmentLogNfa(float x0, float y0, float x1, float y1) const {
  const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
  if (!frame_ || !(length > 0)) return std::numeric_limits<double>::infinity();
  const float nx = -dy / length, ny = dx / length;
  const int n = static_cast<int>(length / kSpacing) + 1;
  cosines_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    cosines_[static_cast<size_t>(i)] = Cosine(x0 + t * dx, y0 + t * dy, nx, ny);
  }
  double best = std::numeric_limits<double>::infinity();
  for (const Precision& p : kPrecisions)
    best = std::min(best, LogBinomialTail(n, Votes(cosines_, p.cosine, nullptr).net(), p.chance));
  return kLogTests + 2 * logPixels_ + best;
}

double ChanceTest::CircleLogNfa(float cx, float cy, float r, bool arcs) const {
  if (!frame_ || !(r > 0)) return std::numeric_limits<double>::infinity();
  const int n = std::max(8, static_cast<int>(2 * std::numbers::pi_v<float> * r / kSpacing));
  cosines_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    const float nx = std::cos(angle), ny = std::sin(angle);
    cosines_[static_cast<size_t>(i)] = Cosine(cx + r * nx, cy + r * ny, nx, ny);
  }
  const double tests = kLogTests + 1.5 * logPixels_ + (arcs ? 2 * std::log10(static_cast<double>(n)) : 0.0);
  double best = std::numeric_limits<double>::infinity();
  for (const Precision& p : kPrecisions)
    best = std::min(best, tests + LogBinomialTail(n, Votes(cosines_, p.cosine, nullptr).net(), p.chance));
  if (!arcs || best <= 0) return best;
  // The best supported arc of either polarity.
  std::vector<int> votes;
  for (const Precision& p : kPrecisions) {
    Votes(cosines_, p.cosine, &votes);
    for (int sign : {1, -1}) {
      if (sign < 0)
        for (int& v : votes) v = -v;
      best = std::min(best, tests + BestArcLogTail(votes, p.chance));
    }
  }
  return best;
}

bool ChanceTest::SegmentMeaningful(float x0, float y0, float x1, float y1) const {
  return SegmentLogNfa(x0, y0, x1, y1) <= 0;
}

bool ChanceTest::CircleMeaningful(float cx, float cy, float r, bool arcs) const {
  return CircleLogNfa(cx, cy, r, arcs) <= 0;
}

void KeepMeaningfulCircles(const Frame* frame, std::vector<CircleCandidate>& candidates, bool arcs) {
  const ChanceTest chance(frame);
  std::erase_if(candidates,
                [&](const CircleCandidate& c) { return !chance.CircleMeaningful(c.x, c.y, c.radius, arcs); });
}

}  // namespace forvik
