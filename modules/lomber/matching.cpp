// color_match_average and color_match_dominant: a colour is learnt from the
// pattern frame, then regions of it are grown from seeds along parallel scan
// lines across the input frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "frame/scan_span.h"
#include "step.h"

namespace lomber {

namespace {

// Reported by OpenMatchFrames when input 2 names no pattern frame, when the host cannot return
// that frame, or when it returns null.
constexpr char16_t kPatternUndefined[] = u"Error: Pattern frame is undefined";
// Reported by MatchRegions after SeedAt sets tooComplex, which happens when the seed stack fills
// during Grow or when the results vector cannot be enlarged.
constexpr char16_t kTooComplex[] =
    u"Error: Inspected color region is too complex for analysis. Change parameters for matching";

// Every pixel of a 32-bit frame whose fourth byte is at least 128, as fn(r, g, b).
template <class Fn>
void ForOpaquePixels(Frame* f, const Fn& fn) {
  // The frame's depth serves as its height. Rows are read as packed 4-byte pixels with no padding
  // between rows.
  const int w = GetFrameWidth(f), d = GetFrameDepth(f);
  const uint8_t* data = GetFrameDataAddr(f);
  for (int y = 0; y < d; ++y) {
    // The row offset is computed in ptrdiff_t, so y * w * 4 does not overflow int on large frames.
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      // Pixels are stored in B, G, R, A byte order, so red comes from byte 2. Pixels with alpha
      // below 128 are skipped.
      if (p[3] >= 128) fn(p[2], p[1], p[0]);
    }
  }
}

// This is the Euclidean length of a 3-vector. It turns the per-channel deviations into one
// distance threshold; for example, {3, 4, 0} gives 5.
double Length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// ---- Pattern analyses --------------------------------------------------------------

void CIPStep::AnalyseAveragePattern() {
  // The pattern's opaque pixels are read three times: for the mean, for the spread around it, and
  // for how many pixels pass the test.
  const int mode = compareMode;
  double sum[3] = {}, sq[3] = {};
  int64_t n = 0;
  ForOpaquePixels(patternFrame, [&](int r, int g, int b) {
    const Vec3 u = Transform(mode, r, g, b);
    sum[0] += u.x, sum[1] += u.y, sum[2] += u.z;
    ++n;
  });
  // A pattern without an opaque pixel gives a zero reference rather than 0 / 0.
  const double count = n > 0 ? static_cast<double>(n) : 1.0;
  // The reference is the mean of the transformed components, so it depends on the compare mode.
  // ColorMatchAverage reanalyses whenever the mode changes.
  for (int c = 0; c < 3; ++c) reference[c] = sum[c] / count;
  reference[3] = 1.0;
  // The second pass sums squared differences from the mean. Dividing by the count, not count - 1,
  // gives the population standard deviation.
  ForOpaquePixels(patternFrame, [&](int r, int g, int b) {
    const Vec3 u = Transform(mode, r, g, b);
    const double d[3] = {u.x - reference[0], u.y - reference[1], u.z - reference[2]};
    for (int c = 0; c < 3; ++c) sq[c] += d[c] * d[c];
  });
  for (int c = 0; c < 3; ++c) {
    deviation[c] = std::sqrt(sq[c] / count);
    // scaledDeviation starts out unscaled. ColorMatchAverage rescales it by the user's tolerance
    // on every run.
    scaledDeviation[c] = deviation[c];
  }
  // For example, a deviation of {3, 4, 0} has length 5, and the threshold is 5 /
  // DistanceScale(mode).
  threshold = Length(deviation) / DistanceScale(mode);
  const Vec3 ref{reference[0], reference[1], reference[2]};
  const double limit = threshold;
  patternPixels = 0;
  // VectorTest adds 1 or 0 per pixel. SeedAt later rejects any region with fewer than a third of
  // this count.
  ForOpaquePixels(patternFrame, [&](int r, int g, int b) { patternPixels += VectorTest(mode, r, g, b, ref, limit); });
}

void CIPStep::AnalyseDominantPattern() {
  // The range starts inverted (low 360, high 0). It stays that way for grey patterns, which return
  // before DominantHue sets it.
  rangeLow = 360;
  rangeHigh = 0;
  binMax = 1;
  smoothedMax = 1;
  dominantBin = 0;
  std::fill(std::begin(histogram), std::end(histogram), 0);
  ForOpaquePixels(patternFrame, [&](int r, int g, int b) {
    int bin;
    if (IsGrey(r, g, b)) {
      bin = GreyBin(r, g, b);
    } else {
      const double h = ToHsl(r, g, b).h;
      // A hue of exactly 0 is left out of the histogram, so it cannot make bin 0 dominant.
      if (h == 0.0) return;
      bin = static_cast<int>(h);
    }
    // binMax starts at 1, so a bin needs two pixels to become dominant. On ties the bin that
    // reached the count first is kept. If no bin passes 1, dominantBin stays 0.
    if (++histogram[bin] > binMax) {
      binMax = histogram[bin];
      dominantBin = bin;
    }
  });
  // Grey bins start at kGreyBase. A grey dominant bin ends the analysis, and the hue and HSL
  // fields keep their earlier values.
  if (dominantBin >= kGreyBase) {
    greyPattern = true;
    return;
  }
  greyPattern = false;
  // Hue bins are rescaled to percent of the peak, computed in int64 so the product cannot
  // overflow. For example, 37 against a peak of 74 gives 50. Grey bins are not rescaled.
  for (int i = 0; i < kHueBins; ++i) histogram[i] = static_cast<int>(static_cast<int64_t>(histogram[i]) * 100 / binMax);
  binMax = 100;
  // DominantHue fills smoothed and returns the hue range around the dominant peak.
  const DominantResult d = DominantHue(histogram, smoothed);
  smoothedMax = 100;
  rangeLow = d.rangeLow;
  rangeHigh = d.rangeHigh;

  double sumL = 0, sumS = 0;
  int64_t n = 0;
  // Both range ends are inclusive.
  const auto inRange = [&](double h) { return rangeLow <= h && h <= rangeHigh; };
  ForOpaquePixels(patternFrame, [&](int r, int g, int b) {
    const Hsl p = ToHsl(r, g, b);
    if (!inRange(p.h)) return;
    sumL += p.l, sumS += p.s;
    ++n;
  });
  // When no pixel falls in the range, the means and tolerances keep their earlier values.
  if (n > 0) {
    meanLightness = sumL / n;
    meanSaturation = sumS / n;
    double sqL = 0, sqS = 0;
    ForOpaquePixels(patternFrame, [&](int r, int g, int b) {
      const Hsl p = ToHsl(r, g, b);
      if (!inRange(p.h)) return;
      sqL += (p.l - meanLightness) * (p.l - meanLightness);
      sqS += (p.s - meanSaturation) * (p.s - meanSaturation);
    });
    lightnessTolerance = std::sqrt(sqL / n);
    saturationTolerance = std::sqrt(sqS / n);
  }
  // The threshold is the half-width of the hue range. For example, a range of 20..40 gives a
  // threshold of 10 and a centre of 30.
  threshold = (rangeHigh - rangeLow) * 0.5;
  hueCentre = rangeLow + threshold;
  hueWindow = MakeHueWindow(hueCentre, threshold);
  // These limits are not clamped. ColorMatchDominant rebuilds them from the same means, clamped to
  // 0..1.
  hslLimits.minL = meanLightness - lightnessTolerance;
  hslLimits.maxL = meanLightness + lightnessTolerance;
  hslLimits.minS = meanSaturation - saturationTolerance;
  hslLimits.maxS = meanSaturation + saturationTolerance;
  patternPixels = 0;
  ForOpaquePixels(patternFrame,
                  [&](int r, int g, int b) { patternPixels += HslWindowTest(r, g, b, hslLimits, hueWindow); });
}

// ---- Region growing -----------------------------------------------------------------

bool CIPStep::Eligible(int x, int y) const {
  // The index is computed in int64, so y * width cannot overflow on large frames.
  const int64_t at = static_cast<int64_t>(y) * static_cast<int64_t>(width) + x;
  // A nonzero mask entry means the pixel is already part of a grown region or lies outside the
  // region; either way it cannot seed or extend a region.
  if (mask[static_cast<size_t>(at)]) return false;
  const uint8_t* p = inputPixels + 4 * at;
  // The input bytes are B, G, R, A, so the tests receive red from byte 2.
  if (compareMode == kModeHslWindow) return HslWindowTest(p[2], p[1], p[0], hslLimits, hueWindow);
  return VectorTest(compareMode, p[2], p[1], p[0], {reference[0], reference[1], reference[2]}, threshold);
}

bool CIPStep::Push(int x, int y) {
  // Entry 0 is never filled and the top is incremented before the store, so at most kSeedStackSize
  // - 1 seeds fit. A full stack returns false.
  if (seedTop >= kSeedStackSize - 1) return false;
  seedStack[++seedTop] = Seed{x, y};
  return true;
}

bool CIPStep::Grow(int x0, int y0) {
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // seedTop 0 marks an empty stack. Entry 0 acts as a sentinel, so the loop runs while seedTop >
  // 0.
  seedTop = 0;
  if (!Push(x0, y0)) return false;
  while (seedTop > 0) {
    const Seed s = seedStack[seedTop--];
    const int x = s.x;
    int row = s.y;
    while (row >= 0 && Eligible(x, row)) --row;
    ++row;
    // Each flag records that the neighbouring column already has a seed for the current run of
    // eligible pixels. This gives one push per run instead of one per pixel.
    bool spanLeft = false, spanRight = false;
    while (row < h && Eligible(x, row)) {
      const int64_t at = static_cast<int64_t>(row) * w + x;
      // Marking the pixel makes Eligible false for it, so no pixel is filled twice and the loop
      // ends. If Grow fails, pixels already marked stay marked.
      mask[static_cast<size_t>(at)] = 1;
      // With an overlay, each filled pixel is copied onto the cleared output frame.
      if (outputPixels) std::memcpy(outputPixels + 4 * at, inputPixels + 4 * at, 4);
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, row), maxY = std::max(maxY, row);
      sumX += x, sumY += row;
      ++regionPixels;
      if (x > 0) {
        const bool e = Eligible(x - 1, row);
        // A new seed is pushed only where an eligible run begins. The flag is cleared again at the
        // first ineligible pixel.
        if (!spanLeft && e) {
          if (!Push(x - 1, row)) return false;
          spanLeft = true;
        } else if (spanLeft) {
          spanLeft = e;
        }
      }
      if (x < w - 1) {
        const bool e = Eligible(x + 1, row);
        if (!spanRight && e) {
          if (!Push(x + 1, row)) return false;
          spanRight = true;
        } else if (spanRight) {
          spanRight = e;
        }
      }
      ++row;
    }
  }
  return true;
}

