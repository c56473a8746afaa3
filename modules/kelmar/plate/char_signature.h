// The check of a read against the marks its character's glyph must have.
#pragma once

#include "plate/char_classes.h"
#include "plate/char_shape.h"

namespace kelmar::plate {

// Whether the shape has what the character's glyph must have: its closed
// counters, the strokes down its middle and the corners its strokes make
// (the round top-left of a G, the square top-right of a 7, F or Z, the arc
// at the top-right of a 2, B, P or R). Against a look-alike scored within a
// point of it (`near`), also the mark that tells the two apart: the square
// top-left of a 5 or an E against an S or a G, the stem under the arms of a
// Y, the open foot of a T, a Q's tail.
bool ShapeAgrees(int character, const CharShape& shape, Mask near);

}  // namespace kelmar::plate
