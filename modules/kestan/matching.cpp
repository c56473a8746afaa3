#include "matching.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "frame/turns.h"
#include "gpu/bracket.h"
#include "keypoint_grid.h"
#include "pose.h"
#include "talvix.h"

namespace kestan {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kNoDistance = 1e10f;

// The element's 32-bit match word holds the best correlation.
void SetBestCorrelation(gpu::CResultListElem& k, float r) { k.score = std::bit_cast<int32_t>(r); }

void Stats(const gpu::KeypointRecord& r, float out[8]) {
  std::memcpy(out, reinterpret_cast<const uint8_t*>(&r) + offsetof(FeatureRecord, stats), 8 * sizeof(float));
}

void FillStatistics(gpu::CResultListElem& k) {
  FeatureRecord r = RecordOf(k);
  ComputeDescriptorStatistics(r);
  StoreRecord(k, r);
}

float Wrap(float a, float half, float full) {
  if (a > half) return a - full;
  if (a < -half) return a + full;
  return a;
}

// The descriptors are compared at unit length, so that a change of contrast
// does not count, and the distance is scaled so that the catalogue's default
// limit of 1.5 lies where true pairs end in photograph-like scenes (about 0.25
// apart at unit length, 1.4 summed over the values; unrelated descriptors
// lie near 0.9 and 5 respectively). Stored descriptors stay as read back.
constexpr float kDifferenceScale = 1.0f;
constexpr float kEuclideanScale = 6.0f;

// A descriptor at unit length; all zeros for one without length.
using UnitDescriptor = std::array<float, 64>;

UnitDescriptor UnitOf(const float* v) {
  double sq = 0.0;
  for (int i = 0; i < 64; ++i) sq += double(v[i]) * v[i];
  const double inverse = sq > 0.0 ? 1.0 / std::sqrt(sq) : 0.0;
  UnitDescriptor u;
  for (int i = 0; i < 64; ++i) u[i] = static_cast<float>(v[i] * inverse);
  return u;
}

float UnitDifference(const UnitDescriptor& a, const UnitDescriptor& b) {
  float d = 0.0f;
  for (int i = 0; i < 64; ++i) d += std::fabs(a[i] - b[i]);
  return d * kDifferenceScale;
}

float UnitEuclidean(const UnitDescriptor& a, const UnitDescriptor& b) {
  float d = 0.0f;
  for (int i = 0; i < 64; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(d) * kEuclideanScale;
}

// The saved records' descriptors at unit length, in list order.
std::vector<UnitDescriptor> SavedUnits(const DescriptorStore& store) {
  std::vector<UnitDescriptor> units;
  units.reserve(static_cast<size_t>(store.saved.count));
  for (const gpu::CListElem* e = store.saved.head; e; e = e->next) {
    units.push_back(UnitOf(static_cast<const gpu::CResultListElem*>(e)->key.descriptor));
  }
  return units;
}

}  // namespace

float Difference(const float* a, const float* b) { return UnitDifference(UnitOf(a), UnitOf(b)); }

float EuclideanDistance(const float* a, const float* b) { return UnitEuclidean(UnitOf(a), UnitOf(b)); }

float DescriptorCorrelation(const gpu::KeypointRecord& a, const gpu::KeypointRecord& b) {
  float sa[8], sb[8];
  Stats(a, sa);
  Stats(b, sb);
  float total = 0.0f;
  for (int c = 0; c < 4; ++c) {
    const float* va = a.descriptor + 16 * c;
    const float* vb = b.descriptor + 16 * c;
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) sum += (va[i] - sa[2 * c]) * (vb[i] - sb[2 * c]);
    const float spread = std::sqrt(sa[2 * c + 1] * sb[2 * c + 1]);
    const float r = spread > 0.0f ? sum / spread : 0.0f;
    total += r * 0.5f + 0.5f;
  }
  return total * 0.25f;
}

