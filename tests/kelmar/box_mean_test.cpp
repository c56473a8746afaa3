// The box means the pattern search's first stages score on.
#include "modules/kelmar/pattern/box_mean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Every pixel is its box's mean within a grey level, the box cut at the
// borders, at both depths and several radii, computed in one piece or in
// blocks of rows that start anywhere.
TEST(BoxMean, EveryPixelIsItsBoxMean) {
  constexpr int kWidth = 37, kHeight = 23;
  for (const int channels : {1, 4}) {
    const ptrdiff_t stride = channels == 1 ? (kWidth + 3) & ~3 : 4 * kWidth;
    std::vector<uint8_t> src(static_cast<size_t>(stride) * kHeight);
    uint32_t seed = 5;
    for (uint8_t& v : src) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<uint8_t>(seed >> 24);
    }
    const kelmar::BoxPlane plane{src.data(), stride, kWidth, kHeight, channels};
    for (const int radius : {0, 1, 3, 7}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, radius " << radius);
      std::vector<uint8_t> whole(src.size()), pieces(src.size());
      std::vector<uint16_t> sums;
      kelmar::BoxMeanRows(plane, radius, 0, kHeight, whole.data(), stride, &sums);
      for (int y = 0; y < kHeight; y += 5) {
        kelmar::BoxMeanRows(plane, radius, y, std::min(kHeight, y + 5), pieces.data(), stride, &sums);
      }
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          for (int c = 0; c < channels; ++c) {
            double sum = 0;
            int count = 0;
            for (int j = std::max(0, y - radius); j <= std::min(kHeight - 1, y + radius); ++j) {
              for (int i = std::max(0, x - radius); i <= std::min(kWidth - 1, x + radius); ++i, ++count) {
                sum += src[j * stride + i * channels + c];
              }
            }
            const size_t at = static_cast<size_t>(y * stride + x * channels + c);
            ASSERT_LE(std::fabs(whole[at] - sum / count), 1.0) << x << ", " << y;
            ASSERT_EQ(pieces[at], whole[at]) << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace
