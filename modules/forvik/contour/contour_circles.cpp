// Border detection, tracing into point lists and the coarse-to-fine circle
// search over each traced contour.
#include <cstdlib>

#include "contour/chance.h"
#include "shapes_main.h"

namespace forvik {

// Callback for the border detector. The index is advanced before the write, so each call fills the
// next slot. When the index reaches capacity, storage grows to index + 257 entries, and the
// callback answers false if that fails. The slot is zeroed first, so an edge whose contrast cannot
// be counted, or is not strictly above the threshold, stays an all-zero sample. With threshold 20,
// a contrast of 20 leaves it zero.
bool CollectBorderEdgePoint(void* user, int x, int y, unsigned /*value*/) {
  auto* rec = static_cast<BorderScanRecord*>(user);
  auto* bd = static_cast<CBorderDetection*>(rec->owner);
  ++rec->index;
  if (rec->index >= bd->sampleCapacity && !bd->GrowSamples(rec->index + 257)) return false;
  const size_t i = static_cast<size_t>(rec->index);
  bd->sampleX[i] = 0;
  bd->sampleY[i] = 0;
  bd->sampleContrast[i] = 0;
  int contrast = 0;
  if (CBorderDetection::CountEdgeContrast(rec->frame, x, y, &contrast) && contrast > rec->threshold) {
    bd->sampleContrast[i] = contrast;
    bd->sampleX[i] = x;
    bd->sampleY[i] = y;
  }
  return true;
}

// The mark frame is resized to the source and reset to kFree before detection, so stamps from an
// earlier call or from TraceBorder are gone. Success means the detector set a last contour index.
bool CShapesMain::FindBorders(const Frame* source, const TRectangularRegion* region, void* ctx, int threshold,
                              int hLines, int vLines, bool show, Borders* out) {
  mark.Ensure(GetFrameWidth(source), GetFrameDepth(source));
  mark.Fill(kFree);
  DetectBorderInRectRegion(source, mark.get(), region, static_cast<CBorderDetection*>(this), ctx, threshold, hLines,
                           vLines, -1, show, CollectBorderEdgePoint, &out->lastContour, out->lengths, out->valid,
                           out->open);
  return out->lastContour != -1;
}

// Follows the labelled border from (x, y) with ScanBorder, stamping every visited pixel, the start
// included, with the current objectCount as the marker.
void CShapesMain::TraceBorder(int label, int x, int y, PointList* main, PointList* every32, int* lastX, int* lastY) {
  Frame* m = mark.get();
  const int marker = objectCount;
  // Far from every pixel, so that the first step may go any way.
  int prevX = -100, prevY = -100;
  AddPixelValue(m, x, y, static_cast<unsigned>(marker));
  for (int steps = 1; ScanBorder(m, m, label, &prevX, &prevY, &x, &y); ++steps) {
    AddPixelValue(m, x, y, static_cast<unsigned>(marker));
    // The start pixel is not listed. Steps 1, 3, 5 and so on go to the main list, 2 px apart;
    // steps 1, 33, 65 and so on go to the 32-list. A 70-step trace gives 35 and 3 points.
    if (main && steps % 2 == 1) main->push(static_cast<float>(x), static_cast<float>(y));
    if (every32 && steps % 32 == 1) every32->push(static_cast<float>(x), static_cast<float>(y));
  }
  // End points that still carry the traced label take the marker, the value the mark frame now
  // holds along this border.
  for (BorderEndPoint& e : endPoints) {
    if (e.label == label) e.label = marker;
  }
  *lastX = x;
  *lastY = y;
}

namespace {

// Every `every`-th entry of the main list.
void Subsample(const PointList& main, int every, PointList* out) {
  // Starts at index 0, and the main list's 2 px spacing times `every` gives the level's step:
  // every 4 yields an 8 px list, and 100 points give 25.
  out->clear();
  for (int k = 0; k < main.size(); k += every)
    out->push(main.xs[static_cast<size_t>(k)], main.ys[static_cast<size_t>(k)]);
}

constexpr int kMinSearchPoints = 8;

}  // namespace

// End points come in pairs, two per object. The loop bound uses `objects`, the count taken before
// tracing, since objectCount is rewritten inside the loop.
bool CShapesMain::DetectContourCircles(const Frame* source, const TRectangularRegion* region, void* ctx, int scanLines,
                                       int threshold, float tolerance, bool arcs, bool show, bool strict,
                                       int* lastCircle) {
  Borders borders;
  if (!FindBorders(source, region, ctx, threshold, scanLines, 0, show, &borders)) return false;
  candidates.clear();
  const int halfHeight = GetFrameDepth(source) / 2;
  const int objects = objectCount;
  int label = 0;
  for (int pos = 0; pos < kMaxEndPoints && pos / 2 < objects && pos / 2 < kLabelSlots; ++pos) {
    const int object = pos / 2;
    if (!borders.valid[object]) continue;
    const BorderEndPoint& start = endPoints[pos];
    const int sx = static_cast<int>(start.x), sy = static_cast<int>(start.y);
    // Only the first end of a pair reads the label from the mark frame. The second end is traced
    // with that same label, and objectCount then becomes it, which is the marker of the next
    // trace.
    if (pos % 2 == 0) GetPixelValue(mark.get(), sx, sy, &label);
    mainList.clear();
    list32.clear();
    int lastX = sx, lastY = sy;
    TraceBorder(label, sx, sy, &mainList, &list32, &lastX, &lastY);
    if (pos % 2 == 1) objectCount = label;
    // Closed when the trace ends within 4 px of its start on both axes: a start of (100, 50) and
    // an end of (103, 46) is closed, an end of (105, 50) is not.
    const bool closed = std::abs(lastX - sx) <= 4 && std::abs(lastY - sy) <= 4;

    // Coarse to fine, each step matching its list's spacing: the 32-list, then the main list every
    // 8, 4 and 2 points. The radius ranges overlap. For a frame 480 deep, halfHeight is 240, so
    // the 16 level searches radii 26 to 146.
    const struct Level {
      int step;
      float minRadius, maxRadius;
      int every;  // 0: the 32-list itself
    } levels[] = {{32, 53.5f, static_cast<float>(halfHeight), 0},
                  {16, 26.0f, static_cast<float>((halfHeight + 53) / 2), 8},
                  {8, 13.0f, 40.0f, 4},
                  {4, 0.0f, 20.0f, 2}};
    for (const Level& l : levels) {
      const PointList* sub = &list32;
      // The sub-list is rebuilt for each level from the main list, which coarser searches have
      // already blanked where they accepted an arc, so finer levels do not find those arcs again;
      // the 32-list is not blanked.
      if (l.every > 0) {
        Subsample(mainList, l.every, &subList);
        sub = &subList;
      }
      if (sub->size() < kMinSearchPoints) continue;
      // No minimum score, and corner rejection is off at every level.
      const ArcSearch search{l.step, l.minRadius, l.maxRadius, tolerance, closed, arcs, 0, false};
      FindContourCircles(*sub, &mainList, search, candidates, bisectors);
    }
  }
  // Each arc is judged on the contour it was found on, before merging: the
  // two borders of a thin stroke each lie on one of its edges, the circle
  // between them on neither.
  KeepMeaningfulCircles(source, candidates, arcs);
  if (candidates.empty()) return false;
  *lastCircle =
      candidates.size() == 1 ? 0 : MergeDuplicateCircles(candidates, static_cast<int>(candidates.size()) - 1, strict);
  return true;
}

}  // namespace forvik