namespace {

// A saved record and a keypoint, each with its unit-length descriptor.
struct Side {
  const gpu::KeypointRecord& record;
  const UnitDescriptor& unit;
};

bool Passes(const MatchSettings& s, Side saved, Side k, float* value) {
  switch (s.method) {
    case kDifference:
      *value = UnitDifference(saved.unit, k.unit);
      return *value <= s.maxDifference;
    case kEuclidean:
      *value = UnitEuclidean(saved.unit, k.unit);
      return *value <= s.maxDifference;
    default:
      *value = DescriptorCorrelation(saved.record, k.record);
      return *value >= s.minCorrelation;
  }
}

}  // namespace

bool MatchKeypoints(DescriptorStore& store, gpu::CList& keypoints, const MatchSettings& s) {
  store.matches.DeleteAll();
  const std::vector<UnitDescriptor> units = SavedUnits(store);
  gpu::CResultListElem* k = nullptr;
  for (bool more = keypoints.GetFirst(&k); more; more = keypoints.GetNext(&k)) {
    if (s.method == kCorrelation) FillStatistics(*k);
    const UnitDescriptor unit = UnitOf(k->key.descriptor);
    size_t j = 0;
    for (gpu::CListElem* e = store.saved.head; e; e = e->next, ++j) {
      const auto& saved = static_cast<gpu::CResultListElem*>(e)->key;
      if (saved.scale != k->key.scale) continue;
      float value = 0.0f;
      if (!Passes(s, {saved, units[j]}, {k->key, unit}, &value)) continue;
      // The orientations may differ by at most the limit, in degrees either way.
      const float d = Wrap(saved.orientation - k->key.orientation, kPi, kTwoPi);
      if (std::fabs(d) * 57.29577951308232 > s.angleDifference) continue;
      auto* m = new CMatchListElem();
      m->keypoint = k;
      store.matches.Append(m);
      break;
    }
  }
  return !store.matches.IsEmpty();
}

