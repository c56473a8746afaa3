// The pattern model of CPatternMatch: histograms, sample sets, their
// statistics, and the angle and extent tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/image_stats.h"
#include "pattern/box_mean.h"
#include "pattern/colour_sums.h"
#include "pattern/pattern_match.h"
#include "pattern/sampling.h"

namespace kelmar {

namespace {

constexpr float kDegToRad = static_cast<float>(0.017453292519943295);

constexpr std::u16string_view kTooSmall =
    u"error: Pattern is too small or it has few pixels with alpha channel greater than 127";
constexpr std::u16string_view kNoDetails = u"error: Pattern must have some details";
constexpr std::u16string_view kNoColourDetails = u"error: Pattern must have some details in each color (R, G and B)";

// What a copy displaced between the points and angles tried should still
// score against the pattern in stage 1.
constexpr double kCoarseTarget = 0.75;

int RoundScaled(float v) { return v > 0 ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f); }

float Clamp(double v, float lo, float hi) { return std::clamp(static_cast<float>(v), lo, hi); }

}  // namespace

void CPatternMatch::BuildAngleTables() {
  const int a = angleCount();
  sinTable_.resize(a);
  cosTable_.resize(a);
  for (int r = 0; r < a; ++r) {
    const float rad = static_cast<float>(angleStart_ + r * coarseStep_) * kDegToRad;
    sinTable_[r] = RoundScaled(1024.0f * std::sin(rad));
    cosTable_[r] = RoundScaled(1024.0f * std::cos(rad));
  }
}

// One walk over the pattern: the histograms, and every counted pixel kept
// for the refinement of matches on all of them (the grey method's value, or
// R, G and B).
void CPatternMatch::ReadPatternPixels(const Frame* pattern) {
  std::fill(std::begin(histGrey_), std::end(histGrey_), 0);
  std::fill(std::begin(histRed_), std::end(histRed_), 0);
  std::fill(std::begin(histGreen_), std::end(histGreen_), 0);
  std::fill(std::begin(histBlue_), std::end(histBlue_), 0);
  const int bpp = GetFrameBPP(pattern);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(pattern));
  const int w = patternWidth_, h = patternHeight_;
  const size_t most = static_cast<size_t>(w) * h;
  fullDx_.clear();
  fullDy_.clear();
  fullDx_.reserve(most);
  fullDy_.reserve(most);
  for (std::vector<uint8_t>& v : fullValues_) {
    v.clear();
    v.reserve(colour() ? most : 0);
  }
  fullValues_[0].reserve(most);
  const auto add = [&](int x, int y, int r, int g, int b) {
    fullDx_.push_back(x - w / 2);
    fullDy_.push_back(y - h / 2);
    fullValues_[0].push_back(static_cast<uint8_t>(r));
    if (colour()) {
      ++histRed_[r >> 3];
      ++histGreen_[g >> 3];
      ++histBlue_[b >> 3];
      fullValues_[1].push_back(static_cast<uint8_t>(g));
      fullValues_[2].push_back(static_cast<uint8_t>(b));
    } else {
      ++histGrey_[r >> 3];
    }
  };
  if (bpp == 8) {
    const ptrdiff_t stride = (w + 3) & ~3;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = data + y * stride;
      for (int x = 0; x < w; ++x) add(x, y, row[x], row[x], row[x]);
    }
  } else if (bpp == 32) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = data + static_cast<ptrdiff_t>(y) * 4 * w;
      for (int x = 0; x < w; ++x, p += 4) {
        if (p[3] <= 127) continue;
        if (colour()) {
          add(x, y, p[2], p[1], p[0]);
        } else {
          add(x, y, (p[0] + p[1] + p[2]) / 3, 0, 0);
        }
      }
    }
  }
  patternPixelCount_ = static_cast<int32_t>(fullDx_.size());
  for (int ch = 0; ch < 3; ++ch) {
    fullSums_[ch] = fullSquares_[ch] = 0;
    for (const uint8_t v : fullValues_[ch]) {
      fullSums_[ch] += v;
      fullSquares_[ch] += v * v;
    }
  }
}

