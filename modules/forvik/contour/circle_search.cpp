// Single precision throughout, as the search has always run: the windows
// and limits below are tuned to it. Only the least-squares centre of a
// growing arc is summed in double, to keep large coordinates exact.
#include "contour/circle_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace forvik {

namespace {

constexpr int kWindow = 8;  // points of a window, and bisectors of its chords

// How far, in limits, a single point may lie from an arc's fitted circle.
constexpr float kWorstPerLimit = 2.0f;

// Share of its circumference, in thousandths, that a contour which does not
// close must cover to count as a circle (a traced circle scores about 900:
// a diagonal step covers more than one pixel's length).
constexpr int kWholeCircle = 750;

// Intersection pairs of a window's 8 bisectors.
constexpr int kWindowPairs[8][2] = {{7, 4}, {7, 3}, {6, 3}, {6, 2}, {5, 2}, {5, 1}, {4, 1}, {4, 0}};

float LevelOffset(int step) {
  switch (step) {
    case 8:
      return 0.25f;
    case 16:
      return 0.5f;
    case 32:
      return 0.75f;
    default:
      return 0.0f;
  }
}

bool Missing(float x, float y) { return x == -1.0f && y == -1.0f; }

struct Centre {
  float sumX = 0, sumY = 0;
  int count = 0;
  void add(float x, float y) { sumX += x, sumY += y, ++count; }
  float x() const { return sumX / static_cast<float>(count); }
  float y() const { return sumY / static_cast<float>(count); }
};

class ArcFinder {
 public:
  ArcFinder(const PointList& sub, PointList* main, const ArcSearch& s, std::vector<CircleCandidate>& candidates,
            std::vector<LineEq>& bisectors)
      : sub_(sub),
        main_(main),
        s_(s),
        n_(sub.size()),
        candidates_(candidates),
        firstAdded_(static_cast<int>(candidates.size())),
        bisectors_(bisectors) {}

  void run() {
    bisectors_.clear();
    int i = 0, loopEnd = n_ - 1;
    bool closed = s_.closed;
    while (i <= loopEnd) {
      bool failed = false;
      if (!arcOpen_) {
        if (bisectors_.empty()) start_ = i;
        if (!addBisector(i, i + 3) || !addBisector(i, i + 4)) {
          bisectors_.clear();
          ++i;
          continue;
        }
        ++i;
        if (static_cast<int>(bisectors_.size()) < kWindow) continue;
        if (openWindow()) {
          growIndex_ = i;
          growLong_ = false;
          continue;
        }
        bisectors_.clear();
        failed = true;
        i = start_ + 1;
      } else {
        if (grow()) {
          if (growLong_) ++growIndex_;
          growLong_ = !growLong_;
          i = growIndex_;
          continue;
        }
        failed = true;
        register_(start_, end_, centreX_, centreY_, radius_);
        arcOpen_ = false;
        bisectors_.clear();
        i = growIndex_;
      }
      if (failed) {
        if (!s_.arcs) {
          candidates_.resize(static_cast<size_t>(firstAdded_));  // this call adds no circle
          return;
        }
        if (closed) {
          loopEnd = i + n_ - 1;
          closed = false;
        }
      }
    }
    if (arcOpen_) finishOpenArc();
  }

 private:
  int wrap(int k) const { return ((k % n_) + n_) % n_; }
  float x(int k) const { return sub_.xs[static_cast<size_t>(wrap(k))]; }
  float y(int k) const { return sub_.ys[static_cast<size_t>(wrap(k))]; }

  bool addBisector(int p, int q) {
    if (Missing(x(p), y(p)) || Missing(x(q), y(q))) return false;
    LineEq l;
    if (!PerpendicularBisector(x(p), y(p), x(q), y(q), &l)) return false;
    bisectors_.push_back(l);
    return true;
  }

  void intersect(int a, int b, Centre& c) const {
    float px, py;
    if (IntersectLines(bisectors_[static_cast<size_t>(a)], bisectors_[static_cast<size_t>(b)], &px, &py)) c.add(px, py);
  }