namespace {

Reference ReferenceOf(const DescriptorStore& store) {
  return Reference{store.header.centreX, store.header.centreY, store.header.width, store.header.height};
}

PosePair PairOf(const DescriptorStore& store, const CMatchListElem& m) {
  const gpu::KeypointRecord& s = m.saved->key;
  return {s.x,
          s.y,
          m.keypoint->key.x,
          m.keypoint->key.y,
          m.scale,
          std::remainder(m.angle - store.header.angle, 360.0),
          s.orientation,
          m.centreX,
          m.centreY,
          s.scale};
}

std::vector<PosePair> PairsOf(const DescriptorStore& store) {
  std::vector<PosePair> pairs;
  pairs.reserve(static_cast<size_t>(store.matches.count));
  for (const gpu::CListElem* e = store.matches.head; e; e = e->next) {
    pairs.push_back(PairOf(store, *static_cast<const CMatchListElem*>(e)));
  }
  return pairs;
}

std::vector<size_t> All(size_t n) {
  std::vector<size_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = i;
  return all;
}

// The rectangle of the pairs' mean pose: for a single pair, or pairs whose
// saved keypoints share one place, where no fit exists.
void MeanRectangle(const DescriptorStore& store, TRectangle& found) {
  const int m = store.matches.count;
  double cx = 0, cy = 0, scale = 0, angle = 0;
  for (const gpu::CListElem* e = store.matches.head; e; e = e->next) {
    const auto* match = static_cast<const CMatchListElem*>(e);
    cx += match->centreX;
    cy += match->centreY;
    scale += match->scale;
    angle += match->angle > 180.0f ? match->angle - 360.0 : match->angle;
  }
  found.cx = cx / m;
  found.cy = cy / m;
  found.width = store.header.width * (scale / m);
  found.height = store.header.height * (scale / m);
  found.angle = frame::FullTurn(angle / m);
}

// A ratio test in the manner of nearest-neighbour matching: the nearest saved
// descriptor is taken only when the nearest at another place is clearly
// farther, so that keypoints alike to many saved ones (along an edge, in a
// repeated texture) pair with none.
constexpr float kSecondNearest = 0.8f;

// One keypoint's nearest saved record.
struct Candidate {
  gpu::CResultListElem* keypoint;
  size_t record;
  float value;  // distance, or correlation
};

// The nearest saved record of every keypoint that passes the similarity test
// (the first of equals). Several keypoints may share a record.
std::vector<Candidate> NearestPairs(const DescriptorStore& store, gpu::CList& keypoints, const MatchSettings& s,
                                    const std::vector<gpu::CResultListElem*>& saved) {
  const std::vector<UnitDescriptor> units = SavedUnits(store);
  const bool correlation = s.method == kCorrelation;
  const size_t n = saved.size();
  std::vector<float> values(n);
  std::vector<Candidate> nearest;
  gpu::CResultListElem* k = nullptr;
  for (bool more = keypoints.GetFirst(&k); more; more = keypoints.GetNext(&k)) {
    if (correlation) FillStatistics(*k);
    const UnitDescriptor unit = UnitOf(k->key.descriptor);
    size_t best = n;
    for (size_t j = 0; j < n; ++j) {
      if (Passes(s, {saved[j]->key, units[j]}, {k->key, unit}, &values[j]) &&
          (best == n || (correlation ? values[j] > values[best] : values[j] < values[best]))) {
        best = j;
      }
    }
    if (best == n) continue;
    if (!correlation) {
      const gpu::KeypointRecord& b = saved[best]->key;
      const double samePlace = 0.5 * b.scale;
      float second = kNoDistance;
      for (size_t j = 0; j < n; ++j) {
        const gpu::KeypointRecord& r = saved[j]->key;
        if (j != best && values[j] < second && std::hypot(r.x - b.x, r.y - b.y) > samePlace) second = values[j];
      }
      if (!(values[best] <= kSecondNearest * second)) continue;
    }
    nearest.push_back({k, best, values[best]});
  }
  return nearest;
}

// Each record keeps the keypoint nearest to it, the first of equals.
std::vector<Candidate> OneToOne(const std::vector<Candidate>& nearest, size_t records, bool correlation) {
  std::vector<size_t> owner(records, nearest.size());
  for (size_t i = 0; i < nearest.size(); ++i) {
    size_t& o = owner[nearest[i].record];
    if (o == nearest.size() ||
        (correlation ? nearest[i].value > nearest[o].value : nearest[i].value < nearest[o].value)) {
      o = i;
    }
  }
  std::vector<Candidate> pairs;
  for (size_t i = 0; i < nearest.size(); ++i) {
    if (owner[nearest[i].record] == i) pairs.push_back(nearest[i]);
  }
  return pairs;
}

// The pose of one pair: its size ratio, its turn and the reference centre it
// predicts from the saved offset, turned and scaled as the keypoint.
CMatchListElem* PairMatch(const DescriptorStore& store, gpu::CResultListElem* k, const gpu::CResultListElem* record) {
  const FeatureRecord saved = RecordOf(*record);
  auto* m = new CMatchListElem();
  m->scale = k->key.scale / saved.size;
  m->rotation = Wrap(k->key.orientation - saved.orientation, kPi, kTwoPi);
  const float angle = static_cast<float>(m->rotation * 57.29577951308232 + store.header.angle);
  m->angle = static_cast<float>(frame::FullTurn(angle));
  FloatVec2 offset = InitFloatVec2(-saved.offsetX * m->scale, -saved.offsetY * m->scale);
  if (m->rotation != 0.0f) {
    FloatMatrix3x3 r;
    FloatMatrix3x3Identity(&r);
    FloatMatrix3x3Rotate(&r, m->rotation);
    offset = FloatVec2Transform3x3(&r, offset);
  }
  const FloatVec2 centre = FloatVec2Add(InitFloatVec2(k->key.x, k->key.y), offset);
  m->centreX = centre.x;
  m->centreY = centre.y;
  m->keypoint = k;
  m->saved = record;
  return m;
}

// Keeps only the matches at the chosen positions of the list; the others'
// keypoints are no longer marked used.
void KeepMatches(DescriptorStore& store, const std::vector<size_t>& kept) {
  CMatchListElem* match = nullptr;
  size_t i = 0, next = 0;
  bool more = store.matches.GetFirst(&match);
  while (more) {
    if (next < kept.size() && kept[next] == i++) {
      ++next;
      more = store.matches.GetNext(&match);
    } else {
      match->keypoint->flag = 0;
      store.matches.RemoveCurrent();
      delete match;
      more = store.matches.GetCurrent(&match);
    }
  }
}

}  // namespace

