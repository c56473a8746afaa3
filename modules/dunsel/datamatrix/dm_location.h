// The stages of Data Matrix location, each on explicit buffers so that the
// two scan directions can run in parallel sections.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "dm_profile.h"
#include "dm_symbol.h"
#include "method.h"
#include "reader2d.h"
#include "talvix.h"

namespace dunsel {

// The first edge met on a line walked towards a side: its sample index, -1
// for a line not walked or without one, and where it lies.
struct SideHit {
  int e = -1;
  double x = 0, y = 0;
};

// Side lines walked in one search of a frame at one polarity, by the
// candidate region and the walk: the passes meet the same Ls again.
struct SideLineMemo {
  struct Line {
    bool fitted;
    double ends[4];
    std::vector<SideHit> hits;  // of a walk not fitted, for another choice of its line
  };
  std::map<std::array<double, 9>, Line> lines;
};

// The outermost line that many of a side walk's first edges (`hits`, one
// per line of `count`) agree on, as its two end points; false where too few
// agree.
bool OutermostAgreedLine(const std::vector<SideHit>& hits, int count, double line[4]);

struct LocateContext {
  const Frame* frame;
  const TRectangularRegion* region;  // the examination region, never null
  int width, depth;                  // of the frame
  bool negative;
  float legRatio;
  bool midGrey = true;            // a clock track edge crosses the track line's middle grey
  SideLineMemo* sides = nullptr;  // kept for the search's later passes
};

constexpr int kHorizontal = 0, kVertical = 1;

// The grey samples a scan of the line gives (mode 1, no region) when its
// snapped ends share a row or a column: ends snapped to the nearest pixel,
// halves downwards, both ends included, pixels outside the frame skipped.
// False for any other line, which the host then scans. The read ends where
// a scan stopping at `stop` ends.
bool ScanRowOrColumn(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop = ScanStop::Never);

// The same samples for a line that is neither: the host's walk (ends
// snapped, the major coordinate one a step, the minor one rounded half away
// from zero) read from the frame's rows. False for ends 2^28 or more out
// and frames of other depths than 8, 24 and 32 bits.
bool ScanTurnedLine(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop = ScanStop::Never);

// The samples of any line, by the first of the two that can, else the host.
void ScanGreyLine(const Frame* frame, const TLine& line, SampleSlot& slot, ScanStop stop = ScanStop::Never);

// Scans one family of lines (angle 0 or -90 to the region) into its matrices.
void ScanEdgeMatrix(ScanFamily& f, SampleSlot& slot, const LocateContext& lc, int direction);

// The pixels a scan line walked along a family's direction meets one step
// before a point and one and two steps after it.
struct StepOffsets {
  int x[3], y[3];  // -1, +1, +2 steps, rounded
  StepOffsets(double stepX, double stepY);
};

// Bits of a family's nibble in an EdgeMissPlane, set where the rising (or
// falling) step above 20 grey levels is missed between the pixel and the next
// (exact) or between the pixel before and the one after the next (near).
enum EdgeMissBits : uint8_t { kExactRising = 1, kExactFalling = 2, kNearRising = 4, kNearFalling = 8 };

// Fills the plane over the bounds of both families' marks (pixels outside
// the frame read 0).
void BuildEdgeMisses(const Frame* frame, const std::array<ScanFamily, 2>& families, std::vector<uint8_t>& grey,
                     EdgeMissPlane& plane);

// The segments of three marks, one on each of lines q - k, q and q + k for
// q = k, 2 k, ..., of one polarity within 8 k columns of the middle one and
// straight within 45 degrees, whose edge runs on between the lines (see
// dm_path_scores.h): listed by q, then by the middle mark's column, the last's
// and the first's, with the first segment of each q in tripleStart; false
// when there is none.
bool FindLegTriples(ScanFamily& f, int direction, int k, const EdgeMissPlane& misses);

// FindLegTriples's segments chained into longer ones; false when the lines
// gave no segment at all.
bool BuildLegSegments(ScanFamily& f, int direction, int k, const EdgeMissPlane& misses);

// Joins segments that continue one another across a gap of up to `gap`.
void JoinLegSegments(ScanFamily& f, int direction, int gap);

// Where the line through p0, p1 meets the line through p2, p3; false (and
// -1, -1) when the first two points are under a pixel apart, the last two
// coincide or the lines are parallel.
bool LineIntersection(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, float* x,
                      float* y);

// What one pass may do on a region of `area` pixels in the frame: the
// segments of each family it pairs, and the pairs whose extent it scans.
struct PassBudget {
  int segments;
  int64_t extents;
};
PassBudget BudgetOfRegion(int64_t area);

// Erases all but the `most` longest alive segments (of equal lengths the
// earlier in the list stay).
void KeepLongestSegments(ScanFamily& f, int most);

// Finder L candidates from every pair of a horizontal-scan and a
// vertical-scan segment, in their legs' list order; the pairing ends when
// `extentBudget` pairs have had their extent scanned, the horizontal segments
// taking turns at the scanning.
// Where `offSquare` is given, the pairs placed only with the room an L off
// square needs are set aside there, unscanned; a later call given them as
// `setApart` scans those alone, within what is left of the bound.
struct LegPair {
  uint32_t horizontal, vertical;
};
PairWork PairFinderLegs(const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                        const LocateContext& lc, int64_t extentBudget, std::vector<SymbolCandidate>& out,
                        std::vector<LegPair>* offSquare = nullptr, const std::vector<LegPair>* setApart = nullptr);

// Sides, corners, squareness and clock tracks of a candidate; clears valid
// when one of them fails or the module counts name no symbol size. Fitted:
// each side and leg is the line fitted to all the edge points on it
// (FitOuterEdge) instead of one through two of them, the legs measured as
// the sides are, by lines reaching a few pixels out of the region.
void RefineCandidate(SymbolCandidate& c, const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                     const LocateContext& lc, bool fitted = false);

// RefineCandidate in two: sides, corners and squareness (false, valid
// cleared, when one fails), then the clock tracks between the corners the
// sides gave, which alone depend on the context's edge rule.
bool RefineSides(SymbolCandidate& c, const ScanFamily& horizontal, const ScanFamily& vertical, SampleSlot& slot,
                 const LocateContext& lc, bool fitted);
void RefineTracks(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc);
// On paper a module or two wide the track lines, reaching 8 pixels past the
// corners, run into the ground, whose edges there split the first run or
// count as modules. Where a track line was found but did not count, they are
// walked again reaching 3, and where that fails too, with the legs trimmed
// back to their dark runs (a leg may run on into the ground).
bool TracksWorthRetry(const SymbolCandidate& c);
void RetryTracks(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc);

// The symbol's side among the first edge points that parallel lines, walked
// in the unit direction (walkX, walkY), met: the band two pixels deep,
// turned up to about 14 degrees against the lines, that holds most of them
// (the outer of equal ones), fitted to its points by least squares. line =
// its two ends; false under four points or when they run less than a third
// of the points' width.
bool FitOuterEdge(const std::vector<TPoint>& points, double walkX, double walkY, double line[4]);

// Module centres along a clock track moved onto the smooth curve (x and y
// each of second degree in the index, a tilted symbol's spacing changing
// along it) that fits them by least squares; fewer than 6 stay.
void SmoothClockPoints(float* xs, float* ys, int n);

// A side line fitted to edge points: pairs[k] = {x, y of the first point,
// x, y of the second}; line = {x, y of the first end, x, y of the second},
// widened to the points of the qualifying triples.
void SelectLegLine(const double pairs[4][4], double line[4]);

// Far corners where the clock tracks, walked from the legs' far ends along
// the sides (turned by up to about 11 degrees), stop alternating: where the
// two directions meet, then where the track that alternates up to there
// ends, if it differs; of the candidate's own, none. Their count, 0 where
// the tracks alternate little or do not agree on a corner.
int FarCornersFromTracks(const SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc, double corners[2][2]);

// Moves a candidate's far corner, and its sides' end there.
void MoveFarCorner(SymbolCandidate& c, const double corner[2]);

// Where a leg's dark run, walked 1 and 2 pixels inside it, ends 3 pixels or
// more short of its far end (past half of it), that corner and the far
// corner move back to the run's end; false when neither leg's does.
bool TrimLegsToDarkRuns(SymbolCandidate& c, SampleSlot& slot, const LocateContext& lc);

// How far a leg from `vertex` towards `end` stays dark, walked 1 and 2
// pixels inside it (`inward`, a unit vector): the longer walk; the leg's
// length where the walk does not start dark.
double LegDarkRun(const LocateContext& lc, SampleSlot& slot, const double vertex[2], const double end[2],
                  const double inward[2]);

// Drops the smaller of two valid candidates whose centre lies in the other.
void RemoveDuplicateCandidates(std::vector<SymbolCandidate>& candidates, const Frame* frame);

// The grey level between the dark and the light peak of the region.
int ModuleThreshold(const Frame* frame, const TRectangularRegion& region, std::array<int, 64>& histogram);

}  // namespace dunsel
