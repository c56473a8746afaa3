#include "pose.h"

#include <algorithm>
#include <cmath>

namespace kestan {
namespace {

// Two pairs agree on a first guess of the pose when their sizes differ by at
// most this factor, their turns by at most kTurnAgreement degrees, and the
// centres they predict lie within this fraction of the object's diagonal (at
// the smaller pair's scale). A group of agreeing pairs seeds a fit.
constexpr double kScaleAgreement = 1.5;
constexpr double kTurnAgreement = 30.0;
constexpr double kAgreement = 0.25;
constexpr double kLeastAgreement = 4.0;  // pixels, for a reference without size
// The pairs tried as seeds; more pairs than this are sampled at even steps,
// which bounds the cost for crowded frames.
constexpr size_t kMostSeeds = 1024;
constexpr int kRefits = 4;

// A pair fits the pose when the saved keypoint lands within this many pixels
// of the scene keypoint, or this fraction of the object's scaled diagonal:
// wide enough for the detector's placing at the pair's size.
constexpr double kLeastResidual = 3.0;
constexpr double kResidual = 0.04;
// A pair whose place the fit of the other pairs misses by more than this
// fraction of the object's scaled diagonal is dropped from the final fit,
// at most this many of them, and while this many or more stay (fewer pin
// the scale down poorly).
constexpr double kLeftOut = 0.02;
constexpr int kMostLeftOut = 2;
constexpr size_t kLeastLeft = 4;

// Pairs that fit must spread across the object in both directions: across
// the line that best fits their saved places by this fraction of the
// object's narrower side, and by the fit's tolerance.
constexpr double kSpread = 0.05;

// Keypoints along one straight edge share the edge's axis as orientation
// (either way along it) and lie in a band along it, a band as wide as the
// keypoints are large: pairs whose saved keypoints are all turned along one
// axis pin a pose down only when they spread across this fraction of the
// object's narrower side, and never when they are two. The mean of the
// doubled orientations has length 1 for one axis and cos d for two axes d
// apart; at cos 8 degrees or more they count as one (edge keypoints agree
// to a degree or two; unrelated ones fall within 8 degrees one time in 11).
constexpr double kOneAxis = 0.9902681;
constexpr double kOneAxisSpread = 0.3;

// Two pairs pin a pose down only when each one's own turn and size ratio
// agree with the pose that their places give and their saved keypoints lie
// apart. Keypoint sizes come in steps, hence the loose size agreement.
constexpr double kTwoTurn = 6.0;
constexpr double kTwoScale = 1.3;
constexpr double kTwoApart = 0.15;
// A keypoint is placed to about its descriptor's sample step (1.2 / 9 of
// its size): a large one may lie a few pixels off. Two pairs fix the turn
// only to the sum of their places' errors over their distance, which must
// lie within kTwoTurn too; two large keypoints close together would turn
// and scale the pose by degrees.
constexpr double kPlaceStep = 1.2 / 9.0;

// The median of the pairs' own turns agrees with their fit's within this
// many degrees, and the median of their size ratios with its scale within
// this factor (keypoint sizes come in steps).
constexpr double kMedianTurn = 10.0;
constexpr double kMedianScale = 1.25;

// A pair's own turn agrees with a pose within this many degrees.
constexpr double kOwnTurn = 15.0;

constexpr double kDegrees = 57.29577951308232;

// The difference of two turns in degrees, 0 to 180.
double TurnApart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

bool Agree(const PosePair& a, const PosePair& b, double diagonal) {
  const double small = std::min(a.scale, b.scale), large = std::max(a.scale, b.scale);
  if (!(large <= small * kScaleAgreement) || !(TurnApart(a.turn, b.turn) <= kTurnAgreement)) return false;
  return std::hypot(a.centreX - b.centreX, a.centreY - b.centreY) <=
         std::max(kAgreement * diagonal * small, kLeastAgreement);
}

double Tolerance(const SimilarityFit& s, const Reference& ref) {
  return std::max(kLeastResidual, kResidual * s.Scale() * ref.Diagonal());
}

std::vector<size_t> Fitting(const std::vector<PosePair>& pairs, const SimilarityFit& s, const Reference& ref) {
  const double tol = Tolerance(s, ref);
  std::vector<size_t> out;
  for (size_t j = 0; j < pairs.size(); ++j) {
    double x = 0, y = 0;
    s.Apply(pairs[j].savedX, pairs[j].savedY, &x, &y);
    if (std::hypot(x - pairs[j].x, y - pairs[j].y) <= tol) out.push_back(j);
  }
  return out;
}

// Whether the pair's own size ratio and turn agree with the pose: pairs
// that only land near their places by chance rarely do. Without
// orientations (all 0) a pair has no turn of its own.
bool OwnAgrees(const PosePair& p, const SimilarityFit& s, bool orientations) {
  const double scale = s.Scale(), small = std::min(scale, p.scale), large = std::max(scale, p.scale);
  return large <= small * kScaleAgreement && (!orientations || TurnApart(p.turn, s.TurnDegrees()) <= kOwnTurn);
}

std::vector<size_t> Agreeing(const std::vector<PosePair>& pairs, std::vector<size_t> fitting, const SimilarityFit& s,
                             bool orientations) {
  std::erase_if(fitting, [&](size_t j) { return !OwnAgrees(pairs[j], s, orientations); });
  return fitting;
}

bool TwoPinDown(const PosePair& p, const PosePair& q, const SimilarityFit& fit, const Reference& ref) {
  const double scale = fit.Scale(), turn = fit.TurnDegrees();
  for (const PosePair* e : {&p, &q}) {
    const double small = std::min(scale, e->scale), large = std::max(scale, e->scale);
    if (!(large <= small * kTwoScale) || !(TurnApart(e->turn, turn) <= kTwoTurn)) return false;
  }
  const double apart = std::hypot(p.savedX - q.savedX, p.savedY - q.savedY);
  return apart >= std::max(2 * kLeastResidual, kTwoApart * ref.Diagonal()) &&
         kPlaceStep * (p.savedSize + q.savedSize) <= apart * std::tan(kTwoTurn / kDegrees);
}

// Whether the pairs' own turns and size ratios, at their medians, agree with
// the pose that their places give: pairs that only lie near their places (an
// outlier pulling a fit over a narrow spread, points along a circle) fit a
// turn or scale that they do not show. The median, as one keypoint's own
// turn may be far out (a round blob's orientation is chance).
bool OwnPosesAgree(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, const SimilarityFit& fit,
                   bool orientations) {
  std::vector<double> turns, scales;
  for (size_t i : chosen) {
    turns.push_back(std::remainder(pairs[i].turn - fit.TurnDegrees(), 360.0));
    scales.push_back(std::log(pairs[i].scale / fit.Scale()));
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  if (!(std::fabs(median(scales)) <= std::log(kMedianScale))) return false;
  return !orientations || std::fabs(median(turns)) <= kMedianTurn;
}

bool OnOneAxis(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen) {
  double c = 0, s = 0;
  for (size_t i : chosen) {
    c += std::cos(2 * pairs[i].savedOrientation);
    s += std::sin(2 * pairs[i].savedOrientation);
  }
  return !(std::hypot(c, s) < kOneAxis * static_cast<double>(chosen.size()));
}

// How far the pose that the other pairs fit leaves one pair's place: a
// wrong pair far from the rest draws a fit over few pairs to itself, by
// degrees of turn, and so lands near its place by that fit.
double LeftOut(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, size_t k) {
  std::vector<size_t> others;
  for (size_t i : chosen) {
    if (i != k) others.push_back(i);
  }
  SimilarityFit s;
  if (!FitSimilarity(pairs, others, s)) return 0;
  double x = 0, y = 0;
  s.Apply(pairs[k].savedX, pairs[k].savedY, &x, &y);
  return std::hypot(x - pairs[k].x, y - pairs[k].y);
}

// Drops from pairs that pin the pose `fit` down those whose own turn or size
// ratio disagree with it, then one by one the pair that lies farthest
// (beyond kLeftOut) from the fit of the others, while the rest still pin the
// pose down; `fit` is fitted to what stays. A wrong pair lands within the
// tolerance that the detector's placing at large sizes needs by chance, or
// by drawing the fit to itself.
void Trim(const std::vector<PosePair>& pairs, const Reference& ref, int required, bool orientations,
          std::vector<size_t>& chosen, SimilarityFit& fit) {
  std::vector<size_t> kept = Agreeing(pairs, chosen, fit, orientations);
  SimilarityFit refit;
  if (kept.size() != chosen.size()) {
    if (!FitSimilarity(pairs, kept, refit) || !PinsDown(pairs, kept, refit, ref, required, orientations)) return;
    chosen = kept;
    fit = refit;
  }
  for (int r = 0; r < kMostLeftOut && chosen.size() > kLeastLeft; ++r) {
    const double limit = std::max(kLeastResidual, kLeftOut * fit.Scale() * ref.Diagonal());
    size_t worst = chosen.size();
    double far = limit;
    for (size_t j = 0; j < chosen.size(); ++j) {
      const double d = LeftOut(pairs, chosen, chosen[j]);
      if (d > far) {
        far = d;
        worst = j;
      }
    }
    if (worst == chosen.size()) return;
    kept = chosen;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(worst));
    if (!FitSimilarity(pairs, kept, refit) || !PinsDown(pairs, kept, refit, ref, required, orientations)) return;
    chosen = kept;
    fit = refit;
  }
}

}  // namespace

double SimilarityFit::Scale() const { return std::hypot(a, b); }
double SimilarityFit::TurnDegrees() const { return std::atan2(b, a) * kDegrees; }
void SimilarityFit::Apply(double x, double y, double* outX, double* outY) const {
  *outX = a * x - b * y + tx;
  *outY = b * x + a * y + ty;
}

SimilarityFit SimilarityFit::Inverse() const {
  const double r = a * a + b * b;
  SimilarityFit i;
  i.a = a / r;
  i.b = -b / r;
  i.tx = -(i.a * tx - i.b * ty);
  i.ty = -(i.b * tx + i.a * ty);
  return i;
}

SimilarityFit OwnPose(const PosePair& p, const Reference& ref) {
  SimilarityFit s;
  const double t = p.turn / kDegrees;
  s.a = p.scale * std::cos(t);
  s.b = p.scale * std::sin(t);
  s.tx = p.centreX - (s.a * ref.cx - s.b * ref.cy);
  s.ty = p.centreY - (s.b * ref.cx + s.a * ref.cy);
  return s;
}

double Reference::Diagonal() const { return std::hypot(width, height); }

bool FitSimilarity(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, SimilarityFit& out) {
  if (chosen.size() < 2) return false;
  double sx = 0, sy = 0, kx = 0, ky = 0;
  for (size_t i : chosen) {
    sx += pairs[i].savedX;
    sy += pairs[i].savedY;
    kx += pairs[i].x;
    ky += pairs[i].y;
  }
  const double n = static_cast<double>(chosen.size());
  sx /= n, sy /= n, kx /= n, ky /= n;
  double spread = 0, dot = 0, cross = 0;
  for (size_t i : chosen) {
    const double px = pairs[i].savedX - sx, py = pairs[i].savedY - sy;
    const double qx = pairs[i].x - kx, qy = pairs[i].y - ky;
    spread += px * px + py * py;
    dot += px * qx + py * qy;
    cross += px * qy - py * qx;
  }
  if (!(spread > 1e-6) || !std::isfinite(dot) || !std::isfinite(cross)) return false;
  out.a = dot / spread;
  out.b = cross / spread;
  out.tx = kx - (out.a * sx - out.b * sy);
  out.ty = ky - (out.b * sx + out.a * sy);
  return out.Scale() > 0;
}

bool PinsDown(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, const SimilarityFit& fit,
              const Reference& ref, int required, bool orientations) {
  const size_t n = chosen.size();
  if (n < 2 || n <= static_cast<size_t>(std::max(required, 0))) return false;
  const bool oneAxis = orientations && OnOneAxis(pairs, chosen);
  // Without orientations (all 0) two pairs cannot confirm the turn.
  if (n == 2) return orientations && !oneAxis && TwoPinDown(pairs[chosen[0]], pairs[chosen[1]], fit, ref);
  if (!OwnPosesAgree(pairs, chosen, fit, orientations)) return false;
  double mx = 0, my = 0;
  for (size_t i : chosen) {
    mx += pairs[i].savedX / static_cast<double>(n);
    my += pairs[i].savedY / static_cast<double>(n);
  }
  double xx = 0, yy = 0, xy = 0;
  for (size_t i : chosen) {
    const double dx = pairs[i].savedX - mx, dy = pairs[i].savedY - my;
    xx += dx * dx;
    yy += dy * dy;
    xy += dx * dy;
  }
  // Across the line of best fit through the saved places.
  const double along = 0.5 * std::atan2(2 * xy, xx - yy);
  const double ux = -std::sin(along), uy = std::cos(along);
  double lo = 0, hi = 0;
  for (size_t i : chosen) {
    const double d = (pairs[i].savedX - mx) * ux + (pairs[i].savedY - my) * uy;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  const double narrower = std::min(ref.width, ref.height);
  const double least = std::max({kLeastResidual, (oneAxis ? kOneAxisSpread : kSpread) * narrower,
                                 Tolerance(fit, ref) / std::max(fit.Scale(), 1e-9)});
  if (!(hi - lo >= least)) return false;
  // The places fix the turn to about their mean error over their spread
  // about their centre (root of the summed squares): within the turn that
  // the pairs' own turns must agree on. Three keypoints a few pixels apart
  // turned a pose by degrees.
  double step = 0;
  for (size_t i : chosen) step += kPlaceStep * pairs[i].savedSize / static_cast<double>(n);
  return step <= std::sqrt(xx + yy) * std::tan(kMedianTurn / kDegrees);
}

std::vector<size_t> VerifiedPairs(const std::vector<PosePair>& pairs, const Reference& ref, int required,
                                  bool orientations, SimilarityFit& fit, bool pin) {
  const size_t m = pairs.size();
  std::vector<size_t> best;
  if (m < 2) return best;
  const double diagonal = ref.Diagonal();
  const size_t step = (m + kMostSeeds - 1) / kMostSeeds;
  std::vector<size_t> group;
  for (size_t i = 0; i < m; i += step) {
    group.clear();
    for (size_t j = 0; j < m; ++j) {
      if (Agree(pairs[i], pairs[j], diagonal)) group.push_back(j);
    }
    // A pair whose pose is not a number agrees with nothing, itself included.
    if (group.empty()) continue;
    SimilarityFit s;
    if (!FitSimilarity(pairs, group, s)) s = OwnPose(pairs[i], ref);
    std::vector<size_t> fitting = Fitting(pairs, s, ref);
    for (int r = 0; r < kRefits; ++r) {
      SimilarityFit refit;
      if (!FitSimilarity(pairs, fitting, refit)) break;
      std::vector<size_t> again = Fitting(pairs, refit, ref);
      s = refit;
      if (again == fitting) break;
      fitting = std::move(again);
    }
    if (fitting.size() <= best.size()) continue;
    SimilarityFit refit;
    if (!FitSimilarity(pairs, fitting, refit)) continue;
    if (!pin) {
      fitting = Agreeing(pairs, std::move(fitting), refit, orientations);
      if (fitting.size() <= std::max(static_cast<size_t>(std::max(required, 0)), best.size())) continue;
    } else if (!PinsDown(pairs, fitting, refit, ref, required, orientations)) {
      continue;
    }
    best = fitting;
    fit = refit;
  }
  if (pin) Trim(pairs, ref, required, orientations, best, fit);
  return best;
}

size_t Support(const std::vector<PosePair>& pairs, const std::vector<size_t>& record, const SimilarityFit& s,
               const Reference& ref, bool orientations) {
  std::vector<size_t> seen;
  for (size_t j : Agreeing(pairs, Fitting(pairs, s, ref), s, orientations)) seen.push_back(record[j]);
  std::sort(seen.begin(), seen.end());
  return static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

bool DistinctPoses(const SimilarityFit& a, const SimilarityFit& b, const Reference& ref) {
  double ax = 0, ay = 0, bx = 0, by = 0;
  a.Apply(ref.cx, ref.cy, &ax, &ay);
  b.Apply(ref.cx, ref.cy, &bx, &by);
  const double small = std::min(a.Scale(), b.Scale()), large = std::max(a.Scale(), b.Scale());
  return !(large <= small * kScaleAgreement) || !(TurnApart(a.TurnDegrees(), b.TurnDegrees()) <= kTurnAgreement) ||
         !(std::hypot(ax - bx, ay - by) <= std::max(kAgreement * ref.Diagonal() * small, kLeastAgreement));
}

bool WhollyIn(const SimilarityFit& s, const Reference& ref, double frameWidth, double frameHeight) {
  const double hw = ref.width / 2, hh = ref.height / 2;
  for (const double cx : {-hw, hw}) {
    for (const double cy : {-hh, hh}) {
      double x = 0, y = 0;
      s.Apply(ref.cx + cx, ref.cy + cy, &x, &y);
      if (frameWidth > 0 && !(x >= 0 && x <= frameWidth)) return false;
      if (frameHeight > 0 && !(y >= 0 && y <= frameHeight)) return false;
    }
  }
  return true;
}

bool TwoCopies(const SimilarityFit& a, const SimilarityFit& b, const Reference& ref, double frameWidth,
               double frameHeight) {
  if (!WhollyIn(a, ref, frameWidth, frameHeight) || !WhollyIn(b, ref, frameWidth, frameHeight)) return false;
  // Apart by their narrower sides: copies that overlap this much would be one
  // object seen twice, a symmetric part turned onto itself.
  double ax = 0, ay = 0, bx = 0, by = 0;
  a.Apply(ref.cx, ref.cy, &ax, &ay);
  b.Apply(ref.cx, ref.cy, &bx, &by);
  const double narrower = std::min(ref.width, ref.height);
  return std::hypot(ax - bx, ay - by) >= 0.5 * narrower * (a.Scale() + b.Scale());
}

}  // namespace kestan