  // Points first..last (unwrapped) around (cx, cy): each strictly inside the
  // radius range, and the spread of their distances within the limit.
  // With `worstPerLimit` above 0, no single point may be further than that
  // many limits from the circle either.
  bool fits(int first, int last, float cx, float cy, float* radius, float worstPerLimit = 0) const {
    const int count = last - first + 1;
    float sum = 0;
    for (int k = first; k <= last; ++k) {
      const float d = std::sqrt((x(k) - cx) * (x(k) - cx) + (y(k) - cy) * (y(k) - cy));
      if (!(d > s_.minRadius && d < s_.maxRadius)) return false;
      sum += d;
    }
    const float r = sum / static_cast<float>(count);
    float sq = 0, worst = 0;
    for (int k = first; k <= last; ++k) {
      const float d = std::sqrt((x(k) - cx) * (x(k) - cx) + (y(k) - cy) * (y(k) - cy));
      sq += (r - d) * (r - d);
      worst = std::max(worst, std::fabs(r - d));
    }
    const float limit = s_.tolerance + LevelOffset(s_.step) + 0.5f * (r - s_.minRadius) / (s_.maxRadius - s_.minRadius);
    if (!(std::sqrt(sq / static_cast<float>(count)) <= limit)) return false;
    if (worstPerLimit > 0 && !(worst <= worstPerLimit * limit)) return false;
    *radius = r;
    return true;
  }

