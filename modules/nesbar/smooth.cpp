/*
 * Turns a frame into 0..1 grey and blurs grey images with a separable, repeated box mean. Smooth
 * works back and forth between the values and a work buffer, and Smoothed runs it on a copy of a
 * pattern image.
 */
#include "smooth.h"

#include <algorithm>

namespace nesbar {
namespace {

// One box mean of radius r over n values every `stride` from src into dst,
// the ends clamped.
void BoxLine(const float* src, float* dst, int n, long stride, int r) {
  // A running sum adds the value that enters the window and drops the one that leaves it. Indices
  // are clamped, so edge values repeat: for r = 1 the first sum is src[0] + src[0] + src[1].
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += src[std::clamp(i, 0, n - 1) * stride];
  for (int i = 0; i < n; ++i) {
    dst[i * stride] = static_cast<float>(sum) * scale;
    sum += src[std::min(i + r + 1, n - 1) * stride] - src[std::max(i - r, 0) * stride];
  }
}

}  // namespace

void FrameGrey(const uint8_t* pixels, int width, int height, int bpp, std::vector<float>* out) {
  out->resize(static_cast<size_t>(width) * height);
  // Same word-padded row stride as the pattern readers.
  const size_t stride = static_cast<size_t>((width * bpp + 31) / 32) * 4;
  const int bytes = bpp / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + y * stride;
    float* o = out->data() + static_cast<size_t>(y) * width;
    if (bytes == 1) {
      for (int x = 0; x < width; ++x) o[x] = row[x] / 255.0f;
    } else {
      for (int x = 0; x < width; ++x, row += bytes) o[x] = (row[0] + row[1] + row[2]) / 765.0f;
    }
  }
}

void Smooth(std::vector<float>* values, int width, int height, int radius, std::vector<float>* work) {
  // A radius of 0 leaves the values untouched.
  if (radius <= 0 || width <= 0 || height <= 0) return;
  work->resize(values->size());
  float* a = values->data();
  float* b = work->data();
  // Each pass blurs rows from values into work, then columns from work back into values, so the
  // result always ends in values.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < height; ++y)
      BoxLine(a + static_cast<size_t>(y) * width, b + static_cast<size_t>(y) * width, width, 1, radius);
    for (int x = 0; x < width; ++x) BoxLine(b + x, a + x, height, width, radius);
  }
}

PatternImage Smoothed(const PatternImage& image, int radius) {
  PatternImage out = image;
  std::vector<float> work;
  Smooth(&out.value, out.width, out.height, radius, &work);
  return out;
}

}  // namespace nesbar
