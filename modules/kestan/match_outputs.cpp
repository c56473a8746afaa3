// Outputs and drawings of the searches (methods 3 to 8).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "detector.h"
#include "frame/text_format.h"

namespace kestan {
namespace {

using frame::RunArgs;

// Yields null when the output name is not set or the lookup fails, so every caller writes only
// through a non-null pointer.
double* NumberOut(const RunArgs& a, const frame::ParamName& n, int i) {
  double* p = nullptr;
  return n.ok && GetNumber(a.ctx, 63, n.c_str(), i, &p) ? p : nullptr;
}

TRectangle* RectangleOut(const RunArgs& a, const frame::ParamName& n, int i) {
  TRectangle* p = nullptr;
  return n.ok && GetRectangle(a.ctx, 63, n.c_str(), i, &p) ? p : nullptr;
}

// One object: the same saved descriptors, whether from one file or data
// object listed twice or from two copies of it.
bool SameSaved(const DescriptorStore& a, const DescriptorStore& b) {
  // Headers and counts are compared first, so the walk below meets two lists of equal length and
  // compares each key byte for byte.
  if (std::memcmp(&a.header, &b.header, sizeof a.header) != 0 || a.saved.count != b.saved.count) return false;
  for (const gpu::CListElem *x = a.saved.head, *y = b.saved.head; x && y; x = x->next, y = y->next) {
    if (std::memcmp(&static_cast<const gpu::CResultListElem*>(x)->key,
                    &static_cast<const gpu::CResultListElem*>(y)->key, sizeof(gpu::KeypointRecord)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Built afresh on each call, so a change to the detector's members reaches the next search.
MatchSettings CFeatureDetector::Settings() const {
  return MatchSettings{similarityMethod,
                       maxDifference,
                       minCorrelation,
                       filtrationPasses,
                       distanceCoefficient,
                       angleDifference,
                       matchesRequired,
                       static_cast<double>(feature.width),
                       static_cast<double>(feature.height)};
}

// Each match is marked as a cross and a circle with arm length and radius 0.3 of its keypoint's
// scale; for example, scale 20 gives arms of 6 px each side and a 6 px circle.
void CFeatureDetector::DrawMatches(const RunArgs& a, const DescriptorStore& store) {
  const TColor colour = GetDrawColor(a.ctx, 2);
  const double thickness = GetDrawThickness(a.ctx, 1);
  for (const gpu::CListElem* e = store.matches.head; e; e = e->next) {
    const gpu::KeypointRecord& k = static_cast<const CMatchListElem*>(e)->keypoint->key;
    const double s = k.scale * 0.3;
    DrawLine(a.ctx, k.x - s, k.y, k.x + s, k.y, thickness, colour);
    DrawLine(a.ctx, k.x, k.y - s, k.x, k.y + s, thickness, colour);
    DrawCircle(a.ctx, k.x, k.y, s, thickness, colour);
  }
}

// The rectangle, its centre as text beside its lower edge and the label
// beside that, turned with the rectangle.
void CFeatureDetector::DrawFound(const RunArgs& a, const TRectangle& r, const char16_t* label) {
  const TColor colour = GetDrawColor(a.ctx, 2);
  // The outline is drawn at twice the thickness set, to stand out from the match marks.
  DrawRectangle(a.ctx, r.cx, r.cy, r.width, r.height, r.angle, 2 * GetDrawThickness(a.ctx, 2), colour);
  char narrow[100];
  // "%.f" rounds to whole pixels; for example, a centre of (120.6, 40.2) gives "[121, 40]".
  std::snprintf(narrow, sizeof narrow, "[%.f, %.f]", r.cx, r.cy);
  char16_t text[100] = {};
  // Widens the ASCII text byte by byte; stopping at 99 keeps the zero-filled last element as
  // terminator.
  for (int i = 0; i < 99 && narrow[i]; ++i) text[i] = static_cast<unsigned char>(narrow[i]);
  int w = 0, h = 0;
  GetTextWD(a.ctx, 99, text, &w, &h);
  // at() turns an offset (u, v), taken along the rectangle's own axes, about its centre; for
  // example, at angle 0 with centre (100, 50), size 40 x 20 and text height 10, the text starts at
  // (80, 70).
  const double turn = r.angle * 0.017453292519943295, c = std::cos(turn), s = std::sin(turn);
  auto at = [&](double u, double v) { return TPoint{r.cx + c * u - s * v, r.cy + s * u + c * v}; };
  const TPoint t = at(-r.width / 2, r.height / 2 + h);
  DrawString(a.ctx, 99, text, t.x, t.y, 0.0, turn, colour);
  if (label) {
    // The label starts 8 px after the centre text's measured width, on the same line.
    const TPoint l = at(-r.width / 2 + w + 8, r.height / 2 + h);
    DrawString(a.ctx, 63, label, l.x, l.y, 0.0, turn, colour);
  }
}

// Returns false to let the search go on; true once the error text is written, with object 0
// leaving the object number out.
bool CFeatureDetector::RefuseUnfindable(const RunArgs& a, const DescriptorStore& store, int object) {
  if (SavedPinPoseDown(store, matchesRequired)) return false;
  // Even an exact copy would answer "not found": a refusal says why.
  char which[32] = "";
  if (object > 0) std::snprintf(which, sizeof which, " of object %d", object);
  const std::u16string text = frame::FormatText(
      255,
      "The saved keypoints%s cannot fix the object's pose: %d of them, too few, too close together or too near "
      "the saved picture's edge for more than \"number of matches required\" (%d) pairs; save the object with a "
      "lower \"features threshold\"",
      which, store.saved.count, matchesRequired);
  frame::Fail(a.errLen, a.errBuf, text);
  return true;
}

// Uses only keypoints clear of the picture's edge by the sure margin, so it can refuse where
// RefuseUnfindable passed.
bool CFeatureDetector::RefuseUntold(const RunArgs& a, const DescriptorStore& store, int object) {
  if (SavedTellAbsence(store, matchesRequired)) return false;
  char which[32] = "";
  if (object > 0) std::snprintf(which, sizeof which, " of object %d", object);
  const std::u16string text = frame::FormatText(
      255,
      "Nothing was found, but the saved keypoints%s cannot tell that the object is absent: %d of %d lie 51 px or "
      "more inside the saved picture, where every copy shows them, too few to fix its pose; save a larger picture "
      "or use a lower \"features threshold\"",
      which, SurelyKept(store), store.saved.count);
  frame::Fail(a.errLen, a.errBuf, text);
  return true;
}

bool CFeatureDetector::WriteMatches(const RunArgs& a) {
  const frame::ParamName countName = frame::OutputName(a, 0), secondName = frame::OutputName(a, 1);
  // Drawing all keypoints first puts the match marks above them.
  if (drawOutputs && drawingContent == 0) DrawKeypoints(a);

  if (method == kKeypointMatch || method == kKeypointMatchData) {
    const bool found = MatchKeypoints(descriptors, feature.results, Settings());
    // A failed match reports 0 even if the list holds elements.
    const int n = found ? descriptors.matches.count : 0;
    if (double* count = NumberOut(a, countName, 0)) *count = n;
    const TColor colour = GetDrawColor(a.ctx, 2);
    const double thickness = GetDrawThickness(a.ctx, 1);
    int i = 0;
    // Starts from null when nothing was found, so no circle or coordinate system is written.
    for (const gpu::CListElem* e = found ? descriptors.matches.head : nullptr; e; e = e->next, ++i) {
      const gpu::KeypointRecord& k = static_cast<const CMatchListElem*>(e)->keypoint->key;
      if (drawOutputs) {
        // Matches are drawn at twice the radius of DrawMatches' marks, with a line along the
        // orientation only when orientations are in use.
        const double r = k.scale * 0.6;
        DrawCircle(a.ctx, k.x, k.y, r, thickness, colour);
        if (orientationMode != 0) {
          DrawLine(a.ctx, k.x, k.y, k.x + r * std::cos(k.orientation), k.y + r * std::sin(k.orientation), thickness,
                   colour);
        }
      }
      TCoordinateSystem* cs = nullptr;
      if (secondName.ok && GetCoordinateSystem(a.ctx, 63, secondName.c_str(), i, &cs) && cs) {
        *cs = TCoordinateSystem{k.x, k.y, k.orientation};
      }
    }
    // Gives n - 1, which is -1 when nothing matched.
    if (secondName.ok) SetObjectMaxIndex(a.ctx, 63, secondName.c_str(), n - 1);
    return true;
  }
  // Checked before the search, so an object that even an exact copy could not fix is refused
  // rather than silently reported absent.
  if (RefuseUnfindable(a, descriptors, 0)) return false;
  const bool found =
      MatchObject(messageMaxIndex, message, descriptors, feature.results, Settings(), rectangle, false, true, nullptr);
  // Only a failed search is checked, since a find already shows the object can be told.
  if (!found && RefuseUntold(a, descriptors, 0)) return false;

  // Here the count is all of the frame's keypoints, not the matched ones as in the keypoint
  // methods.
  if (double* count = NumberOut(a, countName, 0)) *count = feature.results.count;
  const frame::ParamName rectName = frame::OutputName(a, 2);
  double* matches = NumberOut(a, secondName, 0);
  TRectangle* rect = RectangleOut(a, rectName, 0);
  if (!found) {
    // Not found: nothing of an earlier run's find stays.
    if (matches) *matches = 0;
    if (rect) *rect = TRectangle{};
    return true;
  }
  if (matches) *matches = descriptors.matches.count;
  if (rect) *rect = rectangle;
  if (!drawOutputs) return true;
  // Content 2 leaves the match marks out and draws only the rectangle.
  if (drawingContent != 2) DrawMatches(a, descriptors);
  if (rect) DrawFound(a, rectangle, nullptr);
  return true;
}

bool CMultipleFeatureDetector::WriteMatches(const RunArgs& a) {
  const frame::ParamName countName = frame::OutputName(a, 0), matchesName = frame::OutputName(a, 1),
                         rectName = frame::OutputName(a, 2);
  int object = 1;
  // Every object is checked before any search, numbered from 1 in its error text.
  for (gpu::CListElem* e = objects.head; e; e = e->next, ++object) {
    if (RefuseUnfindable(a, static_cast<CMultipleListElem*>(e)->descriptors, object)) return false;
  }
  if (drawOutputs && drawingContent == 0) DrawKeypoints(a);
  const int keypointCount = feature.results.count;  // before found copies' keypoints are handed over

  // Starts empty so that it holds only this run's withheld keypoints.
  handedOver.DeleteAll();
  int j = 1;
  for (gpu::CListElem* e = objects.head; e; e = e->next, ++j) {
    auto* o = static_cast<CMultipleListElem*>(e);
    // The keypoints are withheld below, once the find is known to be no repeat.
    o->found = MatchObject(messageMaxIndex, message, o->descriptors, feature.results, Settings(), o->foundRectangle,
                           false, true, nullptr);
    // The same object listed again, found within a quarter of its diagonal of
    // an earlier find of it, is that find again. Another object may well lie
    // there (a logo on a label).
    const TRectangle& r = o->foundRectangle;
    // Only earlier objects are compared; for example, a 40 x 30 find has diagonal 50, so an
    // earlier find of the same saved object within 12.5 px of its centre makes this one a repeat.
    for (gpu::CListElem* f = objects.head; o->found && f != e; f = f->next) {
      const auto* earlier = static_cast<const CMultipleListElem*>(f);
      if (earlier->found && SameSaved(earlier->descriptors, o->descriptors) &&
          std::hypot(earlier->foundRectangle.cx - r.cx, earlier->foundRectangle.cy - r.cy) <
              0.25 * std::hypot(r.width, r.height)) {
        o->found = false;
      }
    }
    // A repeat keeps its keypoints on offer to the objects after it.
    if (j != objects.count) WithholdMatched(feature.results, o->found, &handedOver);
  }
  // Refusals come after every search, so an object's absence is judged with all the others' finds
  // withheld.
  object = 1;
  for (gpu::CListElem* e = objects.head; e; e = e->next, ++object) {
    const auto* o = static_cast<const CMultipleListElem*>(e);
    if (!o->found && RefuseUntold(a, o->descriptors, object)) {
      // Handed-over keypoints are deleted on this early return too.
      handedOver.DeleteAll();
      return false;
    }
  }
  if (double* count = NumberOut(a, countName, 0)) *count = keypointCount;
  // Entry i belongs to object i; an object not found has 0 matches and a
  // zero rectangle there, as the single-object search leaves them.
  int i = 0;
  // Outputs are written in list order, with index i counting from 0 while the error texts count
  // from 1.
  for (gpu::CListElem* e = objects.head; e; e = e->next, ++i) {
    auto* o = static_cast<CMultipleListElem*>(e);
    double* m = NumberOut(a, matchesName, i);
    TRectangle* rect = RectangleOut(a, rectName, i);
    if (!o->found) {
      if (m) *m = 0;
      if (rect) *rect = TRectangle{};
      continue;
    }
    if (m) *m = o->descriptors.matches.count;
    if (rect) *rect = o->foundRectangle;
    if (drawOutputs) {
      if (drawingContent != 2) DrawMatches(a, o->descriptors);
      // The label is drawn only where a rectangle output exists, as in the single search.
      if (rect) DrawFound(a, o->foundRectangle, o->label);
    }
  }
  // With no objects listed, entry 0 is still written as zero, so the outputs keep one entry.
  if (i == 0) {
    if (double* m = NumberOut(a, matchesName, 0)) *m = 0;
    if (TRectangle* rect = RectangleOut(a, rectName, 0)) *rect = TRectangle{};
    i = 1;
  }
  // The max index follows the object count, so entries left over from a longer earlier run are
  // dropped.
  if (matchesName.ok) SetObjectMaxIndex(a.ctx, 63, matchesName.c_str(), i - 1);
  if (rectName.ok) SetObjectMaxIndex(a.ctx, 63, rectName.c_str(), i - 1);
  // The keypoints handed between objects were needed for the drawing only.
  handedOver.DeleteAll();
  return true;
}

}  // namespace kestan