std::u16string_view CPatternMatch::BuildModel(const Frame* pattern, bool patternChanged, int threads) {
  (void)threads;
  if (patternChanged) ReadPatternPixels(pattern);
  // Set 1's share of the points follows the speed setting.
  const bool rebuild = patternChanged || !modelValid_ || fineStep_ != cachedFineStep_ ||
                       angleStart_ != cachedAngleStart_ || angleEnd_ != cachedAngleEnd_ ||
                       coarseStep_ != cachedCoarseStep_ || speed_ != cachedSpeed_;
  if (rebuild) {
    modelValid_ = false;
    if (patternPixelCount_ < 200) return kTooSmall;
    const double s = speed_ + 1.0, c = patternPixelCount_;
    float percent[3];
    if (colour()) {
      percent[0] = Clamp(s * 2000 / c, 0.25f, 50);
      percent[1] = Clamp(20000 / c, 1.2f, 50);
      percent[2] = Clamp(25000 / c, 1.5f, 50);
    } else {
      percent[0] = Clamp(s * 5000 / c, 0.7f, 50);
      percent[1] = Clamp(50000 / c, 2.0f, 50);
      percent[2] = Clamp(60000 / c, 2.5f, 50);
    }
    const int a = angleCount();
    const int head = colour() ? 3 : 1;  // value rows
    const int bpp = GetFrameBPP(pattern);
    const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(pattern));
    const int stride = bpp == 8 ? (patternWidth_ + 3) & ~3 : 4 * patternWidth_;
    coarseRadius_ = CoarseRadius(data, stride, bpp);
    climbRadius_ = std::clamp((patternWidth_ + patternHeight_) / 80, 0, 7);
    // Sets 1 and 2 also keep the box means of the pattern at their points,
    // which the first stages score against the frame's box means.
    std::vector<uint8_t> smooth[2];
    for (int k = 0; k < 2; ++k) {
      smooth[k].resize(static_cast<size_t>(stride) * patternHeight_);
      if (bpp != 8 && bpp != 32) continue;
      std::vector<uint16_t> sums;
      BoxMeanRows(BoxPlane{data, stride, patternWidth_, patternHeight_, bpp / 8}, k == 0 ? coarseRadius_ : climbRadius_,
                  0, patternHeight_, smooth[k].data(), stride, &sums);
    }
    // Where even the pattern, so displaced, scores under the target, stage 1
    // lowers its threshold in proportion (by a fifth at most).
    const float turn = angleCount() > 1 ? 0.5f * static_cast<float>(coarseStep_) : 0.0f;
    stageOneShare_ =
        static_cast<float>(std::clamp(WorstSelfScore(smooth[0].data(), stride, bpp, turn) / kCoarseTarget, 0.8, 1.0));
    for (int k = 0; k < 3; ++k) {
      const SampleSource src{data, stride, bpp, 0, 0, patternWidth_, patternHeight_, smooth[std::min(k, 1)].data()};
      counts_[k] =
          colour() ? 3 * std::max({CountSamplePoints(histRed_, percent[k]), CountSamplePoints(histGreen_, percent[k]),
                                   CountSamplePoints(histBlue_, percent[k])})
                   : CountSamplePoints(histGrey_, percent[k]);
      const int angles = k < 2 ? a : 1;
      sets_[k].assign(static_cast<size_t>(counts_[k]) * (head + 2 * angles), 0);
      const SampleAngles range =
          k < 2 ? SampleAngles{angleStart_ + 360, angleEnd_, coarseStep_} : SampleAngles{360, 0, 54};
      if (k < 2) coarseValues_[k].assign(static_cast<size_t>(counts_[k]) * head, 0);
      int32_t* smoothValues = k < 2 ? coarseValues_[k].data() : nullptr;
      if (colour()) {
        SelectColorSamplePoints(sets_[k].data(), histRed_, histGreen_, histBlue_, percent[k], src, range, smoothValues);
      } else {
        SelectSamplePoints(sets_[k].data(), histGrey_, percent[k], src, range, true, 0, smoothValues);
      }
    }
    if (colour()) {
      for (int k = 0; k < 3; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
          int mean = 0;
          colourDeviations_[3 * k + ch] = frame::ColorRowStdDev(sets_[k].data(), counts_[k], 0, ch, &mean);
          colourMeans_[3 * ch + k] = mean;
        }
      }
      for (int ch = 0; ch < 3; ++ch) {
        const float product = colourDeviations_[ch] * colourDeviations_[3 + ch] * colourDeviations_[6 + ch];
        if (!(product >= 0.7f)) return kNoColourDetails;
      }
      // Grey points give three equal channels, so the colour score is the grey
      // one and needs the grey method's detail: else a nearly flat pattern
      // matches noise anywhere.
      if (GreyPoints() && !(colourDeviations_[0] * colourDeviations_[3] * colourDeviations_[6] >= 8.0f)) {
        return kNoDetails;
      }
    } else {
      for (int k = 0; k < 3; ++k) {
        int mean = 0;
        greyDeviations_[k] = frame::RowStdDev(sets_[k].data(), counts_[k], 0, &mean);
        greyMeans_[k] = mean;
      }
      if (!(greyDeviations_[0] * greyDeviations_[1] * greyDeviations_[2] >= 8.0f)) return kNoDetails;
    }
    for (int k = 0; k < 3; ++k) {
      for (int ch = 0; ch < (colour() ? 3 : 1); ++ch) {
        uint32_t sum = 0;
        const int32_t* values = sets_[k].data() + static_cast<size_t>(ch) * counts_[k];
        for (int i = 0; i < counts_[k]; ++i) sum += static_cast<uint32_t>(values[i]);
        patternSums_[k][ch] = sum;
      }
    }
    // The details were judged on the pattern's own values; the first stages
    // score with the statistics of the box means.
    for (int k = 0; k < 2; ++k) {
      for (int ch = 0; ch < head; ++ch) {
        int mean = 0;
        if (colour()) {
          colourDeviations_[3 * k + ch] = frame::ColorRowStdDev(coarseValues_[k].data(), counts_[k], 0, ch, &mean);
          colourMeans_[3 * ch + k] = mean;
        } else {
          greyDeviations_[k] = frame::RowStdDev(coarseValues_[k].data(), counts_[k], 0, &mean);
          greyMeans_[k] = mean;
        }
        uint32_t sum = 0;
        const int32_t* values = coarseValues_[k].data() + static_cast<size_t>(ch) * counts_[k];
        for (int i = 0; i < counts_[k]; ++i) sum += static_cast<uint32_t>(values[i]);
        patternSums_[k][ch] = sum;
      }
    }
    for (int k = 0; k < 3; ++k) {
      greyValues_[k].clear();
      colourLanes_[k].clear();
      const int32_t* values = k < 2 ? coarseValues_[k].data() : sets_[k].data();
      const size_t n = static_cast<size_t>(counts_[k]);
      // Bytes or their means: 0..255.
      if (colour()) {
        colourLanes_[k] = ColourLanes(values, values + n, values + 2 * n, counts_[k]);
      } else {
        greyValues_[k].assign(values, values + n);
      }
    }
    modelValid_ = true;
    cachedSpeed_ = speed_;
  }
  // The extents follow the pattern's size as well as the angles: a few
  // entries, made every run, so that no run takes another pattern's.
  BuildExtentTables(static_cast<int>(searchRegion_.angle));
  cachedCoarseStep_ = coarseStep_;
  cachedFineStep_ = fineStep_;
  cachedAngleStart_ = angleStart_;
  cachedAngleEnd_ = angleEnd_;
  return {};
}

