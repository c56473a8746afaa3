// What each plate character's glyph must show, checked when a look-alike
// scores close to it.
#include "plate/char_signature.h"

#include <cstdint>

namespace kelmar::plate {
namespace {

struct Signature {
  int8_t holes;             // -1: any
  int8_t fewestMiddleRuns;  // strokes down the middle column, 0: any
  int8_t mostMiddleRuns;
};

// In alphabet order; a run more than the glyph has is paint noise, one fewer
// is a stroke that is not there.
constexpr Signature kSignatures[kPlateClasses] = {
    {1, 2, 3}, {0, 1, 4}, {0, 3, 4}, {0, 3, 4}, {1, 2, 3}, {0, 3, 4}, {1, 3, 4}, {0, 2, 3},
    {2, 3, 4}, {1, 3, 4},                                                                    // 0-9
    {1, 2, 3}, {2, 3, 4}, {0, 2, 3}, {1, 2, 3}, {0, 3, 4}, {0, 2, 3}, {0, 2, 3}, {0, 1, 2},  // A-H
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {1, 2, 3},  // I-P
    {1, 2, 3}, {1, 2, 3}, {0, 3, 4}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},  // Q-X
    {0, 1, 2}, {0, 3, 4},                                                                    // Y Z
    {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};                                                        // Ä Ö Ü

}  // namespace

bool ShapeAgrees(int character, const CharShape& s, Mask near) {
  if (character < 0 || character >= kPlateClasses) return true;
  const Signature& g = kSignatures[character];
  if (g.holes >= 0 && s.holes != g.holes) return false;
  if (g.fewestMiddleRuns > 0 && (s.middleColumnRuns < g.fewestMiddleRuns || s.middleColumnRuns > g.mostMiddleRuns))
    return false;
  // A look-alike close behind is checked by the mark that tells the two apart.
  const auto rival = [&](Mask m) { return (near & m) != 0; };
  switch (character) {
    case Cls(u'5'):  // the stem meets the top bar in a square corner; an S curves in
      return !rival(Set(u"S")) || s.topLeftInset < 0.135;
    case Cls(u'S'):
      return !rival(Set(u"5")) || s.topLeftInset >= 0.11;
    case Cls(u'E'):  // E's stem meets its top bar square; G's bowl curves in
      return !rival(Set(u"G")) || s.topLeftInset < 0.1;
    case Cls(u'G'):
      return s.topLeftInset >= 0.15;
    case Cls(u'7'):  // a top bar ends square at the right, where a bowl or an arc
    case Cls(u'F'):  // curves down from the top
      return s.topRightInset < 0.05;
    case Cls(u'Z'):  // and a 2's arc leaves the top-right corner open
      return s.topRightInset < 0.05 && (!rival(Set(u"2")) || s.corner[kTopRight] < 0.25);
    case Cls(u'2'):
    case Cls(u'B'):
    case Cls(u'P'):
      return s.topRightInset >= 0.06;
    case Cls(u'R'):  // and R's stem fills the top-left corner an A's apex leaves empty
      return s.topRightInset >= 0.06 && (!rival(Set(u"A")) || s.corner[kTopLeft] < 0.25);
    case Cls(u'A'):
      return !rival(Set(u"R")) || s.corner[kTopLeft] >= 0.3;
    case Cls(u'0'):                         // round, where a D's stem fills the left corners, and
    case Cls(u'O'):                         // with no tail filling the foot's right corner or
      return s.corner[kTopLeft] >= 0.15 &&  // hanging below the bowl as a Q has
             (!rival(Set(u"Q")) || (s.corner[kBottomRight] >= 0.15 && s.bottomCover >= 0.4));
    case Cls(u'Q'):
      return s.corner[kTopLeft] >= 0.15 &&
             (!rival(Set(u"0 O")) || s.corner[kBottomRight] < 0.16 || s.bottomCover < 0.35);
    case Cls(u'T'):  // a T stands on its stem alone; an I is a bar throughout
      return !rival(Set(u"I 1")) || s.bottomCover < 0.45;
    case Cls(u'I'):
      return !rival(Set(u"T")) || (s.bottomCover >= 0.6 && s.topCover >= 0.6);
    case Cls(u'Y'):  // the arms of a Y meet at mid-height, a V's at the foot
      return !rival(Set(u"V")) || s.singleUpTo >= 0.4;
    case Cls(u'V'):  // and the middle of a W reaches up where a V has none
      return (!rival(Set(u"Y")) || s.singleUpTo < 0.42) &&
             (!rival(Set(u"W")) || (s.middleColumnTop < 0.55 && s.middleRowRunsMost <= 3));
    default:
      return true;
  }
}

}  // namespace kelmar::plate
