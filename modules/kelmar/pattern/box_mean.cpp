#include "pattern/box_mean.h"

#include <algorithm>

namespace kelmar {

namespace {

// (sum x mul + 2^15) >> 16 with mul = 2^16 / count rounded: the mean of
// count values to within one grey level, in a loop the compiler widens.
uint32_t Reciprocal(int count) { return (65536u + static_cast<uint32_t>(count) / 2) / static_cast<uint32_t>(count); }

}  // namespace

void BoxMeanRows(const BoxPlane& src, int radius, int first, int last, uint8_t* dst, ptrdiff_t dstStride,
                 std::vector<uint16_t>* sums) {
  const int ch = src.channels, n = src.width * ch, w = src.width;
  if (radius <= 0) {
    for (int y = first; y < last; ++y) std::copy_n(src.data + y * src.stride, n, dst + y * dstStride);
    return;
  }
  // Column sums over the box's rows, then their sums over its columns (at
  // most 15 x 15 x 255 each, within 16 bits).
  sums->resize(2 * static_cast<size_t>(n));
  uint16_t* col = sums->data();
  uint16_t* box = col + n;
  int y0 = -1, y1 = -1;  // rows held in col
  for (int y = first; y < last; ++y) {
    const int top = std::max(0, y - radius), bottom = std::min(src.height - 1, y + radius);
    if (y0 < 0) {
      std::fill(col, col + n, uint16_t{0});
      for (int j = top; j <= bottom; ++j) {
        const uint8_t* r = src.data + j * src.stride;
#pragma omp simd
        for (int i = 0; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + r[i]);
      }
    } else {
      // The box moves down by one row: the rows it leaves out, the rows it takes in.
      for (int j = y0; j < top; ++j) {
        const uint8_t* r = src.data + j * src.stride;
#pragma omp simd
        for (int i = 0; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] - r[i]);
      }
      for (int j = y1 + 1; j <= bottom; ++j) {
        const uint8_t* r = src.data + j * src.stride;
#pragma omp simd
        for (int i = 0; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + r[i]);
      }
    }
    y0 = top;
    y1 = bottom;
    const int rows = bottom - top + 1;
    uint8_t* out = dst + y * dstStride;
    const auto edge = [&](int x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
      const uint32_t mul = Reciprocal(rows * (x1 - x0 + 1));
      for (int c = 0; c < ch; ++c) {
        uint32_t s = 0;
        for (int k = x0; k <= x1; ++k) s += col[k * ch + c];
        out[x * ch + c] = static_cast<uint8_t>((s * mul + 32768u) >> 16);
      }
    };
    const int inner0 = std::min(w, radius), inner1 = std::max(inner0, w - radius);
    for (int x = 0; x < inner0; ++x) edge(x);
    for (int x = inner1; x < w; ++x) edge(x);
    // Inside, every box is whole: shifted column sums added a shift at a time.
    const int i0 = inner0 * ch, i1 = inner1 * ch;
    if (i0 >= i1) continue;
    std::copy(col + i0 - radius * ch, col + i1 - radius * ch, box + i0);
    for (int k = 1; k <= 2 * radius; ++k) {
      const uint16_t* from = col + k * ch - radius * ch;
#pragma omp simd
      for (int i = i0; i < i1; ++i) box[i] = static_cast<uint16_t>(box[i] + from[i]);
    }
    // A whole box holds at least 3 pixels: its reciprocal fits 16 bits,
    // and the rounded mean is the high half of a 16-bit product.
    const int count = rows * (2 * radius + 1);
    const uint16_t half = static_cast<uint16_t>(count / 2);
    const uint16_t mul = static_cast<uint16_t>(65536 / count);
#pragma omp simd
    for (int i = i0; i < i1; ++i) {
      out[i] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(box[i] + half)) * mul) >> 16);
    }
  }
}

}  // namespace kelmar