bool CIPStep::SeedAt(int x, int y) {
  // The counter runs across every pixel of every scan line. Only every scanStep-th pixel is tried;
  // with a scanStep of 5, that is pixels 5, 10, 15 and so on.
  ++scanCounter;
  // Returning true tells ScanLine to continue.
  if (scanCounter % scanStep != 0 || !Eligible(x, y)) return true;
  regionPixels = 0;
  sumX = sumY = 0;
  maxX = maxY = 0;
  // 65535 serves as the starting minimum, so the first filled pixel sets both minima.
  minX = minY = 65535;
  // A failed fill sets tooComplex and returns false, which stops the line scan. MatchRegions then
  // fails with kTooComplex.
  if (!Grow(x, y)) {
    tooComplex = 1;
    return false;
  }
  // For example, with a 40x20 pattern and 600 patternPixels, a region whose x extent is 19 fails
  // (19 < 20), and so does one with 199 pixels (597 < 600).
  if (std::abs(maxX - minX) < patternWidth * 0.5 || std::abs(maxY - minY) < patternHeight * 0.5 ||
      static_cast<int64_t>(regionPixels) * 3 < patternPixels)
    return true;  // too small: its pixels stay marked
  // Capacity grows by kResultGrowth. It is only raised after resize succeeds, and an allocation
  // failure is reported as too complex.
  if (resultCount >= resultCapacity) {
    try {
      results.resize(static_cast<size_t>(resultCapacity) + kResultGrowth);
    } catch (const std::bad_alloc&) {
      tooComplex = 1;
      return false;
    }
    resultCapacity += kResultGrowth;
  }
  // The centroid is the integer mean of the filled coordinates, truncated.
  results[static_cast<size_t>(resultCount++)] = ResultRecord{minX,
                                                             minY,
                                                             maxX,
                                                             maxY,
                                                             static_cast<int32_t>(sumX / regionPixels),
                                                             static_cast<int32_t>(sumY / regionPixels),
                                                             regionPixels};
  return true;
}

