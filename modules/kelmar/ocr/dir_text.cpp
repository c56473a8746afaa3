#include "ocr/dir_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/image_stats.h"
#include "frame/input_params.h"
#include "frame/run_args.h"
#include "ocr/dust_filter.h"
#include "ocr/text_angle_choice.h"
#include "region_in_frame.h"

namespace kelmar {

namespace {

enum Input { kInFrame = 0, kInRegion = 1, kInThreshold = 2, kInNegative = 3 };

constexpr std::u16string_view kNoText = u"Text not found";
constexpr std::u16string_view kOutOfFrame = u"error: Region is defined out of frame";
// Per mille of clear lines the best angle must have above the median angle.
constexpr int kMinPeak = 120;

struct CopyRecord {
  uint8_t* rows;
  uint8_t* inRegion;  // side x side flags: the region's pixels
  int side;
  ptrdiff_t stride;
  double cx, cy;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;  // the pixels copied
};

// Region pixels go to the work frame with the region's centre at its centre.
bool CopyRegionPixel(void* user, int x, int y, unsigned value) {
  CopyRecord* c = static_cast<CopyRecord*>(user);
  const int row = static_cast<int>(y - c->cy + c->side / 2.0);
  const int col = x - static_cast<int>(c->cx) + static_cast<int>(c->side / 2.0);
  if (row >= 0 && row < c->side && col >= 0 && col < c->side) {
    c->rows[row * c->stride + col] = static_cast<uint8_t>(value);
    c->inRegion[static_cast<size_t>(row) * c->side + col] = 1;
    c->x0 = std::min(c->x0, col), c->x1 = std::max(c->x1, col);
    c->y0 = std::min(c->y0, row), c->y1 = std::max(c->y1, row);
  }
  return true;
}

// One worker's scan state: the threshold, the polarity and its own hit flag.
struct ScanRecord {
  int threshold;
  bool negative;
  bool hit;
};

bool DetectTextPixel(void* user, int, int, unsigned value) {
  ScanRecord* s = static_cast<ScanRecord*>(user);
  const int v = static_cast<int>(value);
  if (s->negative ? v < s->threshold : v > s->threshold) return true;
  s->hit = true;
  return false;
}

// The region, its sides already cut to the frame's reach, holds no pixel of
// the frame: its centre lies further from the frame than half its diagonal
// (and a pixel). Such a centre may lie beyond any int the work frame's
// placement converts it to.
bool MissesFrame(const TRectangularRegion& r, int width, int depth) {
  const double halfDiagonal = 0.5 * std::hypot(r.width, r.height) + 1;
  const double dx = std::max({0.0, -r.cx, r.cx - width}), dy = std::max({0.0, -r.cy, r.cy - depth});
  return !(std::hypot(dx, dy) <= halfDiagonal);
}

// The length of a line's crossing of the region, in pixels along it. (The
// pixels of a walk, one per step of the longer axis, fall short of it by
// the cosine of the line's angle: steeper lines then had to be the longer
// to count, the clear lines through the gaps between lines of text near the
// region's corners dropped out, and the peak leaned toward 0 by degrees.)
double CrossingLength(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0) + 1; }

// The region pixels a line must cross to count: half the long side, or less
// at angles where no line through a thin region is that long. Lines that
// clip a corner are short and clear by chance, more of them the steeper the
// angle.
int MinCrossing(double w, double h, int degrees) {
  const double t = std::abs(degrees) * M_PI / 180;
  const double longest = std::min(std::cos(t) > 0 ? w / std::cos(t) : w, std::sin(t) > 0 ? h / std::sin(t) : w);
  return std::max(1, frame::TruncateToInt(std::min(std::max(w, h) / 2, 0.8 * longest)));
}

}  // namespace

