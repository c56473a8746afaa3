// Inner and outer calipers: the widest and narrowest object width along
// parallel horizontal scan lines of a region.
#include <cfloat>
#include <cmath>

#include "frame/input_params.h"
#include "frame/scan_span.h"
#include "run_io.h"
#include "scan_in_frame.h"
#include "shapes_main.h"

namespace forvik {

namespace {

// This message is returned when, in outer mode, the two ends of the middle line fall on opposite
// sides of the threshold.
constexpr std::u16string_view kMixedEnds =
    u"Error in defined threshold or rectangle - point at the beginning or at the end is below threshold and the "
    u"other is above threshold";

// Holds a width and the segment between the two points that produced it.
struct Extreme {
  float width;
  TLine line{};
};

// One scan from `from` to `to`; the first crossing, or `fallback` (when
// given) if the scan meets nothing.
bool Scan(CShapesMain& o, const Frame* f, const TRectangularRegion* region, double fx, double fy, double tx, double ty,
          const TPoint* fallback, TPoint* hit) {
  // Both coordinates are reset first so that a hit left from an earlier scan is not read as this
  // scan's result. Either coordinate other than -1 counts as a crossing.
  o.foundX = -1;
  o.foundY = -1;
  const TLine line{fx, fy, tx, ty};
  ScanLine(f, region, &line, 1, &o, FindFirstCrossing);
  if (o.foundX != -1 || o.foundY != -1) {
    *hit = {static_cast<double>(o.foundX), static_cast<double>(o.foundY)};
    return true;
  }
  // With no fallback, a scan that meets nothing fails the whole line.
  if (!fallback) return false;
  *hit = *fallback;
  return true;
}

void DrawCaliper(void* ctx, const TLine& l, float width) {
  // The text label is drawn only at drawing level 2 or above. Otherwise -1 and an empty string are
  // passed.
  const bool labelled = GetDrawingLevel(ctx) >= 2;
  const std::u16string text = Label("%.2f", static_cast<double>(width));
  DrawDimension(ctx, l.x0, l.y0, l.x1, l.y1, labelled ? 128 : -1, labelled ? text.c_str() : u"", 0.0,
                GetDrawThickness(ctx, 1), GetDrawColor(ctx, 1));
}

}  // namespace

bool CCaliper::Run(const RunArgs& a) {
  Frame* f = InputFrameAt(a, 0);
  if (!f) return a.fail(kNoSourceFrame);
  const TRectangularRegion* region = RegionAt(a, 1);
  const int height = region ? frame::TruncateToInt(region->height) : GetFrameDepth(f);
  // The default is one eighth of the height: a region 100 high gives 12 lines, and a frame 40 deep
  // gives 5.
  const int fallbackLines = region ? frame::TruncateToInt(region->height * 0.125) : height / 8;
  int lines = fallbackLines;
  // The input is used only when it truncates to at least 1, so 0.5 falls back to the default.
  if (const double* n = NumberAt(a, 2); n && frame::TruncateToInt(*n) >= 1) lines = frame::TruncateToInt(*n);
  // A region under 8 rows still gets one line rather than none.
  if (lines < 1) lines = 1;
  threshold = 128;
  // The threshold input is a fraction scaled to 0 to 255; for example, 0.5 gives 127.
  if (const double* t = NumberAt(a, 3)) threshold = frame::TruncateToInt(*t * 255.0);
  const bool show = FlagAt(a, 4, true);

  // FLT_MIN is the smallest positive float, so any positive width replaces it. widest keeps it
  // only if no line was measured.
  Extreme widest{FLT_MIN}, narrowest{FLT_MAX};

  // A middle line that misses the frame decides nothing: the run then seeks
  // a dark object, as a new object would, whatever ran before.
  objectBright = false;
  ScanLineInFrame l;
  const frame::ScanSpan span = frame::ScanSpanInFrame(f, region, lines);
  if (LineInFrame(f, region, span.count, span.count / 2, &l)) {
    if (inner()) {
      int mid = -1;
      GetPixelValue(f, l.midX, l.midY, &mid);
      objectBright = mid < threshold;
    } else {
      int v0 = -1, v1 = -1;
      GetPixelValue(f, l.x0, l.y0, &v0);
      GetPixelValue(f, l.x1, l.y1, &v1);
      // Equality with the threshold counts as neither side. For example, v0=100 and v1=128 with
      // threshold 128 do not fail.
      if ((v0 < threshold && v1 > threshold) || (v0 > threshold && v1 < threshold)) return a.fail(kMixedEnds);
      objectBright = v0 < threshold;
    }
  }

  for (int i = span.first; i <= span.last; ++i) {
    if (!LineInFrame(f, region, span.count, i, &l)) continue;
    const TPoint start{static_cast<double>(l.x0), static_cast<double>(l.y0)};
    const TPoint end{static_cast<double>(l.x1), static_cast<double>(l.y1)};
    const TPoint middle{l.middleX, l.middleY};
    TPoint p1, p2;
    bool ok;
    // Inner mode scans outward from the middle with the line ends as fallbacks, so a line with no
    // crossing measures the full span. Outer mode scans inward from both ends with no fallback, so
    // a miss skips the line.
    if (inner()) {
      ok = Scan(*this, f, region, middle.x, middle.y, end.x, end.y, &end, &p1) &&
           Scan(*this, f, region, middle.x, middle.y, start.x, start.y, &start, &p2);
    } else {
      ok = Scan(*this, f, region, start.x, start.y, end.x, end.y, nullptr, &p1) &&
           Scan(*this, f, region, end.x, end.y, start.x, start.y, nullptr, &p2);
    }
    if (!ok) continue;
    const float d = static_cast<float>(std::hypot(p1.x - p2.x, p1.y - p2.y));
    // This also rejects zero and NaN widths.
    if (!(d > 0)) continue;
    const TLine line{p2.x, p2.y, p1.x, p1.y};
    if (d > widest.width) widest = {d, line};
    if (d < narrowest.width) narrowest = {d, line};
  }

  const bool measured = widest.width != FLT_MIN;
  WriteNumber(a, 0, measured ? widest.width : 0.0);
  WriteNumber(a, 1, measured ? narrowest.width : 0.0);
  // All four outputs are written before the failure check, so an unmeasured run reports zeros.
  WriteLine(a, 2, measured ? widest.line : TLine{});
  WriteLine(a, 3, measured ? narrowest.line : TLine{});
  if (!measured) return a.fail(kNoBoundaryPoints);

  if (show) {
    DrawCaliper(a.ctx, narrowest.line, narrowest.width);
    // The widest caliper is drawn only when it differs from the narrowest, so a single measured
    // width is drawn once.
    if (widest.width != narrowest.width) DrawCaliper(a.ctx, widest.line, widest.width);
  }
  return true;
}

}  // namespace forvik