namespace {

// A descriptor samples up to 9.5 sample steps (1.2 / 9 of the keypoint's
// size each) from its point along the patch's axes.
constexpr double kDescriptorReach = 9.5 * 1.2 / 9.0;

// The detector keeps at each pixel the strongest of its box filters that fit
// in the picture, the largest 99 px wide (reaching 50 px), and then the
// pixels stronger than their eight neighbours. Nearer a saved picture's edge
// a filter that the edge cut off may win in a copy set in a larger picture,
// and move or drop the keypoint there; from 51 px inside (52 px before the
// far edges) every filter about the keypoint and its neighbours fits, and a
// copy shows the same keypoint whatever surrounds it.
constexpr double kSureMargin = 51;

// Whether the saved reference is the whole picture that was saved: a
// picture's edge, unlike a region's, has nothing beyond it, so a keypoint
// whose descriptor reaches past it describes the edge and is found again
// nowhere else.
bool WholePicture(const DescriptorStore& store) {
  const DescriptorHeader& h = store.header;
  if (h.angle != 0 || h.width != std::floor(h.width) || h.height != std::floor(h.height) || h.centreX != h.width / 2 ||
      h.centreY != h.height / 2) {
    return false;
  }
  for (const gpu::CListElem* e = store.saved.head; e; e = e->next) {
    const gpu::KeypointRecord& k = static_cast<const gpu::CResultListElem*>(e)->key;
    if (!(k.x >= 0 && k.y >= 0 && k.x < h.width && k.y < h.height)) return false;
  }
  return true;
}

// The saved keypoints that an exact copy shows again, as pairs in place:
// of a saved whole picture those whose descriptor lies inside it, and with
// `sure` only those whose place and size no surroundings of a copy can
// change; of a region all.
std::vector<PosePair> KeptInPlace(const DescriptorStore& store, bool sure) {
  const bool whole = WholePicture(store);
  const double w = store.header.width, h = store.header.height;
  std::vector<PosePair> pairs;
  pairs.reserve(static_cast<size_t>(store.saved.count));
  for (const gpu::CListElem* e = store.saved.head; e; e = e->next) {
    const gpu::KeypointRecord& k = static_cast<const gpu::CResultListElem*>(e)->key;
    const double reach = kDescriptorReach * k.scale;
    if (whole && !(k.x >= reach && k.y >= reach && k.x + reach < w && k.y + reach < h)) continue;
    if (whole && sure && !(k.x >= kSureMargin && k.y >= kSureMargin && k.x + kSureMargin < w && k.y + kSureMargin < h))
      continue;
    pairs.push_back({k.x, k.y, k.x, k.y, 1.0, 0.0, k.orientation, store.header.centreX, store.header.centreY, k.scale});
  }
  return pairs;
}

bool PinnedInPlace(const DescriptorStore& store, int required, bool sure) {
  const std::vector<PosePair> pairs = KeptInPlace(store, sure);
  const SimilarityFit identity;
  return PinsDown(pairs, All(pairs.size()), identity, ReferenceOf(store), required, store.header.orientationMode != 0);
}

}  // namespace

bool SavedPinPoseDown(const DescriptorStore& store, int required) { return PinnedInPlace(store, required, false); }

bool SavedTellAbsence(const DescriptorStore& store, int required) { return PinnedInPlace(store, required, true); }

int SurelyKept(const DescriptorStore& store) { return static_cast<int>(KeptInPlace(store, true).size()); }

