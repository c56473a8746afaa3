// How well a glyph fits a pattern character stroke by stroke: the
// correlation over the whole box forgives a small stroke missing or added
// (an "O" against a "0" with its inner dot, an "S" against a "5"), so the
// residual of the fit is looked at over the box, in patches as wide as a
// stroke. A glyph a pixel off the pattern leaves thin seams along its edges
// only; a stroke that is not there leaves a solid patch.
#pragma once

#include <cstdint>
#include <vector>

namespace kelmar {

// The worst 3 x 3 patch of the residual of the least-squares fit of the
// glyph's grey values to the pattern's, both `width` x `height` row by row:
// the patch's mean absolute residual relative to the fitted contrast between
// the pattern's ink and paper, 0 for a perfect fit, about 1 where ink stands
// for paper or paper for ink. A fit that turns the contrast over or flattens
// it scores FLT_MAX; a box under 3 x 3 scores 0. `residual` is scratch.
// Reused buffers of a fit: the glyph's and the pattern's grey values on
// one grid, and the residual.
struct FitScratch {
  std::vector<int32_t> glyph, pattern;
  std::vector<float> residual;
};

float WorstPatchMisfit(const int32_t* values, const int32_t* pattern, int width, int height,
                       std::vector<float>& residual);

}  // namespace kelmar
