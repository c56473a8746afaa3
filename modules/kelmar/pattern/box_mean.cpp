#include "pattern/box_mean.h"

#include <algorithm>

namespace kelmar {

void BoxMeanRows(const BoxPlane& src, int radius, int first, int last, uint8_t* dst, ptrdiff_t dstStride,
                 std::vector<uint16_t>* sums) {
  const int ch = src.channels, n = src.width * ch, w = src.width;
  sums->resize(static_cast<size_t>(n));
  uint16_t* col = sums->data();
  for (int y = first; y < last; ++y) {
    // Column sums over the rows the box holds (at most 31 x 255 each).
    const int y0 = std::max(0, y - radius), y1 = std::min(src.height - 1, y + radius);
    const uint8_t* r0 = src.data + y0 * src.stride;
    for (int i = 0; i < n; ++i) col[i] = r0[i];
    for (int j = y0 + 1; j <= y1; ++j) {
      const uint8_t* r = src.data + j * src.stride;
      for (int i = 0; i < n; ++i) col[i] = static_cast<uint16_t>(col[i] + r[i]);
    }
    const int rows = y1 - y0 + 1;
    uint8_t* out = dst + y * dstStride;
    const auto mean = [&](int x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
      const float scale = 1.0f / static_cast<float>(rows * (x1 - x0 + 1));
      for (int c = 0; c < ch; ++c) {
        uint32_t s = 0;
        for (int k = x0; k <= x1; ++k) s += col[k * ch + c];
        out[x * ch + c] = static_cast<uint8_t>(static_cast<float>(s) * scale + 0.5f);
      }
    };
    const int inner0 = std::min(w, radius), inner1 = std::max(inner0, w - radius);
    for (int x = 0; x < inner0; ++x) mean(x);
    for (int x = inner1; x < w; ++x) mean(x);
    // Inside, every box is whole: one scale, and a loop the compiler widens.
    const float scale = 1.0f / static_cast<float>(rows * (2 * radius + 1));
    const int span = 2 * radius * ch;
    for (int i = inner0 * ch; i < inner1 * ch; ++i) {
      const uint16_t* c = col + i - radius * ch;
      uint32_t s = 0;
      for (int k = 0; k <= span; k += ch) s += c[k];
      out[i] = static_cast<uint8_t>(static_cast<float>(s) * scale + 0.5f);
    }
  }
}

}  // namespace kelmar