namespace {

// A rival pose supported by this fraction of the found pose's saved
// keypoints or more may be the found one's twin: a symmetric part (an arc of
// a ring, a disc) fits both, and which one the pairing chose is chance.
constexpr double kRival = 0.5;
// The found pose stands against such a rival on this many of its keypoints
// that the move from it to the rival carries onto no alike keypoint: what
// the symmetric part cannot explain.
constexpr size_t kOwnEvidence = 3;
// Alike keypoints: descriptors that pass the similarity test, sizes within
// this factor of the move's scale, orientations within this many degrees of
// its turn, and places within this fraction of the object's diagonal of
// where the move carries the keypoint (a rival fitted to an arc alone is
// loosely placed away from the arc).
constexpr double kAlikeScale = 1.5;
constexpr double kAlikeTurn = 15.0;
constexpr double kAlikePlace = 0.1;
// Of a saved whole picture, the keypoints this far inside its edges: the
// box filters up to 51 px wide fit about them, the sizes that photographs'
// keypoints mostly take.
constexpr double kEdgeClear = 26;
// When the pairs left by the found pose fit no rival, the poses of single
// left pairs stand in: those of the object's size (within this factor)
// turned this many degrees or more from the found pose, at most
// kMostRivals of them.
constexpr size_t kMostRivals = 64;
constexpr double kTwinScale = 1.25;
constexpr double kTwinTurn = 30.0;

std::vector<PosePair> PosePairsOf(const DescriptorStore& store, const std::vector<Candidate>& candidates,
                                  const std::vector<gpu::CResultListElem*>& saved) {
  std::vector<PosePair> pairs;
  pairs.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    const std::unique_ptr<CMatchListElem> m(PairMatch(store, c.keypoint, saved[c.record]));
    pairs.push_back(PairOf(store, *m));
  }
  return pairs;
}

// Whether the frame shows a keypoint alike to `k` (its descriptor `unit`)
// near (x, y), at `scale` times its size and turned by `turn` radians.
bool AlikeNear(const KeypointGrid& keypoints, const MatchSettings& s, const gpu::KeypointRecord& k,
               const UnitDescriptor& unit, double x, double y, double scale, double turn, double tol,
               bool orientations) {
  const double want = k.scale * scale;
  return keypoints.Any(x, y, tol, [&](const gpu::KeypointRecord& q) {
    if (!(std::max<double>(q.scale, want) <= kAlikeScale * std::min<double>(q.scale, want))) return false;
    const double d = std::remainder(q.orientation - k.orientation - turn, 2.0 * kPi);
    if (orientations && !(std::fabs(d) * 180.0 / kPi <= kAlikeTurn)) return false;
    float value = 0;
    return Passes(s, {k, unit}, {q, UnitOf(q.descriptor)}, &value);
  });
}

double AlikeTolerance(const SimilarityFit& pose, const Reference& ref) {
  return std::max(3.0, kAlikePlace * pose.Scale() * ref.Diagonal());
}

// The found pose's keypoints that the move from pose `from` to pose `to`
// carries onto no alike keypoint of the frame.
size_t Unexplained(const DescriptorStore& store, const KeypointGrid& keypoints, const MatchSettings& s,
                   const SimilarityFit& from, const SimilarityFit& to, const Reference& ref, bool orientations) {
  const SimilarityFit back = from.Inverse();
  const double scale = to.Scale() / from.Scale();
  const double turn = (to.TurnDegrees() - from.TurnDegrees()) * kPi / 180.0;
  const double tol = AlikeTolerance(to, ref);
  size_t count = 0;
  for (const gpu::CListElem* e = store.matches.head; e; e = e->next) {
    const gpu::KeypointRecord& k = static_cast<const CMatchListElem*>(e)->keypoint->key;
    double sx = 0, sy = 0, x = 0, y = 0;
    back.Apply(k.x, k.y, &sx, &sy);
    to.Apply(sx, sy, &x, &y);
    if (!AlikeNear(keypoints, s, k, UnitOf(k.descriptor), x, y, scale, turn, tol, orientations)) ++count;
  }
  return count;
}

