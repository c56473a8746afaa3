// What the coarse pass loses, and the grid and score it runs with.
//
// The coarse pass scores places on a grid at the plan's poses, so a copy of
// the pattern lies up to half the grid's spacing and half a pose step from
// the nearest place and pose it is scored at. There the copy scores what the
// pattern scores against itself moved by that much: the least of those
// correlations is what the sampling loses, and an exact copy scores at
// least that in the coarse pass. A copy whose fine correlation is r < 1
// differs from the pattern by what the camera did (noise, blur, light), which
// is unrelated to the move: the two losses multiply, r x least. (Taking them
// as adding up at worst, cos(acos(r) + acos(least)), let nearly every place
// of a photograph through to the fine pass at every pixel.)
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
// grid's spacing: a finer grid is taken until it is kept or the spacing is 1.
// Below it the coarse score falls under a little more than half the
// requested one, and the fine pass runs near nearly every place.
inline constexpr double kKeptByTheGrid = 0.8;

struct CoarseStage {
  int spacing = 1;   // of the grid, pixels
  double least = 1;  // the least correlation of a copy at the grid's places and poses
  float score = 0;   // the coarse score a place needs
};

// The grid (its spacing at most `most`) and the coarse score for a requested
// fine correlation, for a plan turning by halfTurn and scaling by halfScale
// either side of each pose.
CoarseStage PlanCoarseStage(const PatternImage& image, const std::vector<ComparedPoint>& points, int most,
                            float halfTurn, float halfScale, float requested);

// The radius of the box mean the grey coarse pass smooths the frame and the
// pattern with (0: none): a pattern with transparent pixels, or too small to
// keep points inside its smoothed border, is compared as it is. A pattern
// thinner than 32 pixels is smoothed by its length in a search that turns
// or scales it.
int CoarseRadius(const PatternImage& image, bool turnsOrScales);
// Points a smoothed coarse pass keeps at least, inside the pattern.
inline constexpr int kLeastCoarsePoints = 48;

// What a coarse stage costs, relative: the grid's places and the fine pass
// its score lets through.
double CoarseCost(const CoarseStage& s);

// The binary grid's step for the coarse pass: the fine step, widened until
// the grid holds about kCoarseBinaryPoints points, as long as both values
// keep the 8 samples a binary pattern needs. `binary` holds 0 and 1.
inline constexpr long kCoarseBinaryPoints = 256;
int CoarseBinaryStep(const PatternImage& binary, int step);

// The coarse score a place needs to reach `requested` in the fine pass, where
// a copy keeps `least` at the coarse places: requested x least, and a little
// above 0 at least (scores of 0 mark no result).
float CoarseScore(double requested, double least);

}  // namespace nesbar
