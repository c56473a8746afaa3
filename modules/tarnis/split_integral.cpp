/*
 * Builds a frame's summed-area table of luminance in double precision, one row at a time, then
 * stores each entry as a float pair. SplitUnit picks the power-of-two step from the frame size.
 * The table is filled row by row: a running row sum is added into per-column totals. Each finished
 * row is split into hi and lo, two columns at a time with SSE2 and one at a time for an odd last
 * column.
 */
#include "split_integral.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "gpu/feature.h"

namespace tarnis {
namespace {

// Two sums into hi, lo, hi, lo, as the scalar tail does.
inline void Split2(const double* sums, double perUnit, double unit, float* out) {
  const __m128d s = _mm_loadu_pd(sums);
  const __m128d hi =
      _mm_mul_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(s, _mm_set1_pd(perUnit)))), _mm_set1_pd(unit));
  // _mm_cvttpd_epi32 truncates toward zero like the int32_t cast in the tail, so both paths give
  // equal hi values; unpacklo interleaves them as hi0, lo0, hi1, lo1.
  _mm_storeu_ps(out, _mm_unpacklo_ps(_mm_cvtpd_ps(hi), _mm_cvtpd_ps(_mm_sub_pd(s, hi))));
}

}  // namespace

float SplitUnit(int width, int height) {
  const double most = static_cast<double>(width) * height;  // every luminance is below 1
  // For 1920x1080, 2073600/2097152 is below 1, so log2 is negative, ceil gives 0 and the unit is
  // 1. For 4096x4096 the ratio is 8, giving unit 8, so sums below 16777216 stay below 2^21 units.
  return static_cast<float>(std::max(1.0, std::exp2(std::ceil(std::log2(most / 2097152.0)))));
}

bool ComputeSplitIntegral(int width, int height, int bpp, const uint8_t* pixels, size_t stride, SplitIntegral* out) {
  // All checks come before `out` is written, so a refused frame leaves it untouched.
  if (width < 1 || height < 1 || !pixels || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
  const size_t cols = static_cast<size_t>(width);
  out->unit = SplitUnit(width, height);
  out->entries.resize(2 * cols * static_cast<size_t>(height));
  float* entries = out->entries.data();
  // Sums are never negative and stay below 2^21 units: truncating cuts them
  // to a multiple of the unit.
  const double unit = out->unit, perUnit = 1.0 / unit;
  std::vector<float> lum(static_cast<size_t>(width));
  std::vector<double> sums(static_cast<size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    gpu::RowLuminance(width, bpp, pixels + static_cast<size_t>(y) * stride, lum.data());
    double run = 0;
    for (size_t x = 0; x < lum.size(); ++x) {
      run += lum[x];
      // run is the sum of columns 0..x in this row; adding it to sums[x] makes sums[x] cover rows
      // 0..y.
      sums[x] += run;
    }
    float* e = entries + 2 * static_cast<size_t>(y) * cols;
    size_t x = 0;
    for (; x + 2 <= sums.size(); x += 2) Split2(sums.data() + x, perUnit, unit, e + 2 * x);
    for (; x < sums.size(); ++x) {
      const double hi = static_cast<double>(static_cast<int32_t>(sums[x] * perUnit)) * unit;
      e[2 * x] = static_cast<float>(hi);
      e[2 * x + 1] = static_cast<float>(sums[x] - hi);
    }
  }
  return true;
}

}  // namespace tarnis