// Which saved keypoints the pose carries onto an alike keypoint of the
// frame, whichever keypoint each was paired with.
std::vector<bool> ShownAt(const std::vector<gpu::CResultListElem*>& saved, const std::vector<UnitDescriptor>& units,
                          const KeypointGrid& keypoints, const MatchSettings& s, const SimilarityFit& pose,
                          const Reference& ref, bool orientations) {
  const double tol = AlikeTolerance(pose, ref), turn = pose.TurnDegrees() * kPi / 180.0;
  std::vector<bool> shown(saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    const gpu::KeypointRecord& r = saved[i]->key;
    double x = 0, y = 0;
    pose.Apply(r.x, r.y, &x, &y);
    shown[i] = AlikeNear(keypoints, s, r, units[i], x, y, pose.Scale(), turn, tol, orientations);
  }
  return shown;
}

// Whether the saved reference is a whole picture with no place kSureMargin
// inside its edges: every keypoint of it may owe its place or size to the
// edge.
bool WithinEdgeReach(const DescriptorStore& store) {
  const double w = store.header.width, h = store.header.height;
  return WholePicture(store) && !(w > 2 * kSureMargin && h > 2 * kSureMargin);
}

// Whether, of a saved whole picture, one of the rival poses shows nearly as
// many of the saved keypoints again as the found one, and the found one
// shows too few against it of its own that lie clear of the picture's edge. Near the edge a
// keypoint was picked among the box filters that the edge left: a copy in
// a larger picture, where larger filters compete, may lose it, while a like
// edge elsewhere (a symmetric part turned against the frame's edge) shows
// it again; so it tells the two poses apart by chance.
//
// The rivals are the pose that the pairs left by the found one fit
// (`fitted`), or, when they fit none, poses that single left pairs give: the
// arc's own place may pair with saved keypoints of other parts of the arc,
// all alike, each giving a turn of the arc about the ring's centre. A fitted
// rival is weighed neither by the count nor by the found pose's own
// keypoints: its agreeing pairs show the object there, and what the found
// pose shows more of is keypoints that the edge decided (a ring's far side
// near the frame's edge shows more of them than the arc's own place, where
// larger filters win; 26 px inside, filters up to 99 px wide still compete).
bool EdgeRivalled(const DescriptorStore& store, const KeypointGrid& keypoints,
                  const std::vector<gpu::CResultListElem*>& saved, const MatchSettings& s, const SimilarityFit& fit,
                  const std::vector<SimilarityFit>& rivals, bool fitted, const Reference& ref, bool orientations) {
  const std::vector<UnitDescriptor> units = SavedUnits(store);
  const std::vector<bool> found = ShownAt(saved, units, keypoints, s, fit, ref, orientations);
  const double foundCount = static_cast<double>(std::count(found.begin(), found.end(), true));
  const double w = store.header.width, h = store.header.height;
  std::vector<SimilarityFit> tried;
  for (const SimilarityFit& other : rivals) {
    if (!DistinctPoses(fit, other, ref) || TwoCopies(fit, other, ref, s.frameWidth, s.frameHeight)) continue;
    if (std::any_of(tried.begin(), tried.end(), [&](const SimilarityFit& t) { return !DistinctPoses(t, other, ref); }))
      continue;
    tried.push_back(other);
    const std::vector<bool> rival = ShownAt(saved, units, keypoints, s, other, ref, orientations);
    size_t rivalCount = 0, own = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
      rivalCount += rival[i];
      const gpu::KeypointRecord& r = saved[i]->key;
      const bool clear = r.x >= kEdgeClear && r.y >= kEdgeClear && r.x + kEdgeClear < w && r.y + kEdgeClear < h;
      if (found[i] && !rival[i] && clear) ++own;
    }
    if (rivalCount >= static_cast<size_t>(kLeastPairsFound) &&
        (fitted || (static_cast<double>(rivalCount) >= kRival * foundCount && own < kOwnEvidence))) {
      return true;
    }
  }
  return false;
}

// The poses that single pairs give that turn the object about as large as
// the found pose `fit` by a clear turn, as a symmetric part's twin does; at
// even steps through them, at most kMostRivals.
std::vector<SimilarityFit> TurnedTwins(const std::vector<PosePair>& pairs, const SimilarityFit& fit,
                                       const Reference& ref) {
  std::vector<SimilarityFit> poses;
  for (const PosePair& p : pairs) {
    const SimilarityFit pose = OwnPose(p, ref);
    const double ratio = pose.Scale() / fit.Scale();
    const double apart = std::fabs(std::remainder(pose.TurnDegrees() - fit.TurnDegrees(), 360.0));
    if (ratio <= kTwinScale && ratio >= 1 / kTwinScale && apart >= kTwinTurn) poses.push_back(pose);
  }
  const size_t step = (poses.size() + kMostRivals - 1) / kMostRivals;
  std::vector<SimilarityFit> chosen;
  for (size_t i = 0; i < poses.size(); i += step) chosen.push_back(poses[i]);
  return chosen;
}