// ---- The runs ---------------------------------------------------------------------

// Steps 1 and 2 of both matching runs: input frame, region, pattern frame.
bool CIPStep::OpenMatchFrames(const RunArgs& a) {
  if (!InputFrame32(a, &inputFrame)) return false;
  width = GetFrameWidth(inputFrame);
  height = GetFrameDepth(inputFrame);
  bpp = 32;
  // pixelCount sizes the mask and the overlay clear.
  pixelCount = frame::TruncateToInt(width * height);
  inputPixels = GetFrameDataAddr(inputFrame);
  // A null region means the whole frame.
  region = InputRegion(a, 1);
  const frame::ParamName name = frame::InputName(a, 2);
  int32_t stamp = 0;
  patternFrame = nullptr;
  if (!name.ok || !GetInputFrameTimestamp(a.ctx, 63, name.c_str(), &patternFrame, &stamp) || !patternFrame)
    return a.fail(kPatternUndefined);
  patternBpp = GetFrameBPP(patternFrame);
  // The pattern must be 32-bit because ForOpaquePixels reads 4 bytes per pixel.
  if (patternBpp != 32) return a.fail(kFormatNotSupported);
  patternWidth = GetFrameWidth(patternFrame);
  patternHeight = GetFrameDepth(patternFrame);
  // The callers compare this stamp with patternStamp to decide whether the pattern must be
  // analysed again.
  newPatternStamp = stamp;
  return true;
}

