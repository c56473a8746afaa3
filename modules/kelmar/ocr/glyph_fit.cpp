#include "ocr/glyph_fit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kelmar {

float WorstPatchMisfit(const int32_t* values, const int32_t* pattern, int width, int height,
                       std::vector<float>& residual) {
  const int n = width * height;
  if (width < 1 || height < 1 || n < 2) return FLT_MAX;
  constexpr int kPatch = 3;
  double sv = 0, sp = 0, spp = 0, svp = 0;
  for (int k = 0; k < n; ++k) {
    sv += values[k];
    sp += pattern[k];
    spp += static_cast<double>(pattern[k]) * pattern[k];
    svp += static_cast<double>(values[k]) * pattern[k];
  }
  const double mv = sv / n, mp = sp / n;
  const double varP = spp / n - mp * mp;
  if (varP <= 0) return FLT_MAX;
  const double a = (svp / n - mv * mp) / varP;
  const double b = mv - a * mp;
  // Ink and paper of the pattern: the means of its values either side of
  // their mean.
  double lo = 0, hi = 0;
  int nlo = 0;
  for (int k = 0; k < n; ++k) {
    if (pattern[k] < mp) {
      lo += pattern[k];
      ++nlo;
    } else {
      hi += pattern[k];
    }
  }
  if (nlo == 0 || nlo == n) return FLT_MAX;
  const double contrast = a * (hi / (n - nlo) - lo / nlo);
  if (!(contrast > 0)) return FLT_MAX;
  residual.resize(static_cast<size_t>(n));
  if (width < kPatch || height < kPatch) return 0;
  // Capped, so that a speck of noise weighs no more than a stroke's pixel.
  for (int k = 0; k < n; ++k)
    residual[k] = static_cast<float>(std::min(1.5, std::abs(values[k] - (a * pattern[k] + b)) / contrast));
  float worst = 0;
  for (int y = 0; y + kPatch <= height; ++y) {
    for (int x = 0; x + kPatch <= width; ++x) {
      float sum = 0;
      for (int yy = y; yy < y + kPatch; ++yy) {
        const float* row = residual.data() + static_cast<size_t>(yy) * width + x;
        for (int xx = 0; xx < kPatch; ++xx) sum += row[xx];
      }
      worst = std::max(worst, sum / (kPatch * kPatch));
    }
  }
  return worst;
}

}  // namespace kelmar