// Whether another pose, from the keypoints that the found one (`fit`, its
// keypoints marked) leaves, fits nearly as many saved keypoints, and the
// found one has too little of its own to stand against it; two whole copies
// in the frame excepted. Of a small saved whole picture the poses are also
// weighed by the saved keypoints that each shows again (EdgeRivalled).
bool Rivalled(const DescriptorStore& store, gpu::CList& keypoints, const std::vector<Candidate>& nearest,
              const std::vector<gpu::CResultListElem*>& saved, const MatchSettings& s, const SimilarityFit& fit) {
  const bool correlation = s.method == kCorrelation;
  const Reference ref = ReferenceOf(store);
  const bool orientations = store.header.orientationMode != 0;
  std::vector<Candidate> rest;
  for (const Candidate& c : nearest) {
    if (!c.keypoint->flag) rest.push_back(c);
  }
  SimilarityFit other;
  const std::vector<PosePair> restPairs = PosePairsOf(store, OneToOne(rest, saved.size(), correlation), saved);
  const bool fitted = !VerifiedPairs(restPairs, ref, kLeastPairsFound - 1, orientations, other, false).empty();
  if (fitted && !DistinctPoses(fit, other, ref)) return false;
  if (WithinEdgeReach(store)) {
    const std::vector<SimilarityFit> rivals =
        fitted ? std::vector<SimilarityFit>{other} : TurnedTwins(restPairs, fit, ref);
    double tol = AlikeTolerance(fit, ref);
    for (const SimilarityFit& r : rivals) tol = std::max(tol, AlikeTolerance(r, ref));
    const KeypointGrid grid(keypoints, tol);
    if (EdgeRivalled(store, grid, saved, s, fit, rivals, fitted, ref, orientations)) return true;
  }
  if (!fitted) return false;
  const std::vector<PosePair> all = PosePairsOf(store, nearest, saved);
  std::vector<size_t> record(nearest.size());
  for (size_t i = 0; i < nearest.size(); ++i) record[i] = nearest[i].record;
  const double found = static_cast<double>(Support(all, record, fit, ref, orientations));
  const double rival = static_cast<double>(Support(all, record, other, ref, orientations));
  if (!(rival >= kRival * found)) return false;
  // The found pose needs keypoints of its own that the rival cannot explain,
  // and must show the whole object: a part out of the frame may be the one
  // that would tell the two apart.
  if (WhollyIn(fit, ref, s.frameWidth, s.frameHeight)) {
    const KeypointGrid grid(keypoints, std::max(AlikeTolerance(fit, ref), AlikeTolerance(other, ref)));
    if (Unexplained(store, grid, s, fit, other, ref, orientations) >= kOwnEvidence) return false;
  }
  return !TwoCopies(fit, other, ref, s.frameWidth, s.frameHeight);
}

}  // namespace

bool EstimateRectangle(int errLen, char16_t* errBuf, DescriptorStore& store, TRectangle& found) {
  if (store.matches.count == 0) {
    found = TRectangle{};
    gpu::CopyError(u"No matching points was found", errLen, errBuf);
    return false;
  }
  bool places = true;
  for (const gpu::CListElem* e = store.matches.head; e; e = e->next) {
    places = places && static_cast<const CMatchListElem*>(e)->saved;
  }
  const std::vector<PosePair> pairs = places ? PairsOf(store) : std::vector<PosePair>{};
  SimilarityFit fit;
  if (!places || !FitSimilarity(pairs, All(pairs.size()), fit)) {
    MeanRectangle(store, found);
    return true;
  }
  fit.Apply(store.header.centreX, store.header.centreY, &found.cx, &found.cy);
  found.width = store.header.width * fit.Scale();
  found.height = store.header.height * fit.Scale();
  found.angle = frame::FullTurn(store.header.angle + fit.TurnDegrees());
  return true;
}

