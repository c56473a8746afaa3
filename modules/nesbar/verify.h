// The last word on a place: its pattern compared at every pixel. The binary
// passes compare a grid every "pattern sampling step" pixels, and a grid sees
// only a few lines of the pattern: a straight edge, or a few stripes, matches
// it exactly along an edge or across a regular texture (mortar between
// bricks), scoring 1 at places where the pattern between the grid's lines
// does not match at all. The grey passes compare a few hundred points, whose
// estimate strays from the whole pattern's correlation by a few hundredths:
// a place could pass the requested correlation that the pattern does not.
// The places the passes keep are few, so each is scored again over the whole
// pattern.
#pragma once

#include "coarse.h"
#include "plan.h"

namespace nesbar {

// Grey values thresholded as the passes threshold them: white (1) from
// `threshold` up, black (0) below.
PatternImage Thresholded(const float* grey, int width, int height, float threshold);
PatternImage Thresholded(const PatternImage& grey, float threshold);

// The correlation of every pixel of the pattern with the frame, the
// pattern's pixel (width / 2, height / 2) at (x, y), turned by `angle`
// radians (counter-clockwise, rows up) and scaled, placed as the passes place
// it (each pixel on the frame pixel nearest its place, the frame's edge
// pixels repeated beyond it); below 0 counts as 0, and a pattern or window of
// one value, or a pattern with fewer than 8 pixels of its rarer value,
// scores 0.
float FullCorrelation(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle, float scale);

// The grey correlation of every pixel of the pattern with the frame (values
// 0..1, a pattern's pixel below 0 transparent and left out), placed as
// FullCorrelation places it: each side less its own mean over the compared
// pixels, as the grey passes normalise their points. Below 0 counts as 0; a
// pattern or window with less spread than half a grey level a pixel scores 0.
float GreyCorrelation(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle, float scale);

// One of the two above.
using WholeScore = float (*)(const PatternImage& pattern, const PatternImage& frame, int x, int y, float angle,
                             float scale);

// How far about a place's pose the whole pattern is tried: the passes'
// finest steps are those of the grid's search, and the grid forgives a turn
// that the whole pattern does not (a 90 x 30 word 2 degrees off kept 0.7 on
// a grid every 5 pixels, 0.64 over every pixel).
struct PoseReach {
  float halfTurn = 0;                 // radians either side
  float halfScale = 0;                // either side
  float lowScale = 1, highScale = 1;  // the searched scales
  SearchedAngles angles;              // the searched angles
};

// Rescores each place of the RGB float result `in` (score, angle, scale per
// pixel, rows from 0; score above 0 for a place) over the whole pattern by
// `score`, at its pose and the poses within reach (in sub-steps that move the
// pattern's farthest pixel by about one pixel), then at the best of them one
// pixel either way: the best pose lands at its pixel of `out` (zeroed first)
// where it reaches `requested` and beats what lies there.
void RescoreWhole(const float* in, float* out, const PatternImage& pattern, const PatternImage& frame, float requested,
                  const PoseReach& reach, WholeScore score);

}  // namespace nesbar
