// What a resize allocates beside its target frame, counted through the global
// operator new, which the loaded module's allocations go through as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ilvant_run.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<size_t> counted{0};

}  // namespace

void* operator new(size_t n) {
  if (counting.load(std::memory_order_relaxed)) counted.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// These are the allocation functions themselves: new takes from malloc, so
// delete gives back with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A one-row target a million columns wide: the interpolation taps were one
// per column, 4 to 32 bytes each, several times the frame; they are bounded
// now, whatever the width.
TEST(Resize, TapsOfAOneRowTargetAreBoundedNotPerColumn) {
  constexpr int kWide = 1 << 20;
  constexpr size_t kBound = 512 * 1024;  // beside the target frame itself
  for (int bpp : {8, 32}) {
    const talvix::FrameBuffer in = ilvant_test::Pattern(37, 3, bpp, 5);
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << bpp << "-bit, mode " << mode);
      ilvant_test::MethodRun run("resize");
      run.ctx.setFrame(u"Input frame", in);
      run.ctx.setNumbers(u"New width", {double(kWide)});
      run.ctx.setNumbers(u"New depth", {1});
      run.ctx.setNumbers(u"Type of interpolation", {double(mode)});
      counted = 0;
      counting = true;
      const talvix::RunResult r = run();
      counting = false;
      ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
      const size_t frameBytes = size_t(kWide) * (bpp / 8);
      EXPECT_LE(counted.load(), frameBytes + kBound);
      EXPECT_EQ(run.out().width(), kWide);
    }
  }
}

}  // namespace