// The box radius of stage 1. A copy lies up to half the point gate's step
// from the nearest point tried, and on box means wide enough it still scores
// near its own there. The pattern, so displaced against itself, tells how
// wide is enough: the radius is the smallest from (width + height) / 80 on at
// which each diagonal displacement still correlates at kCoarseTarget, else the
// one at which the worst correlates best. A search over several coarse angles
// keeps (width + height) / 80: there a wider radius lets more places through
// at some angle, whose climbs mark a turned copy's places first (words turned
// between coarse angles on photographs were lost so).
int CPatternMatch::CoarseRadius(const uint8_t* data, int stride, int bpp) const {
  constexpr int kMaxRadius = 7;  // the box sums' 16 bits hold 15 x 15 pixels
  const int w = patternWidth_, h = patternHeight_, bytes = bpp / 8;
  const int first = std::clamp((w + h) / 80, 0, kMaxRadius);
  const int half = scanStep_ / 2;
  if ((bpp != 8 && bpp != 32) || half == 0 || angleCount() > 1) return first;
  std::vector<uint8_t> smooth(static_cast<size_t>(stride) * h);
  std::vector<uint16_t> sums;
  int best = first;
  double bestWorst = -2;
  for (int r = first; r <= kMaxRadius; ++r) {
    BoxMeanRows(BoxPlane{data, stride, w, h, bytes}, r, 0, h, smooth.data(), stride, &sums);
    const double worst = WorstSelfScore(smooth.data(), stride, bpp, 0);
    if (worst >= kCoarseTarget) return r;
    if (worst > bestWorst) {
      bestWorst = worst;
      best = r;
    }
  }
  return best;
}

