// Groups of points: joining, extending and their centre of mass.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "arrays.h"

namespace quisto {

namespace {

// The name of output 1 in the catalogue, used in the failure text when the group cannot be had.
constexpr std::u16string_view kGroupName = u"Output group of points";

// Copies the points of `in` to elements first.. of the group; each copy is
// marked at drawing level 2.
bool CopyPoints(const RunArgs& a, ArrayInput<TPoint>& in, ArrayOutput<TPoint>& group, int first, bool show) {
  // Input points are marked only when shown and at drawing level 2 or more.
  const bool mark = show && GetDrawingLevel(a.ctx) >= 2;
  for (int i = 0; i <= in.max; ++i) {
    if (!in.fetch(a, i)) return false;
    TPoint* o = group.at(a, first + i);
    if (!o) return false;
    *o = in.value;
    if (mark) DrawPointMark(a.ctx, in.value.x, in.value.y, kInputRole);
  }
  return true;
}

// The group's element 0 must be had before anything is copied.
bool GroupReady(const RunArgs& a, ArrayOutput<TPoint>& group) {
  TPoint* p = nullptr;
  // Succeeds only when element 0 of the output is returned non-null.
  if (group.name.ok && GetPoint(a.ctx, kNameHi, group.name.c_str(), 0, &p) && p) return true;
  return a.failNamed(kNoOutput, kGroupName);
}

void WriteCount(const RunArgs& a, const ArrayOutput<double>& count, double n) {
  double* p = nullptr;
  // Unlike in RunAddPoint, a count that cannot be had is skipped without a failure text.
  if (count.name.ok && GetNumber(a.ctx, kNameHi, count.name.c_str(), 0, &p) && p) *p = n;
}

}  // namespace

bool RunAggregatePoints(const RunArgs& a) {
  ArrayInput<TPoint> in1(a, kAggregatePoints, 0, GetPoint, kNoInputPoints);
  ArrayInput<TPoint> in2(a, kAggregatePoints, 1, GetPoint, kNoInputPoints);
  const bool show = ReadShow(a, 2, kNameHi);
  ArrayOutput<double> count(a, 0, GetNumber);
  ArrayOutput<TPoint> group(a, 1, GetPoint);
  if (!GroupReady(a, group)) return false;
  // The size takes the highest index: with in1.max 2 and in2.max 1, the group grows to index 2,
  // then to 4, the copies fill 0..2 and 3..4, and the count is 2 + 1 + 2 = 5.
  group.size(a, in1.max);
  if (!CopyPoints(a, in1, group, 0, show)) return false;
  group.size(a, in1.max + in2.max + 1);
  if (!CopyPoints(a, in2, group, in1.max + 1, show)) return false;
  WriteCount(a, count, in1.max + in2.max + 2);
  return true;
}

bool RunAddPoint(const RunArgs& a) {
  ArrayInput<TPoint> in(a, kAddPoint, 0, GetPoint, kNoInputPoints);
  ArrayInput<double> xs(a, kAddPoint, 1, GetNumber, kNoInputCoordinates);
  ArrayInput<double> ys(a, kAddPoint, 2, GetNumber, kNoInputCoordinates);
  const bool show = ReadShow(a, 3, kNameHi);
  ArrayOutput<double> count(a, 0, GetNumber);
  ArrayOutput<TPoint> group(a, 1, GetPoint);
  if (!GroupReady(a, group)) return false;
  group.size(a, in.max);
  if (!CopyPoints(a, in, group, 0, show)) return false;
  // Checked after the input points are copied, so those are written even when nothing is added.
  if (!xs.name.ok || !ys.name.ok || !group.name.ok) {
    // Nothing to add: the group is the input, and its count says so.
    WriteCount(a, count, in.max + 1);
    return true;
  }

  if (xs.max != ys.max) frame::WarnArraySizeMismatch(a.ctx, xs.name.c_str(), ys.name.c_str());
  // Only as many pairs as the shorter array holds are added: with in.max 1, xs.max 2 and ys.max 0,
  // maxXY is 0, one point goes to index 2 and the count is 1 + 0 + 2 = 3.
  const int maxXY = std::min(xs.max, ys.max);
  double* n = nullptr;
  if (count.name.ok && GetNumber(a.ctx, kNameHi, count.name.c_str(), 0, &n) && n) {
    *n = in.max + maxXY + 2;
  } else {
    // Reported, but the points are still added.
    a.failNamed(kNoOutput, u"Number of points in the output group");
  }
  group.size(a, in.max + maxXY + 1);
  for (int j = 0; j <= maxXY; ++j) {
    if (!xs.fetch(a, j) || !ys.fetch(a, j)) return false;
    TPoint* o = group.at(a, in.max + 1 + j);
    if (!o) return false;
    *o = {xs.value, ys.value};
  }
  return true;
}

bool RunMassCenter(const RunArgs& a) {
  ArrayInput<TPoint> in(a, kMassCenter, 0, GetPoint, kNoInputPoints, kShortNameHi);
  const bool show = ReadShow(a, 1, kShortNameHi);
  // A max index below 0 means no points, so there is nothing to average.
  if (in.max < 0) return a.fail(kNotEnoughPoints);
  const bool marks = show && GetDrawingLevel(a.ctx) >= 2;
  double sx = 0, sy = 0;
  for (int i = 0; i <= in.max; ++i) {
    if (!in.fetch(a, i)) return false;
    // Coordinates count as single precision values.
    if (!(std::fabs(in.value.x) <= FLT_MAX && std::fabs(in.value.y) <= FLT_MAX)) {
      return FailNamed(a, kBeyondSingle, in.name.c_str());
    }
    // Each coordinate is rounded to float before it is added, while the sum stays double.
    sx += static_cast<float>(in.value.x);
    sy += static_cast<float>(in.value.y);
    if (marks) DrawPointMark(a.ctx, in.value.x, in.value.y, kInputRole);
  }
  const double n = in.max + 1;
  const TPoint c{sx / n, sy / n};
  // The output is opened only after every point was read and checked, so an input failure never
  // reaches it.
  ArrayOutput<TPoint> out(a, 0, GetPoint, kShortNameHi);
  TPoint* o = out.at(a, 0);
  if (!o) return false;
  *o = c;
  // The result is marked whenever shown, without the level-2 check of the input marks;
  // DrawCoordinates still needs a level above 0.
  if (show) {
    DrawPointMark(a.ctx, c.x, c.y, kResultRole);
    DrawCoordinates(a.ctx, c.x, c.y);
  }
  return true;
}

}  // namespace quisto
