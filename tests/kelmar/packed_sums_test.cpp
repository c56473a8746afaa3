// The packed grey and colour sums must equal the plain per-point sums bit for
// bit: the search's answers depend on them exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/kelmar/pattern/colour_sums.h"
#include "modules/kelmar/pattern/grey_sums.h"

namespace {

using kelmar::ColourLanes;
using kelmar::ColourSums;
using kelmar::GreySums;
using kelmar::SampleSums;

struct Case {
  const char* name;
  int n;
  int fill;  // -1: varied bytes; else every byte and pattern value
};

// Lengths around the packed width, and one long enough that every sum
// wraps past 2^32; read byte by byte and, on a plane with a byte after its
// last row (set to 255, which the mask must drop), word by word.
TEST(GreySums, EqualThePerPointSums) {
  const Case cases[] = {{"empty", 0, -1},        {"one", 1, -1},     {"under a pack", 7, -1}, {"one pack", 8, -1},
                        {"pack and one", 9, -1}, {"many", 1001, -1}, {"extremes", 64, 255},   {"wraps", 70001, 255}};
  constexpr int kW = 97, kH = 61;
  std::vector<uint8_t> plane(kW * kH + 1);
  uint32_t r = 12345;
  const auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 16; };
  for (uint8_t& b : plane) b = static_cast<uint8_t>(next());
  plane.back() = 255;
  const uint8_t* base = plane.data() + (kH / 2) * kW + kW / 2;  // offsets either side
  for (const Case& c : cases) {
    std::vector<uint8_t> own;
    const uint8_t* from = base;
    if (c.fill >= 0) {
      own.assign(plane.size(), static_cast<uint8_t>(c.fill));
      own.back() = 255;
      from = own.data() + (base - plane.data());
    }
    std::vector<ptrdiff_t> offsets(c.n);
    std::vector<int16_t> pattern(c.n);
    for (int i = 0; i < c.n; ++i) {
      const int dx = static_cast<int>(next() % kW) - kW / 2, dy = static_cast<int>(next() % kH) - kH / 2;
      offsets[i] = static_cast<ptrdiff_t>(dy) * kW + dx;
      pattern[i] = static_cast<int16_t>(c.fill >= 0 ? c.fill : static_cast<int>(next() % 256));
    }
    // The last sample on the plane's last byte, where a word reads the pad.
    if (c.n > 0) offsets[c.n - 1] = static_cast<ptrdiff_t>(kH - 1 - kH / 2) * kW + (kW - 1 - kW / 2);
    SampleSums expected;
    for (int i = 0; i < c.n; ++i) expected.add(from[offsets[i]], static_cast<uint32_t>(pattern[i]));
    for (const bool padded : {false, true}) {
      const SampleSums got = GreySums(from, offsets.data(), pattern.data(), c.n, padded);
      EXPECT_EQ(got.sum, expected.sum) << c.name << (padded ? " padded" : "");
      EXPECT_EQ(got.squares, expected.squares) << c.name << (padded ? " padded" : "");
      EXPECT_EQ(got.cross, expected.cross) << c.name << (padded ? " padded" : "");
    }
  }
}

// Each channel of 32-bit pixels against its own pattern values, over the
// same lengths; the fourth byte of a pixel never counts.
TEST(ColourSums, EqualThePerPointSumsOfEachChannel) {
  const Case cases[] = {{"empty", 0, -1},        {"one", 1, -1},     {"under a pack", 7, -1}, {"one pack", 8, -1},
                        {"pack and one", 9, -1}, {"many", 1001, -1}, {"extremes", 64, 255},   {"wraps", 70001, 255}};
  constexpr int kW = 97, kH = 61;
  std::vector<uint8_t> plane(4 * kW * kH);
  uint32_t r = 54321;
  const auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 16; };
  for (uint8_t& b : plane) b = static_cast<uint8_t>(next());
  const size_t centre = 4 * static_cast<size_t>((kH / 2) * kW + kW / 2);
  for (const Case& c : cases) {
    std::vector<uint8_t> own = plane;
    if (c.fill >= 0) {
      for (size_t i = 0; i < own.size(); ++i) own[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(c.fill);
    }
    const uint8_t* from = own.data() + centre;
    std::vector<ptrdiff_t> offsets(c.n);
    std::vector<int32_t> values(3 * static_cast<size_t>(c.n));  // red, green, blue rows
    SampleSums expected[3];
    for (int i = 0; i < c.n; ++i) {
      const int dx = static_cast<int>(next() % kW) - kW / 2, dy = static_cast<int>(next() % kH) - kH / 2;
      offsets[i] = 4 * (static_cast<ptrdiff_t>(dy) * kW + dx);
      for (int ch = 0; ch < 3; ++ch) {
        int32_t& v = values[static_cast<size_t>(ch) * c.n + i];
        v = c.fill >= 0 ? c.fill : static_cast<int32_t>(next() % 256);
        expected[ch].add(from[offsets[i] + 2 - ch], static_cast<uint32_t>(v));
      }
    }
    const std::vector<int16_t> lanes =
        ColourLanes(values.data(), values.data() + c.n, values.data() + 2 * static_cast<size_t>(c.n), c.n);
    SampleSums got[3];
    ColourSums(from, offsets.data(), lanes.data(), c.n, got);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(got[ch].sum, expected[ch].sum) << c.name << " channel " << ch;
      EXPECT_EQ(got[ch].squares, expected[ch].squares) << c.name << " channel " << ch;
      EXPECT_EQ(got[ch].cross, expected[ch].cross) << c.name << " channel " << ch;
    }
  }
}

}  // namespace
