// The host's one OpenGL context passed between host threads: it comes back
// from a thread that ends holding it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "gl_test_util.h"
#include "talvix/host.hpp"

namespace {

using gl_test::Block;
using gl_test::Request;
using talvix::FrameBuffer;

// Lends the context on a thread of its own and answers whether it came; a
// lend that never comes fails the test after a long bound instead of
// hanging it (the bound is a safety net, not a measure of speed).
bool LendsOnAnotherThread(FrameBuffer& in) {
  auto lent = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = lent->get_future();
  std::thread([lent, frame = in.frame()] {
    talvix::RunContext ctx({}, {});
    Block b{};
    b.input = frame;
    const bool ok = Request(ctx.hostContext(), u"*_LRC", b);
    if (ok) Request(ctx.hostContext(), u"*_URC", b);
    lent->set_value(ok);
  }).detach();
  if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "the context never came";
    return false;
  }
  return answer.get();
}

TEST(GlContextHandOver, AThreadThatEndsHoldingItGivesItBack) {
  REQUIRE_GL();
  FrameBuffer in = FrameBuffer::make(64, 48, 32, 0);
  std::thread([&in] {
    talvix::RunContext ctx({}, {});
    Block b{};
    b.input = in.frame();
    ASSERT_TRUE(Request(ctx.hostContext(), u"*_LRC", b));
    // Ends without "*_URC".
  }).join();
  // The next thread started often gets the ended one's id; keep that one
  // busy, so that the lend comes from a thread the holder never was.
  std::promise<void> release;
  std::thread spacer([done = release.get_future()]() mutable { done.wait(); });
  EXPECT_TRUE(LendsOnAnotherThread(in));
  release.set_value();
  spacer.join();
}

}  // namespace
