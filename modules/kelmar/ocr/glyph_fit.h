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

// The width of the ink of a box of grey values, row by row: the span of
// the columns holding a value darker than the middle between the means of
// the values either side of their mean, a level blur spreads ink either side
// of alike. 0 for a box without ink or paper.
int InkWidth(const int32_t* values, int width, int height);

// How deep the middle of each side of a glyph's ink box bends in: for the
// left side the largest distance, over the rows of the box's middle 70 %,
// of a row's first ink from the leftmost ink (a row without ink counts the
// box's width); likewise for the right, and over the columns for the top and
// bottom. Ink is darker than the middle between the means of the values
// either side of their mean. A box without ink or paper has no sides.
struct SideIndents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool sided = false;
  // Every column (row) of the ink box holds ink and the ink keeps off the
  // box's left and right (top and bottom) edges: else a neighbour's ink or
  // the edge cutting a glyph may stand for a side.
  bool columnsClear = false, rowsClear = false;
};

SideIndents MeasureSideIndents(const int32_t* values, int width, int height);

// The indents of a pattern as a glyph of it may show them: the least of its
// own and those of its 3 x 3 mean, as blur fills a shallow waist and wears
// a thin bar's end away (that of a "4" past its stem).
SideIndents PatternIndents(const int32_t* values, int width, int height);

// Whether the glyph has a straight side where the pattern's bends in: a "B"
// (a full-height stem) against an "8" (a waist), an "I" (a full-width bar)
// against a "1" (a flag and a stem). Both measured on the pattern's pixels,
// the pattern's by PatternIndents; only the glyph's clear sides count.
bool StraighterThanPattern(const SideIndents& glyph, const SideIndents& pattern);

}  // namespace kelmar
