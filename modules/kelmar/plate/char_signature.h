// The check of a read against the marks its character's glyph must have.
#pragma once

#include "plate/char_classes.h"
#include "plate/char_shape.h"

namespace kelmar::plate {

// Whether the shape has what the character's glyph must have: its closed
// counters, the strokes down its middle, and for characters that have a
// look-alike the mark that tells them apart (the square top-left corner of
// a 5 or an E, the stem under the arms of a Y, the open foot of a T, ...).
// Only a read with a rival within a point of it (`near`) is checked: a
// clear lead needs no second look.
bool ShapeAgrees(int character, const CharShape& shape, Mask near);

}  // namespace kelmar::plate