  // Centre of the least-squares circle through points first..last (unwrapped;
  // algebraic fit about their mean, in double). False for points too close
  // to a straight line to give one.
  bool leastSquaresCentre(int first, int last, float* cx, float* cy) const {
    const int count = last - first + 1;
    double mx = 0, my = 0;
    for (int k = first; k <= last; ++k) mx += x(k), my += y(k);
    mx /= count, my /= count;
    double suu = 0, svv = 0, suv = 0, su3 = 0, sv3 = 0, suvv = 0, svuu = 0;
    for (int k = first; k <= last; ++k) {
      const double u = x(k) - mx, v = y(k) - my;
      suu += u * u, svv += v * v, suv += u * v;
      su3 += u * u * u, sv3 += v * v * v, suvv += u * v * v, svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    // Scale-free straightness test: the scatter's smaller axis against its larger.
    if (!(det > 1e-9 * (suu + svv) * (suu + svv))) return false;
    const double bu = (su3 + suvv) / 2, bv = (sv3 + svuu) / 2;
    const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
    if (!std::isfinite(uc) || !std::isfinite(vc)) return false;
    *cx = static_cast<float>(mx + uc);
    *cy = static_cast<float>(my + vc);
    return true;
  }

  bool openWindow() {
    Centre c;
    for (const auto& pair : kWindowPairs) intersect(pair[0], pair[1], c);
    float r;
    if (c.count == 0 || !fits(start_, start_ + kWindow - 1, c.x(), c.y(), &r)) return false;
    centre_ = c;
    arcOpen_ = true;
    end_ = start_ + kWindow - 1;
    centreX_ = c.x(), centreY_ = c.y(), radius_ = r;
    return true;
  }

  // One growth chord: from the current index to the point 3 or 4 further.
  bool grow() {
    const int far = growIndex_ + (growLong_ ? 4 : 3);
    if (!addBisector(growIndex_, far)) return false;
    const int k = static_cast<int>(bisectors_.size()) - 1;
    intersect(k, k - 3, centre_);
    intersect(k, k - 4, centre_);
    float r, cx = centre_.x(), cy = centre_.y();
    // The mean of the bisector crossings keeps the scatter of the short
    // chords it began with; on a large circle that scatter alone can push
    // a long, perfectly round arc past the limit. The arc's own best circle
    // then decides, so that the test measures roundness, not size; as that
    // circle bends towards every point, a point or a run leaving the circle
    // must not stand out from it either, lest the mean hide it.
    if (!fits(start_, far, cx, cy, &r) &&
        !(leastSquaresCentre(start_, far, &cx, &cy) && fits(start_, far, cx, cy, &r, kWorstPerLimit)))
      return false;
    end_ = far;
    centreX_ = cx, centreY_ = cy, radius_ = r;
    return true;
  }

  // Running sums of the arc's points, so that the straight fit of any run
  // of them costs the same.
  struct Moments {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    Moments operator-(const Moments& o) const { return {n - o.n, x - o.x, y - o.y, xx - o.xx, yy - o.yy, xy - o.xy}; }
    // Squared distances from the best straight line: the smallest
    // eigenvalue of the scatter.
    double lineSquares() const {
      const double sxx = xx - x * x / n, syy = yy - y * y / n, sxy = xy - x * y / n;
      const double half = (sxx + syy) / 2, spread = std::sqrt((sxx - syy) * (sxx - syy) / 4 + sxy * sxy);
      return std::max(0.0, half - spread);
    }
  };

  // Whether two or three straight runs of its points fit the arc at least
  // as closely as the circle about (cx, cy) does: then the arc is a corner
  // or a bend of a polygon.
  bool isPolygon(int first, int last, float cx, float cy) {
    // Each point once: an arc may have grown past the end of the list.
    last = std::min(last, s_.closed ? first + n_ - 1 : n_ - 1);
    const int n = last - first + 1;
    if (n < 4) return false;
    double mean = 0;
    for (int k = first; k <= last; ++k) mean += std::hypot(x(k) - cx, y(k) - cy);
    mean /= n;
    double circle = 0;
    for (int k = first; k <= last; ++k) {
      const double d = std::hypot(x(k) - cx, y(k) - cy) - mean;
      circle += d * d;
    }
    moments_.assign(static_cast<size_t>(n + 1), Moments{});
    for (int k = 0; k < n; ++k) {
      const double px = x(first + k), py = y(first + k);
      const Moments& m = moments_[static_cast<size_t>(k)];
      moments_[static_cast<size_t>(k + 1)] = {m.n + 1,        m.x + px,       m.y + py,
                                              m.xx + px * px, m.yy + py * py, m.xy + px * py};
    }
    // Run i..j (0-based within the arc, both ends included).
    const auto run = [&](int i, int j) {
      return (moments_[static_cast<size_t>(j + 1)] - moments_[static_cast<size_t>(i)]).lineSquares();
    };
    // Runs of two points at least, one after the other: a corner between
    // two points belongs to neither.
    const double bar = circle * (n + 2) / n;
    for (int b1 = 1; b1 <= n - 3; ++b1) {
      const double head = run(0, b1);
      if (head + run(b1 + 1, n - 1) <= bar) return true;
      for (int b2 = b1 + 2; b2 <= n - 3; ++b2) {
        if (head + run(b1 + 1, b2) + run(b2 + 1, n - 1) <= bar) return true;
      }
    }
    return false;
  }

  int score(int first, int last, float r) const {
    return static_cast<int>(static_cast<float>((last - first + 1) * s_.step) * 1000.0f /
                            (2.0f * std::numbers::pi_v<float> * r));
  }

  // Main-list points first*step/2 + 3 .. last*step/2 - 3, wrapping.
  void removeCovered(int first, int last) {
    if (!main_ || main_->size() == 0) return;
    const int m = main_->size();
    for (int k = first * s_.step / 2 + 3; k <= last * s_.step / 2 - 3; ++k) {
      const size_t at = static_cast<size_t>(((k % m) + m) % m);
      main_->xs[at] = -1.0f;
      main_->ys[at] = -1.0f;
    }
  }

  void register_(int first, int last, float cx, float cy, float r) {
    const int sc = score(first, last, r);
    if (sc <= s_.minScore) return;
    if (s_.cornersAreNotArcs && isPolygon(first, last, cx, cy)) return;
    if (first == 0 && headArc_ < 0) headArc_ = static_cast<int>(candidates_.size());
    candidates_.push_back({cx, cy, r, 0.0f, sc});
    removeCovered(first, last);
  }

  // An arc still open when the loop ends: when its covered points reach
  // round to the head of the main list, it continues the arc that began the
  // list and joins it; only an arc of this call that started at the list's
  // head is that arc (any other would be a different circle).
  void finishOpenArc() {
    if (s_.cornersAreNotArcs && isPolygon(start_, end_, centreX_, centreY_)) return;
    removeCovered(start_, end_);
    const bool headRemoved = main_ && main_->size() > 0 && Missing(main_->xs[0], main_->ys[0]);
    if (!headRemoved || headArc_ < 0) {
      if (!s_.arcs && !goesRound()) return;
      const int sc = start_ == 0 ? 1000 : score(start_, end_, radius_);
      if (sc > s_.minScore) candidates_.push_back({centreX_, centreY_, radius_, 0.0f, sc});
      return;
    }
    CircleCandidate& first = candidates_[static_cast<size_t>(headArc_)];
    first.x = (first.x + centreX_) / 2;
    first.y = (first.y + centreY_) / 2;
    first.radius = (first.radius + radius_) / 2;
    first.score = (score(start_, end_, radius_) + first.score) / 2;
  }

  // Whether the arc's points, each counted once, go most of the way round
  // its circle. Indexes wrap, so on a contour that does not close an arc
  // can grow across the gap between its two ends onto its first points
  // again and seem to go round a circle it only bends along.
  bool coversCircle() const {
    const int last = std::min(end_, n_ - 1);
    return score(start_, last, radius_) >= kWholeCircle;
  }

  // Largest turn about the arc's centre between two of its points, each
  // counted once.
  float widestGap() {
    const int last = std::min(end_, s_.closed ? start_ + n_ - 1 : n_ - 1);
    angles_.clear();
    for (int k = start_; k <= last; ++k)
      if (!Missing(x(k), y(k))) angles_.push_back(std::atan2(y(k) - centreY_, x(k) - centreX_));
    if (angles_.size() < 2) return 2 * std::numbers::pi_v<float>;
    std::sort(angles_.begin(), angles_.end());
    float gap = angles_.front() + 2 * std::numbers::pi_v<float> - angles_.back();
    for (size_t k = 1; k < angles_.size(); ++k) gap = std::max(gap, angles_[k] - angles_[k - 1]);
    return gap;
  }

  // A whole circle's points go round it. The outline of a thin bent stroke
  // closes on itself and, both of its sides lying within the tolerance of
  // one circle, fits it throughout while only bending part of the way
  // round: its points leave a gap as wide as the part it misses. A closed
  // outline may leave no more than the spacing of its points (an eighth of
  // a turn at least); one that does not close a quarter turn, besides
  // three quarters of the circumference in length.
  bool goesRound() {
    const float gap = widestGap();
    if (!s_.closed) return coversCircle() && gap <= std::numbers::pi_v<float> / 2;
    const float spacing = 1.5f * std::numbers::sqrt2_v<float> * static_cast<float>(s_.step) / radius_;
    return gap <= std::max(std::numbers::pi_v<float> / 4, spacing);
  }

  const PointList& sub_;
  PointList* main_;
  const ArcSearch& s_;
  const int n_;
  std::vector<CircleCandidate>& candidates_;
  const int firstAdded_;
  std::vector<LineEq>& bisectors_;

  bool arcOpen_ = false;
  int headArc_ = -1;  // candidate of the arc that started at index 0
  int start_ = 0, end_ = 0;
  int growIndex_ = 0;
  bool growLong_ = false;
  Centre centre_;
  float centreX_ = 0, centreY_ = 0, radius_ = 0;
  std::vector<Moments> moments_;  // scratch of isPolygon
  std::vector<float> angles_;     // scratch of widestGap
};

}  // namespace

void FindContourCircles(const PointList& sub, PointList* main, const ArcSearch& search,
                        std::vector<CircleCandidate>& candidates, std::vector<LineEq>& bisectors) {
  if (sub.size() <= 1) return;
  ArcFinder(sub, main, search, candidates, bisectors).run();
}

int MergeDuplicateCircles(std::vector<CircleCandidate>& c, int lastIndex, bool strict) {
  if (lastIndex < 0) return -1;
  const auto removed = [](const CircleCandidate& k) { return k.radius == -1.0f; };
  for (int i = 0; i <= lastIndex; ++i) {
    for (int j = i + 1; j <= lastIndex; ++j) {
      CircleCandidate& a = c[static_cast<size_t>(i)];
      CircleCandidate& b = c[static_cast<size_t>(j)];
      if (removed(a) || removed(b)) continue;
      const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
      if (!(a.radius - d > 0 && b.radius - d > 0)) continue;
      if (strict &&
          !(std::fabs(1 - (a.radius - d) / b.radius) < 0.3f && std::fabs(1 - (b.radius - d) / a.radius) < 0.3f))
        continue;
      a.x = (a.x + b.x) / 2;
      a.y = (a.y + b.y) / 2;
      a.radius = (a.radius + b.radius) / 2;
      a.score = (a.score + b.score) / 2;
      b = {-1.0f, -1.0f, -1.0f, b.quality, -1};
    }
  }
  for (int k = 0; k <= lastIndex; ++k) {
    int best = -1;
    for (int m = k + 1; m <= lastIndex; ++m) {
      const int bar = best < 0 ? c[static_cast<size_t>(k)].score : c[static_cast<size_t>(best)].score;
      if (c[static_cast<size_t>(m)].score > bar) best = m;
    }
    if (best >= 0) std::swap(c[static_cast<size_t>(k)], c[static_cast<size_t>(best)]);
  }
  for (int k = lastIndex; k >= 0; --k) {
    if (!removed(c[static_cast<size_t>(k)])) return k;
  }
  return -1;
}

}  // namespace forvik
