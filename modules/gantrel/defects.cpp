#include "defects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "border_refine.h"

namespace gantrel {

namespace {

enum DefectsInput { kFrameIn, kRegionIn, kLinesIn, kGradientIn, kFilteredIn, kDamageIn, kShowIn };
enum DefectsOutput { kCountOut, kPositionsOut };

constexpr std::u16string_view kUnsuitable = u"error: Input frame does not have suitable characteristics";

bool CollectBorderEdgePoint(void* user, int x, int y, unsigned) {
  auto* record = static_cast<BorderScanRecord*>(user);
  // The owner is the method object; its border part holds the samples.
  CBorderDetection* bd = static_cast<CDefects*>(record->owner);
  const int i = ++record->index;
  if (i >= bd->sampleCapacity && !bd->GrowSamples(i + 256)) return true;
  bd->sampleX[i] = bd->sampleY[i] = bd->sampleContrast[i] = 0;
  int contrast = 0;
  if (!CBorderDetection::CountEdgeContrast(record->frame, x, y, &contrast) || contrast <= record->threshold) {
    return true;
  }
  bd->sampleContrast[i] = contrast;
  bd->sampleX[i] = x;
  bd->sampleY[i] = y;
  return true;
}

}  // namespace

float CDefects::Turn(float from, float to) {
  float t = to - from;
  if (t < -180.0f) t += 360.0f;
  if (t > 180.0f) t -= 360.0f;
  return t;
}

bool CDefects::EnsureMarkFrame(int width, int depth) {
  if (markStore_.empty() || width != frameWidth_ || depth != frameDepth_) {
    const int bytes = GetFrameSizeParam(width, depth, 8);
    if (bytes <= 0) return false;
    markStore_.assign((static_cast<size_t>(bytes) + 7) / 8, 0);
    InitFrameDIB(markStore_.data(), width, depth, 8);
    frameWidth_ = width;
    frameDepth_ = depth;
  }
  const FrameRows rows(reinterpret_cast<Frame*>(markStore_.data()));
  for (int y = 0; y < rows.depth; ++y) std::memset(rows.row(y), CBorderDetection::kFree, rows.stride);
  return true;
}

float CDefects::Direction(int i, int n) const {
  // Sums about the window's oldest point: the places are sub-pixel and the
  // frame may be thousands of pixels wide.
  const size_t oldest = Wrap(i - n), newest = Wrap(i);
  const double ox = pointX_[oldest], oy = pointY_[oldest];
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (int k = i - n + 1; k <= i; ++k) {
    const double x = pointX_[Wrap(k)] - ox, y = pointY_[Wrap(k)] - oy;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  constexpr double kDegrees = 57.29577951308232;
  const double dx = n * sxx - sx * sx, dy = n * syy - sy * sy, dxy = n * sxy - sx * sy;
  // n Sxx - Sx Sx is n^2 times the variance of x.
  const double deviation = std::sqrt(std::max(dx, 0.0)) / n;
  // The fitted line: y on x where x spreads enough, else x on y; it points
  // the way the trace runs, from the oldest point to the newest.
  double vx = 0, vy = 1;
  if (std::fabs(dx) >= 3.0 * n && deviation >= 0.055 * n) {
    vx = 1;
    vy = dxy / dx;
  } else if (std::fabs(dy) >= 0.01) {
    vx = dxy / dy;
  }
  const double ux = pointX_[newest] - ox, uy = pointY_[newest] - oy;
  if (vx * ux + vy * uy < 0) vx = -vx, vy = -vy;
  return static_cast<float>(std::atan2(vy, vx) * kDegrees);
}

size_t CDefects::Wrap(int k) const {
  const int length = static_cast<int>(pointX_.size());
  return static_cast<size_t>(closed_ ? ((k % length) + length) % length : k);
}

void CDefects::Residuals(int n, int half) {
  // The turning over the last half turns, less what the border's own smooth
  // course turns over as many: a circle turns all the way round, a defect
  // only where it is. The smooth course's rate is the median rate of the
  // full sums within 2n turns either side, which the few sums a notch or a
  // corner makes do not move.
  const int count = static_cast<int>(turns_.size());
  sums_.assign(count, 0.0f);
  float sum = 0.0f;
  const int first = closed_ ? -half + 1 : 0;
  for (int k = first; k < count; ++k) {
    sum += turns_[Cyclic(k, count)];
    if (k - half >= first) sum -= turns_[Cyclic(k - half, count)];
    if (k >= 0) sums_[k] = sum;
  }
  const auto full = [&](int k) { return closed_ || k >= half - 1; };
  residuals_.assign(count, 0.0f);
  for (int k = 0; k < count; ++k) {
    rates_.clear();
    const int reach = static_cast<int>(std::min<int64_t>(2 * int64_t{n}, closed_ ? (count - 1) / 2 : count));
    for (int j = k - reach; j <= k + reach; ++j) {
      if (!closed_ && (j < 0 || j >= count)) continue;
      const int c = Cyclic(j, count);
      if (full(c)) rates_.push_back(sums_[c] / static_cast<float>(half));
    }
    float rate = 0.0f;
    if (!rates_.empty()) {
      const auto mid = rates_.begin() + static_cast<std::ptrdiff_t>(rates_.size() / 2);
      std::nth_element(rates_.begin(), mid, rates_.end());
      rate = *mid;
    }
    const int terms = closed_ ? half : std::min(k + 1, half);
    residuals_[k] = sums_[k] - rate * static_cast<float>(terms);
  }
}

bool CDefects::Run(const RunArgs& a) {
  Frame* frame = InputFrame(a, kFrameIn);
  if (!frame) return a.fail(kNoInputFrame);
  const int width = GetFrameWidth(frame), depth = GetFrameDepth(frame);
  const TRectangularRegion* region = InputElement<TRectangularRegion>(a, kRegionIn, GetRectangularRegion);
  WarnArray(a, kRegionIn);

  int gradientLevel = 72;
  if (const double* p = NumberInput(a, kGradientIn)) {
    gradientLevel = frame::TruncateToInt(*p * 360.0);
    const ParamName n = InputName(a, kGradientIn);
    if (gradientLevel > 360) {
      gradientLevel = 360;
      frame::WarnRealParameterCorrected(a.ctx, 63, n.c_str(), *p, 1.0f);
    } else if (gradientLevel < 36) {
      gradientLevel = 36;
      frame::WarnRealParameterCorrected(a.ctx, 63, n.c_str(), *p, 0.1f);
    }
  }
  WarnArray(a, kGradientIn);
  int lines = 1;
  if (const double* p = NumberInput(a, kLinesIn)) {
    const int asked = frame::TruncateToInt(*p);
    const int most = std::min(frame::TruncateToInt(AcrossRegion(frame, region)), kMaxOutputElements);
    lines = std::max(std::min(asked, most), 1);
    if (lines != asked) WarnIntCorrected(a, kLinesIn, asked, lines);
  }
  WarnArray(a, kLinesIn);
  int n = 10;
  if (const double* p = NumberInput(a, kFilteredIn)) {
    n = frame::TruncateToInt(*p);
    if (n < 5) {
      WarnIntCorrected(a, kFilteredIn, n, 5);
      n = 5;
    }
  }
  WarnArray(a, kFilteredIn);
  float damage = 15.0f;
  if (const double* p = NumberInput(a, kDamageIn)) damage = static_cast<float>(*p * 80.0);
  WarnArray(a, kDamageIn);
  const bool* showIn = FlagInput(a, kShowIn);
  const bool show = showIn ? *showIn : true;
  WarnArray(a, kShowIn);

  FrameRows overlay;
  if (show) {
    Frame* f = nullptr;
    if (GetOutputFrame(a.ctx, 63, u"overlay", &f, width, depth, 32) && f && GetFrameWidth(f) == width &&
        GetFrameDepth(f) == depth && GetFrameBPP(f) == 32) {
      overlay = FrameRows(f);
    }
  }
  if (!EnsureMarkFrame(width, depth)) return a.fail(kUnsuitable);
  Frame* mark = reinterpret_cast<Frame*>(markStore_.data());

  int endCount = -1;
  int lengths[kLabelSlots];
  bool valid[kLabelSlots], open[kLabelSlots];
  DetectBorderInRectRegion(frame, mark, region, static_cast<CDefects*>(this), nullptr, gradientLevel, lines, 0, 0,
                           false, CollectBorderEdgePoint, &endCount, lengths, valid, open);
  if (endCount < 0) return a.fail(kUnsuitable);

  // Only border 0 is evaluated. Walked pixels take the object count as their
  // mark, which is no border's label, so the walk never turns back on itself
  // and ends after at most every pixel of the border.
  const int label = 0;
  const unsigned walked = static_cast<unsigned>(objectCount);
  int x = static_cast<int>(endPoints[0].x), y = static_cast<int>(endPoints[0].y);
  int prevX = -1, prevY = -1;
  AddPixelValue(mark, x, y, walked);
  traceX_.clear();
  traceY_.clear();
  while (ScanBorder(mark, mark, label, &prevX, &prevY, &x, &y)) {
    traceX_.push_back(x);
    traceY_.push_back(y);
    if (overlay.frame && x >= 0 && y >= 0 && x < overlay.width && y < overlay.depth) {
      uint8_t* px = overlay.row(y) + 4 * x;
      px[0] = 0;
      px[1] = 255;
      px[2] = 0;
      px[3] = 255;
    }
    AddPixelValue(mark, x, y, walked);
  }

  // A walk that ends beside its start went round a closed border: its start
  // joins the trace and the directions run on round the join, so that a
  // defect there is seen whole like any other.
  const int startX = static_cast<int>(endPoints[0].x), startY = static_cast<int>(endPoints[0].y);
  closed_ = static_cast<int>(traceX_.size()) / 2 >= n && std::abs(traceX_.back() - startX) <= 1 &&
            std::abs(traceY_.back() - startY) <= 1;
  if (closed_) {
    traceX_.insert(traceX_.begin(), startX);
    traceY_.insert(traceY_.begin(), startY);
  }
  const int length = static_cast<int>(traceX_.size());
  // A window longer than an open trace finds nothing; held to just past it so
  // that the places reckoned from it below stay within an int.
  if (!closed_) n = std::min(n, length + 1);
  pointX_.resize(traceX_.size());
  pointY_.resize(traceY_.size());
  RefineBorderPoints(frame, traceX_.data(), traceY_.data(), traceX_.size(), pointX_.data(), pointY_.data());

  directions_.clear();
  if (closed_) {
    for (int i = n; i < n + length; i += 2) directions_.push_back(Direction(i, n));
  } else if (n < length) {
    for (int i = n + n % 2; i < length; i += 2) directions_.push_back(Direction(i, n));
  }
  turns_.clear();
  const int dirs = static_cast<int>(directions_.size());
  for (int k = 0; k + 1 < dirs; ++k) turns_.push_back(Turn(directions_[k], directions_[k + 1]));
  if (closed_ && dirs > 1) turns_.push_back(Turn(directions_[dirs - 1], directions_[0]));

  const int half = n / 2;
  const int count = static_cast<int>(turns_.size());
  Residuals(n, half);
  // The sum of turn k compares the window ending at point base + 2 (k + 1)
  // with the one half turns (n points) before it: a defect starts where the
  // newer window's centre meets it and has settled where the older one's
  // has left it. Places count on round a closed border.
  const int base = closed_ ? n : n + n % 2;
  const auto place = [&](int k, bool older) { return base + 2 * (k + 1 - (older ? half : 0)) - half; };
  const auto pixelOf = [&](int p) { return closed_ ? Cyclic(p, length) : std::clamp(p, 0, length - 1); };
  // A closed border is read once round from a turn outside any defect.
  int from = 0;
  if (closed_) {
    while (from < count && std::fabs(residuals_[from]) >= 0.7f * damage) ++from;
    from = from == count ? 0 : from + 1;
  }
  // Each stretch where the sum exceeds the threshold: a sharp turn at one
  // point keeps it above from the turn where the newer window's centre
  // reaches the point to the one where the older's leaves it. A stretch too
  // short for that turned less, somewhere between the two.
  spans_.clear();
  bool inDefect = false;
  for (int step = 0; step < count; ++step) {
    const int k = from + step;
    const float r = std::fabs(residuals_[closed_ ? Cyclic(k, count) : k]);
    if (!inDefect && r > damage) {
      inDefect = true;
      spans_.push_back({place(k, false), 0});
    }
    if (inDefect && (r < 0.7f * damage || step == count - 1)) {
      inDefect = false;
      auto& [first, last] = spans_.back();
      last = place(k, true);
      if (last < first) first = last = (first + last) / 2;
    }
  }
  // Stretches less than two windows apart are one defect: a notch turns at each
  // of its corners, and the sum falls back between them.
  size_t kept = 0;
  for (size_t j = 0; j < spans_.size(); ++j) {
    if (kept > 0 && spans_[j].first - spans_[kept - 1].second <= 2 * n) {
      spans_[kept - 1].second = std::max(spans_[kept - 1].second, spans_[j].second);
    } else {
      spans_[kept++] = spans_[j];
    }
  }
  spans_.resize(kept);
  // Round a closed border the last stretch may be the first one's start.
  if (closed_ && kept > 1 && spans_[0].first + length - spans_[kept - 1].second <= 2 * n) {
    spans_[kept - 1].second = std::max(spans_[kept - 1].second, spans_[0].second + length);
    spans_.erase(spans_.begin());
  }
  defects_.clear();
  const double thickness = GetDrawThickness(a.ctx, 1);
  const TColor color = GetDrawColor(a.ctx, 1);
  for (const auto& [first, last] : spans_) {
    const int p = pixelOf(first), q = pixelOf(last);
    defects_.push_back({double(traceX_[p]), double(traceY_[p]), double(traceX_[q]), double(traceY_[q])});
    if (show) DrawLine(a.ctx, traceX_[p], traceY_[p], traceX_[q], traceY_[q], thickness, color);
  }

  const int found = static_cast<int>(defects_.size());
  if (double* c = OutputElement<double>(a, kCountOut, GetNumber, 0)) *c = found;
  SetOutputMaxIndex(a, kCountOut, 0);
  OutputElement<TLine>(a, kPositionsOut, GetLine, 0);
  SetOutputMaxIndex(a, kPositionsOut, found - 1);
  for (int k = 0; k < found; ++k) {
    if (TLine* l = OutputElement<TLine>(a, kPositionsOut, GetLine, k)) *l = defects_[k];
  }
  return true;
}

}  // namespace gantrel
