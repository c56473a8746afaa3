// Contour elements of the pattern and of input contours for geometric
// matching: each traced contour gives circles, segments and corners.
#include <cstdlib>

#include "shapes_main.h"

namespace forvik {

namespace {

// Keeps every `every`-th point, starting at index 0: 10 points taken every 4 give indexes 0, 4 and
// 8.
void Subsample(const PointList& main, int every, PointList* out) {
  out->clear();
  for (int k = 0; k < main.size(); k += every)
    out->push(main.xs[static_cast<size_t>(k)], main.ys[static_cast<size_t>(k)]);
}

// Strict merge, keeping only the candidates that remain.
void MergeAndTrim(std::vector<CircleCandidate>& circles) {
  // Fewer than two circles have nothing to merge.
  if (circles.size() < 2) return;
  // The merge returns the index of the last kept candidate, so the list is cut to that index plus
  // one.
  const int last = MergeDuplicateCircles(circles, static_cast<int>(circles.size()) - 1, true);
  circles.resize(static_cast<size_t>(last + 1));
}

}  // namespace

void CShapesMain::ContourElements(int startX, int startY, int frameDepth, int closeWithin, float quality,
                                  float maxResidual, float angleTolerance, ElementSet& out, PointList* outline) {
  out.clear();
  int label = 0;
  GetPixelValue(mark.get(), startX, startY, &label);
  mainList.clear();
  list32.clear();
  int lastX = startX, lastY = startY;
  TraceBorder(label, startX, startY, &mainList, &list32, &lastX, &lastY);
  objectCount = label;
  // The trace counts as closed when it ends within closeWithin pixels of its start in both x and
  // y.
  const bool closed = std::abs(lastX - startX) <= closeWithin && std::abs(lastY - startY) <= closeWithin;

  // The outline is appended to, never cleared here, so one outline can gather every contour of the
  // pattern.
  if (outline) {
    for (int k = 0; k < mainList.size(); ++k)
      outline->push(mainList.xs[static_cast<size_t>(k)], mainList.ys[static_cast<size_t>(k)]);
  }
  // The levels run from coarse to fine, each halving the step and the radius range. With
  // frameDepth 200 the first level allows radii 53.5..100 and the second 26..76. The first level
  // uses the 32-list directly; the others subsample mainList.
  const int halfDepth = frameDepth / 2;
  const struct Level {
    int step;
    float minRadius, maxRadius;
    int every;  // 0: the 32-list itself
  } levels[] = {{32, 53.5f, static_cast<float>(halfDepth), 0},
                {16, 26.0f, static_cast<float>((halfDepth + 53) / 2), 8},
                {8, 13.0f, 40.0f, 4},
                {4, 0.0f, 20.0f, 2}};
  for (const Level& l : levels) {
    const PointList* sub = &list32;
    if (l.every > 0) {
      Subsample(mainList, l.every, &subList);
      sub = &subList;
    }
    // A sampled list under 8 points is skipped at that level.
    if (sub->size() < 8) continue;
    FindContourCircles(*sub, &mainList, {l.step, l.minRadius, l.maxRadius, quality, closed, true, 0, true}, out.circles,
                       bisectors);
  }
  // Circles found at several levels are merged into one.
  MergeAndTrim(out.circles);

  if (mainList.size() > 2) {
    // Points a circle took are gone; a list that starts with one no longer
    // closes on itself.
    const bool wraps = closed && mainList.xs[0] != -1.0f;
    ExtractLineSegments(mainList.xs.data(), mainList.ys.data(), mainList.size() - 1, maxResidual, angleTolerance, wraps,
                        out.segments);
    PruneShortSegments(out.segments);
    ContourCorners(out.segments, wraps, 0, out.corners);
  }
}

bool CShapesMain::ExtractPatternFeatures(const Borders& borders, int frameDepth, float quality, float maxResidual,
                                         float angleTolerance, ElementSet& pattern, int* cornerLast,
                                         PointList* outline) {
  pattern.clear();
  if (outline) outline->clear();
  *cornerLast = -1;
  struct Start {
    int x, y;
  };
  std::vector<Start> starts;
  // Each valid object gives its even end point; the odd one is used only when the object's border
  // is open.
  for (int c = 0; c <= borders.lastContour && c < kMaxEndPoints; ++c) {
    const int object = c / 2;
    if (object >= kLabelSlots || !borders.valid[object] || !(c % 2 == 0 || borders.open[object])) continue;
    starts.push_back({static_cast<int>(endPoints[c].x), static_cast<int>(endPoints[c].y)});
  }
  if (starts.empty()) return false;
  ElementSet contour;
  for (const Start& s : starts) {
    // Each contour is closed when it ends within 10 pixels of its start.
    ContourElements(s.x, s.y, frameDepth, 10, quality, maxResidual, angleTolerance, contour, outline);
    AppendElements(contour, pattern);
  }
  // The same circle can come from two contours, so the merge runs again.
  MergeAndTrim(pattern.circles);
  // Corners are ordered by weight and then cut to the count that ReducedCornerLast gives.
  SortCornersByWeight(pattern.corners);
  *cornerLast = ReducedCornerLast(static_cast<int>(pattern.corners.size()) - 1);
  pattern.corners.resize(static_cast<size_t>(*cornerLast + 1));
  // Coincident elements give no feature: a pattern needs at least one.
  return BuildTriangleFeatures(pattern, *cornerLast, static_cast<int>(pattern.circles.size()) - 1, angleTolerance) &&
         !pattern.features.empty();
}

}  // namespace forvik
