// Whole-glyph measurements of one character box, taken on a grid sampled over
// the box (b = 0 is the glyph's foot, b = 1 its top): the closed counters, how
// far the corners stand off the ink, and strokes along rows and columns.
#pragma once

#include "plate/char_measure.h"

namespace kelmar::plate {

enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

struct CharShape {
  int holes = 0;  // closed light counters of some size
  // Light run from each corner along the diagonal towards the centre, as a
  // fraction of the way to the centre: 0 for a square corner of ink.
  double corner[4] = {1, 1, 1, 1};
  int middleColumnRuns = 0;    // strokes crossed down the column a = 0.5
  double middleColumnTop = 0;  // b of the highest ink on the column a = 0.5
  int middleRowRunsMost = 0;   // most strokes crossed by one row, b 0.3 .. 0.8
  // Height up to which every row from just above the foot crosses one stroke.
  double singleUpTo = 0;
  // The top row's ink inside the upper part's left and right edges, in widths.
  double topLeftInset = 0, topRightInset = 0;
  double topCover = 0, bottomCover = 0;  // inked share of the rows near the top and the foot
};

CharShape MeasureShape(const BoxFrame& box);

}  // namespace kelmar::plate
