// Output pictures: written pixel for pixel across the pieces a row is
// converted in, and without a full-size copy of the frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "image_io.h"
#include "modhost_cli.h"

namespace modhost_test {
namespace {

// The frame's pixels as the file should hold them: top row first, RGB(A).
Picture Expected(const talvix::FrameBuffer& f, bool keepAlpha) {
  const int n = f.bpp() / 8;
  Picture p{f.width(), f.depth(), n, std::vector<uint8_t>(static_cast<size_t>(f.width()) * f.depth() * n)};
  for (int y = 0; y < f.depth(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      const uint8_t* s = f.pixel(x, f.depth() - 1 - y);
      uint8_t* d = &p.bytes[(static_cast<size_t>(y) * f.width() + x) * n];
      d[0] = s[n == 1 ? 0 : 2];
      if (n == 1) continue;
      d[1] = s[1];
      d[2] = s[0];
      if (n == 4) d[3] = keepAlpha ? s[3] : 255;
    }
  }
  return p;
}

TEST(ModhostPngWrite, RowsWiderThanAPieceComeBackExact) {
  TempDir dir;
  // Wider than two pieces of a row, with rows that differ, so that every
  // filter meets a piece boundary and the row above.
  const int w = 2 * 4096 + 37, d = 4;
  for (int bpp : {8, 24, 32}) {
    talvix::FrameBuffer f = talvix::FrameBuffer::make(w, d, bpp);
    for (int y = 0; y < d; ++y) {
      uint8_t* row = f.row(y);
      for (int i = 0; i < w * bpp / 8; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 31 + ((i * y) >> 5));
    }
    for (bool keepAlpha : {false, true}) {
      for (int filter = -1; filter < 5; ++filter) {  // chosen per row, then each one
        SCOPED_TRACE(std::to_string(bpp) + (keepAlpha ? " keep alpha" : "") + " filter " + std::to_string(filter));
        const std::string path = dir / "wide.png";
        ASSERT_EQ(modhost::WritePng(f, path, keepAlpha, filter), "");
        EXPECT_EQ(ReadPng(path), Expected(f, keepAlpha));
      }
    }
  }
}

long StatusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// A frame that is one long row (as a method's 2^27 x 1 output is) is written
// with a few small buffers: the peak resident memory grows by far less than
// the frame.
TEST(ModhostPngWrite, OneLongRowTakesNoCopyOfTheFrame) {
  const int w = 1 << 22;  // 16 MB at 32 bits
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, 1, 32);
  uint8_t* row = f.row(0);
  for (int i = 0; i < w * 4; ++i) row[i] = static_cast<uint8_t>(i ^ (i >> 9));
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak restarts from what is resident now
    if (!reset.flush()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
  }
  const long before = StatusKilobytes("VmRSS");
  TempDir dir;
  ASSERT_EQ(modhost::WritePng(f, dir / "row.png", false), "");
  const long peak = StatusKilobytes("VmHWM");
  ASSERT_GT(before, 0);
  EXPECT_LT(peak - before, 4 * 1024) << "kB above the " << before << " kB resident before the write";
}

}  // namespace
}  // namespace modhost_test