bool CIPStep::ColorMatchAverage(const RunArgs& a) {
  if (!OpenMatchFrames(a)) return false;
  // The reference is stored in the transformed space of a mode, so a change of mode forces a new
  // analysis.
  const int modeBefore = compareMode;
  compareMode = 0;  // absent: the default, not the last run's
  double v;
  // Input 3 is read without a warning.
  if (InputNumber(a, 3, &v, false)) {
    const int mode = frame::TruncateToInt(v);
    if (mode < 0 || mode > 2) return a.fail(kIncorrectParameter);
    compareMode = mode;
  }
  if (!patternAnalysed || newPatternStamp != patternStamp || compareMode != modeBefore) {
    patternStamp = newPatternStamp;
    patternAnalysed = true;
    AnalyseAveragePattern();
  }
  // An absent tolerance leaves the deviation unscaled. For example, {2, 4, 4} with tolerance 1.5
  // becomes {3, 6, 6}, of length 9.
  double tolerance = 1.0;
  const bool given = InputNumber(a, 4, &tolerance);
  for (int c = 0; c < 3; ++c) scaledDeviation[c] = given ? deviation[c] * tolerance : deviation[c];
  // The threshold is rebuilt on every run, replacing the one the pattern analysis left.
  threshold = Length(scaledDeviation) / DistanceScale(compareMode);
  // One value sets both pattern dimensions, which changes the scan spacing, the line count and the
  // size filter.
  if (InputNumber(a, 5, &v)) patternWidth = patternHeight = v;
  return MatchRegions(a);
}

bool CIPStep::ColorMatchDominant(const RunArgs& a) {
  // The mode is set before anything else so that Eligible uses the HSL window test.
  compareMode = kModeHslWindow;
  if (!OpenMatchFrames(a)) return false;
  if (!patternAnalysed || newPatternStamp != patternStamp) {
    patternStamp = newPatternStamp;
    patternAnalysed = true;
    AnalyseDominantPattern();
  }
  // The given half-width holds for this run only; the pattern's stays.
  double halfWidth = threshold;
  InputNumber(a, 3, &halfWidth);
  hueWindow = MakeHueWindow(hueCentre, halfWidth);
  // Each tolerance defaults to the pattern's standard deviation. The limits are clamped to 0..1.
  double t = lightnessTolerance;
  InputNumber(a, 4, &t);
  hslLimits.minL = std::max(0.0, meanLightness - t);
  hslLimits.maxL = std::min(1.0, meanLightness + t);
  t = saturationTolerance;
  InputNumber(a, 5, &t);
  hslLimits.minS = std::max(0.0, meanSaturation - t);
  hslLimits.maxS = std::min(1.0, meanSaturation + t);
  return MatchRegions(a);
}