bool MatchObject(int errLen, char16_t* errBuf, DescriptorStore& store, gpu::CList& keypoints, const MatchSettings& s,
                 TRectangle& found, bool multiple, bool last, gpu::CList* handedOver) {
  std::vector<gpu::CResultListElem*> saved;
  saved.reserve(static_cast<size_t>(store.saved.count));
  for (gpu::CListElem* e = store.saved.head; e; e = e->next) saved.push_back(static_cast<gpu::CResultListElem*>(e));

  store.matches.DeleteAll();
  const std::vector<Candidate> nearest = NearestPairs(store, keypoints, s, saved);
  for (const Candidate& c : OneToOne(nearest, saved.size(), s.method == kCorrelation)) {
    if (s.method == kCorrelation) {
      SetBestCorrelation(*c.keypoint, c.value);
    } else {
      c.keypoint->distance = c.value;
    }
    c.keypoint->best = saved[c.record];
    c.keypoint->flag = 1;
    store.matches.Append(PairMatch(store, c.keypoint, saved[c.record]));
  }

  // Only the pairs that fit one verified pose stay.
  const Reference ref = ReferenceOf(store);
  SimilarityFit fit;
  const bool orientations = store.header.orientationMode != 0;
  KeepMatches(store, VerifiedPairs(PairsOf(store), ref, s.matchesRequired, orientations, fit));
  if (!store.matches.IsEmpty() && Rivalled(store, keypoints, nearest, saved, s, fit)) KeepMatches(store, {});
  bool ok = EstimateRectangle(errLen, errBuf, store, found);

  const int passes = s.filtrationPasses >= 1.0f ? static_cast<int>(s.filtrationPasses) : 0;
  for (int p = 0; ok && p < passes; ++p) {
    const double limit = std::sqrt(found.width * found.width + found.height * found.height) * s.distanceCoefficient;
    bool removed = false;
    CMatchListElem* m = nullptr;
    bool more = store.matches.GetFirst(&m);
    while (more) {
      const double dx = m->keypoint->key.x - found.cx, dy = m->keypoint->key.y - found.cy;
      double turn = m->angle - found.angle;
      if (turn > 180.0) turn -= 360.0;
      if (turn < -180.0) turn += 360.0;
      const bool far = std::sqrt(dx * dx + dy * dy) > limit;
      if (far || std::fabs(turn) > s.angleDifference) {
        if (far) m->keypoint->flag = 0;
        store.matches.RemoveCurrent();
        delete m;
        removed = true;
        more = store.matches.GetCurrent(&m);
      } else {
        more = store.matches.GetNext(&m);
      }
    }
    if (!removed) break;
    ok = EstimateRectangle(errLen, errBuf, store, found);
  }
  // What the filtration left must still pin the pose down.
  if (ok && passes > 0) {
    const std::vector<PosePair> pairs = PairsOf(store);
    ok = FitSimilarity(pairs, All(pairs.size()), fit) &&
         PinsDown(pairs, All(pairs.size()), fit, ref, s.matchesRequired, orientations);
  }

  if (multiple && !last) WithholdMatched(keypoints, ok, handedOver);
  return ok;
}

void WithholdMatched(gpu::CList& keypoints, bool found, gpu::CList* handedOver) {
  // A found copy's keypoints are not offered to the following objects;
  // those of an object not found stay offered.
  gpu::CResultListElem* k = nullptr;
  bool more = keypoints.GetFirst(&k);
  while (more) {
    if (found && k->flag) {
      keypoints.RemoveCurrent();
      if (handedOver) handedOver->Append(k);
      more = keypoints.GetCurrent(&k);
    } else {
      k->flag = 0;
      k->distance = kNoDistance;
      SetBestCorrelation(*k, 0.0f);
      more = keypoints.GetNext(&k);
    }
  }
}

}  // namespace kestan
