// What the coarse pass loses, and the grid and score it runs with.
//
// The coarse pass scores places on a grid at the plan's poses, so a copy of
// the pattern lies up to half the grid's spacing and half a pose step from
// the nearest place and pose it is scored at. There the copy scores what the
// pattern scores against itself moved by that much: the least of those
// correlations is what the sampling loses. A place whose fine correlation
// reaches r then scores at least cos(acos(r) + acos(least)) in the coarse
// pass (the angle between the copy and the pattern, as unit vectors, grows
// by at most the angle the move adds).
#pragma once

#include <cstddef>
#include <vector>

namespace nesbar {

// The compared values of the pattern (grey or thresholded), rows from 0; a
// negative value is none (a transparent pixel).
struct PatternImage {
  int width = 0, height = 0;
  std::vector<float> value;
  float At(int x, int y) const { return value[static_cast<std::size_t>(y) * width + x]; }
};

// The pattern's points the coarse pass compares, in pattern pixels.
struct ComparedPoint {
  float x, y;
};

// How a copy may lie from the place and pose it is scored at: up to `reach`
// pixels along each axis, turned by up to halfTurn radians and scaled by
// up to 1 +- halfScale.
struct CoarseMove {
  int reach = 0;
  float halfTurn = 0, halfScale = 0;
};

// The least correlation of the points with the pattern moved by up to
// move (about the centre (cx, cy)); points moved off the pattern count as
// unknown and are left out. 1 for no move.
double LeastSelfCorrelation(const PatternImage& image, const std::vector<ComparedPoint>& points, float cx, float cy,
                            const CoarseMove& move);

// The correlation the pattern is to keep among its moves by up to half the
// grid's spacing, for a requested fine correlation: enough that the coarse
// score stays at least half the requested one (a lower score keeps places
// everywhere, and the fine pass runs at every pixel), within bounds (past the
// upper one the grid would need every pixel). A finer grid is taken until it
// is kept or the spacing is 1.
inline constexpr double kLeastKeptByTheGrid = 0.8, kMostKeptByTheGrid = 0.97;
double KeptByTheGrid(double requested);

struct CoarseStage {
  int spacing = 1;     // of the grid, pixels
  double least = 1;    // the least correlation of a copy at the grid's places and poses
  float score = 0;     // the coarse score a place needs
};

// The grid (its spacing at most `most`) and the coarse score for a requested
// fine correlation, for a plan turning by halfTurn and scaling by halfScale
// either side of each pose.
CoarseStage PlanCoarseStage(const PatternImage& image, const std::vector<ComparedPoint>& points, int most,
                            float halfTurn, float halfScale, float requested);

// The binary grid's step for the coarse pass: the fine step, widened until
// the grid holds about kCoarseBinaryPoints points, as long as both values
// keep the 8 samples a binary pattern needs. `binary` holds 0 and 1.
inline constexpr long kCoarseBinaryPoints = 1024;
int CoarseBinaryStep(const PatternImage& binary, int step);

// The coarse score a place needs to reach `requested` in the fine pass, where
// a copy keeps `least` at the coarse places: never above requested, and a
// little above 0 when the bound says nothing (scores of 0 mark no result).
float CoarseScore(double requested, double least);

}  // namespace nesbar