// Steps 7 to 14 of both matching runs.
bool CIPStep::MatchRegions(const RunArgs& a) {
  // The results buffer is allocated on first use at resultCapacity and kept between runs.
  if (results.empty()) results.resize(static_cast<size_t>(resultCapacity));
  mask.clear();
  // Releasing the old buffer before assign keeps two frame-sized masks from existing at once.
  mask.shrink_to_fit();
  mask.assign(static_cast<size_t>(pixelCount), 0);
  if (region) {
    // With a region, every pixel starts masked and only the region's pixels are unmasked, so
    // growth never leaves the region.
    std::fill(mask.begin(), mask.end(), 1);
    ScanRectangularRegion(inputFrame, region, 0, this, [](void* user, int x, int y, unsigned) -> bool {
      CIPStep& s = *static_cast<CIPStep*>(user);
      s.mask[static_cast<size_t>(static_cast<int64_t>(y) * static_cast<int64_t>(s.width) + x)] = 0;
      return true;
    });
  }

  overlay = false;
  showResults = true;
  InputFlag(a, 6, &overlay);
  InputFlag(a, 7, &showResults);
  outputPixels = nullptr;
  outputFrame = nullptr;
  if (overlay) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (!GetOutputFrame(a.ctx, 63, u"overlay", &outputFrame, w, h, 32) || !outputFrame ||
        GetFrameWidth(outputFrame) != w || GetFrameDepth(outputFrame) != h || GetFrameBPP(outputFrame) != 32)
      return a.fail(u"error get overlay");
    outputPixels = GetFrameDataAddr(outputFrame);
    // The overlay is cleared, so after Grow only matched pixels show.
    std::memset(outputPixels, 0, static_cast<size_t>(pixelCount) * 4);
  }

  scanCounter = 0;
  resultCount = 0;
  const int regionHeight = region ? frame::TruncateToInt(region->height) : static_cast<int>(height);
  // A pattern dimension of 0 or less has no scan lines; below 1 pixel the
  // count is held to four lines per row.
  if (!(patternHeight > 0.0)) return a.fail(kBadRegion);
  // For example, a region 300 tall with a pattern 40 tall gives 30 lines. With a pattern 0.5 tall
  // the count is min(2400, 1200) = 1200.
  const int lineCount = frame::TruncateToInt(std::min(4.0 * regionHeight / patternHeight, 4.0 * regionHeight));
  // With a pattern 40 wide, every 10th scanned pixel is tried.
  scanStep = frame::TruncateToInt(patternWidth * 0.25);
  if (scanStep <= 0) scanStep = 1;
  if (lineCount < 1) return a.fail(kBadRegion);

  // Only the lines near the frame: a region far past it costs no more.
  const frame::ScanSpan span = frame::ScanSpanInFrame(inputFrame, region, lineCount, false, 4);
  for (int i = span.first; i <= span.last; ++i) {
    TLine line{};
    int x0, y0, x1, y1;
    // Lines whose endpoints cannot be resolved are skipped.
    if (!GetScanRectangularRegionLine(inputFrame, region, span.count, i, 0.0, &x0, &y0, &x1, &y1)) continue;
    line = TLine{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)};
    // The flag is reset for each line so that only a failure on this line stops the run.
    tooComplex = 0;
    ScanLine(inputFrame, region, &line, 0, this,
             [](void* user, int x, int y, unsigned) -> bool { return static_cast<CIPStep*>(user)->SeedAt(x, y); });
    if (tooComplex) return a.fail(kTooComplex);
  }
  // A counter of zero means no pixel was scanned at all.
  if (scanCounter == 0) return a.fail(kBadRegion);

  const TColor colour = GetDrawColor(a.ctx, 1);
  const double thickness = GetDrawThickness(a.ctx, 1);
  const frame::ParamName count = frame::OutputName(a, 0);
  double* n = nullptr;
  if (count.ok && GetNumber(a.ctx, 63, count.c_str(), 0, &n) && n) *n = resultCount;
  const frame::ParamName centre = frame::OutputName(a, 1);
  // The centre output's highest index is resultCount - 1, or 0 when there are no results.
  if (centre.ok) SetObjectMaxIndex(a.ctx, 63, centre.c_str(), resultCount > 0 ? resultCount - 1 : 0);
  for (int k = 0; k < resultCount; ++k) {
    const ResultRecord& r = results[static_cast<size_t>(k)];
    TPoint* p = nullptr;
    if (centre.ok && GetPoint(a.ctx, 63, centre.c_str(), k, &p) && p)
      *p = TPoint{double(r.centroidX), double(r.centroidY)};
    if (showResults) {
      // The first rectangle is the bounding box, given by its centre and size. The second is a
      // pattern-sized box around the centroid.
      DrawRectangle(a.ctx, r.minX + (r.maxX - r.minX) / 2, r.minY + (r.maxY - r.minY) / 2, r.maxX - r.minX,
                    r.maxY - r.minY, 0.0, thickness, colour);
      DrawRectangle(a.ctx, r.centroidX, r.centroidY, patternWidth, patternHeight, 0.0, 1.0, colour);
    }
  }
  // With no results the run fails, after the count and centre outputs have been written.
  if (resultCount == 0) return a.fail(u"Color not found");
  return true;
}

}  // namespace lomber