// The lowest correlation of the pattern's box means (`smooth`) with
// themselves shifted diagonally by half the point gate's step and turned by
// `turn` degrees either way, on about 600 probes over the pattern; 1 when
// neither applies.
double CPatternMatch::WorstSelfScore(const uint8_t* smooth, int stride, int bpp, float turn) const {
  const int w = patternWidth_, h = patternHeight_, bytes = bpp / 8;
  const int half = scanStep_ / 2;
  if ((bpp != 8 && bpp != 32) || (half == 0 && turn == 0)) return 1;
  const int grid = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(w) * h / 600)));
  const int channels = colour() ? 3 : 1;
  const auto valueAt = [&](int x, int y, int ch) {
    const uint8_t* p = smooth + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytes;
    if (bytes == 1) return int{p[0]};
    return colour() ? int{p[2 - ch]} : (p[0] + p[1] + p[2]) / 3;
  };
  double worst = 1;
  for (const int ex : {-half, half}) {
    for (const int ey : {-half, half}) {
      for (const float degrees : {-turn, turn}) {
        const float rad = degrees * kDegToRad, c = std::cos(rad), sn = std::sin(rad);
        for (int ch = 0; ch < channels; ++ch) {
          int64_t n = 0, sa = 0, saa = 0, sb = 0, sbb = 0, sab = 0;
          for (int y = grid / 2; y < h; y += grid) {
            for (int x = grid / 2; x < w; x += grid) {
              const float dx = static_cast<float>(x - w / 2 + ex), dy = static_cast<float>(y - h / 2 + ey);
              const int qx = RoundScaled(c * dx - sn * dy) + w / 2, qy = RoundScaled(sn * dx + c * dy) + h / 2;
              if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
              const int64_t a = valueAt(x, y, ch), b = valueAt(qx, qy, ch);
              ++n;
              sa += a;
              saa += a * a;
              sb += b;
              sbb += b * b;
              sab += a * b;
            }
          }
          if (n < 2) continue;
          const double va = saa - static_cast<double>(sa) * sa / n, vb = sbb - static_cast<double>(sb) * sb / n;
          const double cab = sab - static_cast<double>(sa) * sb / n;
          worst = std::min(worst, va > 0 && vb > 0 ? cab / std::sqrt(va * vb) : 0.0);
        }
      }
    }
  }
  return worst;
}

bool CPatternMatch::GreyPoints() const {
  for (int k = 0; k < 3; ++k) {
    const size_t n = counts_[k];
    const int32_t* red = sets_[k].data();
    for (size_t i = 0; i < n; ++i) {
      if (red[i] != red[n + i] || red[i] != red[2 * n + i]) return false;
    }
  }
  return true;
}

void CPatternMatch::BuildExtentTables(int regionAngle) {
  const int a = angleCount();
  rotatedWidths_.resize(a);
  rotatedHeights_.resize(a);
  for (int r = 0; r < a; ++r) {
    const float rad = static_cast<float>(angleStart_ + r * coarseStep_ - regionAngle) * kDegToRad;
    const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    rotatedWidths_[r] = static_cast<int>(c * patternWidth_ + s * patternHeight_);
    rotatedHeights_[r] = static_cast<int>(s * patternWidth_ + c * patternHeight_);
  }
  minRotatedWidth_ = *std::min_element(rotatedWidths_.begin(), rotatedWidths_.end());
  minRotatedHeight_ = *std::min_element(rotatedHeights_.begin(), rotatedHeights_.end());
}

void CPatternMatch::PrepareOffsets() {
  const int a = angleCount();
  const int bytes = inputBpp_ / 8;
  const int head = colour() ? 3 : 1;
  for (int k = 0; k < 2; ++k) {
    const int n = counts_[k];
    byteOffsets_[k].resize(static_cast<size_t>(n) * a);
    offsetBoxes_[k].resize(a);
    lowestRow_[k] = 0;
    for (int r = 0; r < a; ++r) {
      const int32_t* dx = sets_[k].data() + static_cast<size_t>(n) * (head + 2 * r);
      const int32_t* dy = dx + n;
      OffsetBox box{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
      ptrdiff_t* out = byteOffsets_[k].data() + static_cast<size_t>(n) * r;
      for (int i = 0; i < n; ++i) {
        out[i] = dy[i] * inputStride_ + static_cast<ptrdiff_t>(dx[i]) * bytes;
        box.dxMin = std::min(box.dxMin, dx[i]);
        box.dxMax = std::max(box.dxMax, dx[i]);
        box.dyMin = std::min(box.dyMin, dy[i]);
        box.dyMax = std::max(box.dyMax, dy[i]);
      }
      offsetBoxes_[k][r] = box;
      lowestRow_[k] = std::max(lowestRow_[k], box.dyMax);
    }
  }
}

}  // namespace kelmar
