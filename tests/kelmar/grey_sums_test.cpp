// The packed grey sums must equal the plain per-point sums bit for bit: the
// search's answers depend on them exactly.
#include "modules/kelmar/pattern/grey_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using kelmar::GreySums;
using kelmar::SampleSums;

struct Case {
  const char* name;
  int n;
  int fill;  // -1: varied bytes; else every byte and pattern value
};

// Lengths around the packed width, and one long enough that every sum
// wraps past 2^32.
TEST(GreySums, EqualThePerPointSums) {
  const Case cases[] = {{"empty", 0, -1},        {"one", 1, -1},     {"under a pack", 7, -1}, {"one pack", 8, -1},
                        {"pack and one", 9, -1}, {"many", 1001, -1}, {"extremes", 64, 255},   {"wraps", 70001, 255}};
  constexpr int kW = 97, kH = 61;
  std::vector<uint8_t> plane(kW * kH);
  uint32_t r = 12345;
  const auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 16; };
  for (uint8_t& b : plane) b = static_cast<uint8_t>(next());
  const uint8_t* base = plane.data() + (kH / 2) * kW + kW / 2;  // offsets either side
  for (const Case& c : cases) {
    std::vector<uint8_t> own;
    const uint8_t* from = base;
    if (c.fill >= 0) {
      own.assign(plane.size(), static_cast<uint8_t>(c.fill));
      from = own.data() + (base - plane.data());
    }
    std::vector<ptrdiff_t> offsets(c.n);
    std::vector<int16_t> pattern(c.n);
    SampleSums expected;
    for (int i = 0; i < c.n; ++i) {
      const int dx = static_cast<int>(next() % kW) - kW / 2, dy = static_cast<int>(next() % kH) - kH / 2;
      offsets[i] = static_cast<ptrdiff_t>(dy) * kW + dx;
      pattern[i] = static_cast<int16_t>(c.fill >= 0 ? c.fill : static_cast<int>(next() % 256));
      expected.add(from[offsets[i]], static_cast<uint32_t>(pattern[i]));
    }
    const SampleSums got = GreySums(from, offsets.data(), pattern.data(), c.n);
    EXPECT_EQ(got.sum, expected.sum) << c.name;
    EXPECT_EQ(got.squares, expected.squares) << c.name;
    EXPECT_EQ(got.cross, expected.cross) << c.name;
  }
}

}  // namespace
