// Reading the character boxes of an accepted plate: measure, apply the rule
// families and the refinement stages, then decide on the fewest points.
#include <algorithm>

#include "plate/char_box.h"
#include "plate/char_rules.h"
#include "plate/char_signature.h"

namespace kelmar::plate {

int DecideCharacter(const int32_t* row, bool* unique) {
  int lowest = row[0];
  for (int c = 1; c < kPlateClasses; ++c) lowest = std::min(lowest, row[c]);
  int holder = -1, holders = 0;
  for (int c = 0; c < kPlateClasses; ++c)
    if (row[c] == lowest) {
      holder = c;
      ++holders;
    }
  *unique = holders == 1;
  if (*unique) return holder;
  if (row[Cls(u'0')] <= lowest + 1 && row[Cls(u'O')] <= lowest + 1) return Cls(u'0');
  return kUnreadable;
}

namespace {

// A stem reaching below the others' line is a "J" whose hook the plate's
// lower edge cut off (the hook of a "J" that descends can run into the rim):
// what is left of the hook still reaches left of the stem, and not right of
// it as the foot of a "1" does. Without that it is no character known.
int StemBelowTheLine(const BoxFrame& b) {
  const auto fromLeft = [&](double f) {
    return RunScan(b.image, b.px(0, f) - 1, b.py(0, f), b.px(1, f), b.py(1, f)).leading;
  };
  const auto fromRight = [&](double f) {
    return RunScan(b.image, b.px(1, f), b.py(1, f), b.px(0, f), b.py(0, f)).leading;
  };
  const int stemLeft = fromLeft(0.5), stemRight = fromRight(0.5);
  int hookLeft = stemLeft, hookRight = stemRight;
  ForFractions(0.02, std::max(0.01, 1.0 / b.h), 0.12, true, [&](double f) {
    hookLeft = std::min(hookLeft, fromLeft(f));
    hookRight = std::min(hookRight, fromRight(f));
  });
  return stemLeft - hookLeft > 0.25 * b.w && hookRight >= stemRight - 1 ? Cls(u'J') : kUnreadable;
}

// A "W" has its middle apex at the top, where an "M" has the notch between
// its peaks: a worn "M" whose strokes lost paint can score as a "W". Read
// down the middle column, the ink of a "W" starts within its top quarter.
int ApexAtTheTop(const BoxFrame& b) {
  const int leading = RunScan(b.image, b.px(0.5, 1), b.py(0.5, 1), b.px(0.5, 0), b.py(0.5, 0)).leading;
  return leading <= 0.25 * b.h ? Cls(u'W') : kUnreadable;
}

// The characters other than `read` within a point of its count.
Mask Near(const int32_t* row, int read) {
  Mask m = 0;
  for (int c = 0; c < kPlateClasses; ++c)
    if (c != read && row[c] <= row[read] + 1) m |= Mask{1} << c;
  return m;
}

void ReadBox(const BoxFrame& frame, PlateCharacterBox& box, int32_t* row) {
  BoxReading r{frame, {}, Scores{row}, frame.w, frame.h, 0.08 * frame.w, box.heightRaised != 0};
  MeasureProfiles(r.box, r.prof);
  ApplyBoxRules(r);
  ApplyLeftRules(r);
  if (!ApplyGate(r)) {
    ApplyRightRules(r);
    ApplyBottomRules(r);
    ApplyTopRules(r);
    ApplyStrokeRules(r);
    ApplyMiddleDepthRule(r);
    Refine(r);
  }
  bool unique = false;
  int read = DecideCharacter(row, &unique);
  if (box.reachesBelow && (read == Cls(u'I') || read == Cls(u'1'))) {
    read = StemBelowTheLine(frame);
  } else if (read != kUnreadable) {
    // A read must show its glyph's marks, else the box reads as none rather
    // than as a look-alike's wrong twin.
    if (!ShapeAgrees(read, MeasureShape(frame), Near(row, read))) read = kUnreadable;
  }
  if (read == Cls(u'W')) read = ApexAtTheTop(frame);
  box.text = kPlateAlphabet[read];
  if (unique) box.readOnce = 1;
}

}  // namespace

void ReadPlateCharacters(const Frame* plate, int firstColumn, int firstRow, const PlateAngles& angles,
                         PlateCharacterBox* boxes, int count, int32_t* scores) {
  for (int i = 0; i < count; ++i) {
    PlateCharacterBox& box = boxes[i];
    box.x -= static_cast<float>(firstColumn);
    box.y -= static_cast<float>(firstRow);
    BoxFrame frame{plate,           box.x,           box.y,           box.width,      box.height,
                   angles.cosPlate, angles.sinPlate, angles.sinSlant, angles.cosSlant};
    ReadBox(frame, box, scores + static_cast<ptrdiff_t>(i) * kPlateClasses);
  }
}

}  // namespace kelmar::plate
