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

namespace {

// The middle between the means of the values either side of their mean;
// false when all are alike.
bool InkLevel(const int32_t* values, int n, double* level) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += values[k];
  const double mean = sum / n;
  double lo = 0, hi = 0;
  int nlo = 0;
  for (int k = 0; k < n; ++k) {
    if (values[k] < mean) {
      lo += values[k];
      ++nlo;
    } else {
      hi += values[k];
    }
  }
  if (nlo == 0 || nlo == n) return false;
  *level = (lo / nlo + hi / (n - nlo)) / 2;
  return true;
}

}  // namespace

int InkWidth(const int32_t* values, int width, int height) {
  double level = 0;
  if (width < 1 || height < 1 || !InkLevel(values, width * height, &level)) return 0;
  int first = width, last = -1;
  for (int y = 0; y < height; ++y) {
    const int32_t* row = values + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (row[x] >= level) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  return last - first + 1;
}

SideIndents MeasureSideIndents(const int32_t* values, int width, int height) {
  double level = 0;
  if (width < 1 || height < 1 || !InkLevel(values, width * height, &level)) return {};
  // First and last ink of every row, then of every column; -1 where none.
  std::vector<int> first(static_cast<size_t>(height + width), -1), last(first.size(), -1);
  int* rowFirst = first.data();
  int* rowLast = last.data();
  int* colFirst = first.data() + height;
  int* colLast = last.data() + height;
  for (int y = 0; y < height; ++y) {
    const int32_t* row = values + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (row[x] >= level) continue;
      if (rowFirst[y] < 0) rowFirst[y] = x;
      rowLast[y] = x;
      if (colFirst[x] < 0) colFirst[x] = y;
      colLast[x] = y;
    }
  }
  // The deepest indent of the middle lines from the outermost ink, counted
  // inwards: `edge` gives a line's ink position counted from that side.
  const auto indent = [](int count, int extent, auto edge) {
    int begin = -1, end = -1, outer = INT32_MAX;
    for (int i = 0; i < count; ++i) {
      if (edge(i) < 0) continue;
      if (begin < 0) begin = i;
      end = i;
      outer = std::min(outer, edge(i));
    }
    if (begin < 0) return extent;
    const int trim = static_cast<int>(std::lround(0.15 * (end - begin + 1)));
    int deepest = 0;
    for (int i = begin + trim; i <= end - trim; ++i)
      deepest = std::max(deepest, edge(i) < 0 ? extent : edge(i) - outer);
    return deepest;
  };
  // The lines holding ink follow one another and keep off both ends.
  const auto clear = [](const int* from, int count) {
    int begin = 0, end = count - 1;
    while (begin < count && from[begin] < 0) ++begin;
    while (end > begin && from[end] < 0) --end;
    if (begin == 0 || end == count - 1) return false;
    for (int i = begin; i <= end; ++i) {
      if (from[i] < 0) return false;
    }
    return true;
  };
  SideIndents sides;
  sides.sided = true;
  sides.columnsClear = clear(colFirst, width);
  sides.rowsClear = clear(rowFirst, height);
  sides.left = indent(height, width, [&](int y) { return rowFirst[y]; });
  sides.right = indent(height, width, [&](int y) { return rowLast[y] < 0 ? -1 : width - 1 - rowLast[y]; });
  sides.top = indent(width, height, [&](int x) { return colFirst[x]; });
  sides.bottom = indent(width, height, [&](int x) { return colLast[x] < 0 ? -1 : height - 1 - colLast[x]; });
  return sides;
}

SideIndents PatternIndents(const int32_t* values, int width, int height) {
  const SideIndents sharp = MeasureSideIndents(values, width, height);
  if (!sharp.sided) return sharp;
  std::vector<int32_t> soft(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sum = 0, count = 0;
      for (int v = std::max(0, y - 1); v <= std::min(height - 1, y + 1); ++v) {
        const int32_t* row = values + static_cast<size_t>(v) * width;
        for (int u = std::max(0, x - 1); u <= std::min(width - 1, x + 1); ++u, ++count) sum += row[u];
      }
      soft[static_cast<size_t>(y) * width + x] = sum / count;
    }
  }
  const SideIndents blurred = MeasureSideIndents(soft.data(), width, height);
  if (!blurred.sided) return sharp;
  return {std::min(sharp.left, blurred.left), std::min(sharp.right, blurred.right), std::min(sharp.top, blurred.top),
          std::min(sharp.bottom, blurred.bottom), true};
}

bool StraighterThanPattern(const SideIndents& glyph, const SideIndents& pattern) {
  // A glyph counts as straighter only within a quarter of a bend of 3 pixels
  // or more: where the waist of an "8" is straight to the pixel, a "B"'s stem.
  const auto straighter = [](int g, int p) { return p >= 3 && 4 * g < p; };
  if (!glyph.sided || !pattern.sided) return false;
  return (glyph.columnsClear && (straighter(glyph.left, pattern.left) || straighter(glyph.right, pattern.right))) ||
         (glyph.rowsClear && (straighter(glyph.top, pattern.top) || straighter(glyph.bottom, pattern.bottom)));
}

}  // namespace kelmar
