// The pose of a found object: a similarity (shift, turn, scale) fitted by
// least squares to the places of agreeing pairs, and the test that the pairs
// which fit it pin the object down.
#pragma once

#include <cstddef>
#include <vector>

namespace kestan {

// One pair of a saved keypoint and a scene keypoint.
struct PosePair {
  double savedX, savedY;    // the saved keypoint, in the saved picture
  double x, y;              // the scene keypoint
  double scale;             // the pair's own size ratio
  double turn;              // the pair's own turn, degrees
  double savedOrientation;  // radians
  double centreX, centreY;  // the reference centre that the pair alone predicts
  double savedSize;         // the saved keypoint's size
};

// scene = [a -b; b a] saved + (tx, ty).
struct SimilarityFit {
  double a = 1, b = 0, tx = 0, ty = 0;
  double Scale() const;
  double TurnDegrees() const;
  void Apply(double x, double y, double* outX, double* outY) const;
  SimilarityFit Inverse() const;
};

// The saved reference rectangle.
struct Reference {
  double cx, cy, width, height;
  double Diagonal() const;
};

// The pose that one pair predicts on its own, from its size ratio, turn and
// predicted centre.
SimilarityFit OwnPose(const PosePair& p, const Reference& ref);

// Least squares over the chosen pairs; false with fewer than two distinct
// saved places.
bool FitSimilarity(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, SimilarityFit& out);

// Whether the chosen pairs (from distinct saved keypoints) pin the pose
// `fit` down: more than `required` of them, spread across the object in
// both directions, their saved keypoints not all turned along one axis
// (when the keypoints have `orientations`), and far enough apart for their
// sizes to fix the turn; two pairs only when each one's own turn and scale
// agree with the fit.
bool PinsDown(const std::vector<PosePair>& pairs, const std::vector<size_t>& chosen, const SimilarityFit& fit,
              const Reference& ref, int required, bool orientations);

// The largest set of pairs that fit one similarity within a few pixels and
// pin it down, less the pairs that show a turn or size of their own or that
// the fit of the others misses (while the rest still pin it down); empty
// when none does. `fit` receives its pose. Without `pin`,
// the largest set of more than `required` pairs that fit one similarity,
// each pair's own size ratio and turn agreeing with it.
std::vector<size_t> VerifiedPairs(const std::vector<PosePair>& pairs, const Reference& ref, int required,
                                  bool orientations, SimilarityFit& fit, bool pin = true);

// The number of distinct saved keypoints (record[i] names pair i's) with a
// pair that fits the pose `s` and whose own size ratio and turn (with
// `orientations`) agree with it.
size_t Support(const std::vector<PosePair>& pairs, const std::vector<size_t>& record, const SimilarityFit& s,
               const Reference& ref, bool orientations);

// Whether two poses place the object apart: centres a quarter of its
// diagonal apart, or turns or scales beyond what one pose's pairs agree on.
bool DistinctPoses(const SimilarityFit& a, const SimilarityFit& b, const Reference& ref);

// Whether the pose places the object wholly inside a frame of `frameWidth` x
// `frameHeight` (0: unknown, no bound).
bool WhollyIn(const SimilarityFit& s, const Reference& ref, double frameWidth, double frameHeight);

// Whether the poses `a` and `b` of the object could be two copies in one
// frame of `frameWidth` x `frameHeight` (0: unknown, no bound): each lies
// wholly inside it and they do not cover one another.
bool TwoCopies(const SimilarityFit& a, const SimilarityFit& b, const Reference& ref, double frameWidth,
               double frameHeight);

}  // namespace kestan