bool CMatchDirText::Run(const frame::RunArgs& a) {
  Frame* input = nullptr;
  if (!frame::InputFrame(a, kInFrame, &input)) return a.fail(u"error: Cannot get input frame");
  const int width = GetFrameWidth(input), depth = GetFrameDepth(input);

  TRectangularRegion region{width * 0.5, depth * 0.5, static_cast<double>(width), static_cast<double>(depth), 0.0};
  const frame::ParamName regionName = frame::InputName(a, kInRegion);
  int maxIndex = -1;
  if (regionName.ok && GetObjectMaxIndex(a.ctx, 63, regionName.c_str(), &maxIndex) && maxIndex >= 0) {
    TRectangularRegion* r = nullptr;
    if (!GetRectangularRegion(a.ctx, 63, regionName.c_str(), 0, &r) || !r) return false;
    region = RegionPartInFrame(*r, width, depth);
    frame::WarnArrayInput(a.ctx, 63, regionName.c_str());
    if (MissesFrame(region, width, depth)) return a.fail(kOutOfFrame);
  }

  float threshold = 0;
  const frame::ParamName thresholdName = frame::InputName(a, kInThreshold);
  double* t = nullptr;
  // Not a number counts as not given: the threshold is then automatic.
  if (thresholdName.ok && GetNumber(a.ctx, 63, thresholdName.c_str(), 0, &t) && t && !std::isnan(*t)) {
    const float v = static_cast<float>(*t);
    if (v > 1) {
      frame::WarnRealParameterCorrected(a.ctx, 63, thresholdName.c_str(), v, 1.0f);
      threshold = 255;
    } else if (v < 0) {
      frame::WarnRealParameterCorrected(a.ctx, 63, thresholdName.c_str(), v, 0.0f);
      threshold = 0;
    } else {
      threshold = v * 255.0f;
    }
    frame::WarnArrayInput(a.ctx, 63, thresholdName.c_str());
  } else {
    threshold = static_cast<float>(frame::AutoThreshold(input, &region));
    // 0 is a plain region: no text to take a direction from.
    if (threshold == 0) return a.fail(kNoText);
  }

  bool negative = false;
  const frame::ParamName negativeName = frame::InputName(a, kInNegative);
  bool* flag = nullptr;
  if (negativeName.ok && GetFlag(a.ctx, 63, negativeName.c_str(), 0, &flag) && flag) {
    negative = *flag;
    frame::WarnArrayInput(a.ctx, 63, negativeName.c_str());
  }

  const double w = region.width, h = region.height;
  const int side = frame::TruncateToInt(std::sqrt(2 * (w * w + h * h)) + 3);
  const int lines = frame::TruncateToInt(std::sqrt(w * w + h * h) + 3);
  const ptrdiff_t stride = (side + 3) & ~3;
  workFrame_.assign(static_cast<size_t>(GetFrameSizeParam(side, side, 8)), 0);
  InitFrameDIB(workFrame_.data(), side, side, 8);
  Frame* work = reinterpret_cast<Frame*>(workFrame_.data());
  uint8_t* rows = GetFrameDataAddr(work);
  // The margins take the background's value of the polarity.
  for (int y = 0; y < side; ++y) std::memset(rows + y * stride, negative ? 0 : 255, static_cast<size_t>(side));
  inRegion_.assign(static_cast<size_t>(side) * side, 0);
  CopyRecord copy{rows, inRegion_.data(), side, stride, region.cx, region.cy};
  ScanRectangularRegion(input, &region, 1, &copy, CopyRegionPixel);
  const int level = frame::TruncateToInt(threshold);
  // Only the region's pixels can hold a speck; a rim of one pixel around them
  // shows the blobs touching its edge.
  if (copy.x1 >= 0) {
    const int x0 = std::max(0, copy.x0 - 1), y0 = std::max(0, copy.y0 - 1);
    const int x1 = std::min(side - 1, copy.x1 + 1), y1 = std::min(side - 1, copy.y1 + 1);
    const SpeckPlane plane{rows + y0 * stride + x0,
                           stride,
                           inRegion_.data() + static_cast<ptrdiff_t>(y0) * side + x0,
                           side,
                           x1 - x0 + 1,
                           y1 - y0 + 1};
    DropSpecks(plane, level, negative, negative ? 0 : 255, &labels_);
  }

  // The copy moves the region by whole pixels; a line's crossing of it is
  // its part inside this rectangle. The margins are neither text nor ground,
  // so a line that only grazes the region proves nothing.
  const TRectangularRegion placed{region.cx + (static_cast<int>(side / 2.0) - static_cast<int>(region.cx)),
                                  region.cy + std::floor(side / 2.0 - region.cy), w, h, region.angle};
  int counts[kTrialAngles] = {};
  bool anyHit[kTrialAngles] = {};
  frame::ForEach(kTrialAngles, 1, frame::Threads(), [&](int i) {
    const TRectangularRegion trial{static_cast<double>(side / 2), static_cast<double>(side / 2),
                                   static_cast<double>(lines), static_cast<double>(lines), region.angle + (i - 45)};
    const int minCrossing = MinCrossing(w, h, i - 45);
    ScanRecord scan{level, negative, false};
    int clear = 0, across = 0;
    for (int line = lines - 1; line >= 0; --line) {
      int x0, y0, x1, y1;
      // A line the host cannot place is not counted.
      if (!GetScanRectangularRegionLine(work, &trial, lines, line, 0.0, &x0, &y0, &x1, &y1)) continue;
      double cx0, cy0, cx1, cy1;
      if (!ClipLine(work, &placed, x0, y0, x1, y1, &cx0, &cy0, &cx1, &cy1)) continue;
      if (CrossingLength(cx0, cy0, cx1, cy1) < minCrossing) continue;
      ++across;
      // The whole line's pixels inside the region, as the clipped segment
      // would step through others.
      const TLine l{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)};
      scan.hit = false;
      ScanLine(work, &placed, &l, 1, &scan, DetectTextPixel);
      if (!scan.hit) ++clear;
      anyHit[i] = anyHit[i] || scan.hit;
    }
    // Per mille of the lines across the region: more lines cross it near its
    // long side, which must not win by number alone. A share of a handful of
    // lines, where a thin region is steep, is chance.
    counts[i] = across > 0 && across > std::min(w, h) / 2 ? static_cast<int>(int64_t{clear} * 1000 / across) : 0;
  });

  // No text pixel on any line, or a profile without a peak: no direction.
  if (std::none_of(anyHit, anyHit + kTrialAngles, [](bool b) { return b; }) || !HasClearPeak(counts, kMinPeak))
    return a.fail(kNoText);
  const double angle = ChooseTextAngle(counts);
  const frame::ParamName out = frame::OutputName(a, 0);
  double* p = nullptr;
  if (out.ok && GetNumber(a.ctx, 63, out.c_str(), 0, &p) && p) {
    *p = angle;
    SetObjectMaxIndex(a.ctx, 63, out.c_str(), 0);
  }
  return true;
}

}  // namespace kelmar
