// The shared work pool: every chunk once, slots apart, callers that finish
// alone when no helper comes, and several callers at once.
#include "frame/work_pool.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "busy_threads.h"

namespace {

constexpr int kMostThreads = 16;

// Runs count items in chunks of grain; answers how often each item ran, and
// fails the test when two participants of the call shared a slot at once or
// a slot lay outside 0 .. threads - 1.
std::vector<int> Visits(int count, long grain, int threads) {
  std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
  std::vector<std::atomic<bool>> busy(static_cast<size_t>(threads));
  std::atomic<bool> clash{false}, outside{false};
  frame::ForChunks(count, grain, threads, [&](long b, long e, int slot) {
    if (slot < 0 || slot >= threads) {
      outside = true;
      return;
    }
    if (busy[static_cast<size_t>(slot)].exchange(true)) clash = true;
    for (long i = b; i < e; ++i) ++visits[static_cast<size_t>(i)];
    busy[static_cast<size_t>(slot)] = false;
  });
  EXPECT_FALSE(clash) << "two participants held one slot";
  EXPECT_FALSE(outside) << "a slot outside the thread count";
  std::vector<int> out;
  for (const auto& v : visits) out.push_back(v.load());
  return out;
}

TEST(WorkPool, EveryItemOnceAtEveryThreadCount) {
  struct Case {
    int count;
    long grain;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {7, 8}, {100, 1}, {1000, 8}, {1001, 64}, {5000, 3}};
  busy_test::BusyThreads busy;
  for (const Case& c : cases) {
    for (int threads : busy_test::kThreadCounts) {
      SCOPED_TRACE(testing::Message() << c.count << " items by " << c.grain << ", " << threads << " threads");
      EXPECT_EQ(Visits(c.count, c.grain, threads), std::vector<int>(static_cast<size_t>(c.count), 1));
    }
  }
}

TEST(WorkPool, ThreadsFollowTheSettingAndNestedCallsRunOnTheirCaller) {
  const busy_test::ThreadSetting setting(5);
  EXPECT_EQ(frame::Threads(), 5);
  std::atomic<int> nestedThreads{0}, nestedItems{0};
  frame::ForEach(64, 1, frame::Threads(), [&](int) {
    nestedThreads = std::max(nestedThreads.load(), frame::Threads());
    frame::ForEach(10, 1, frame::Threads(), [&](int) { ++nestedItems; });
  });
  EXPECT_EQ(nestedThreads.load(), 1);
  EXPECT_EQ(nestedItems.load(), 640);
}

// Every helper held by one call: a second caller does all its chunks itself
// and returns, without waiting for a helper.
TEST(WorkPool, CallerFinishesAloneWhenNoHelperComes) {
  std::atomic<int> joined{0};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    frame::Team(kMostThreads, 1, kMostThreads, [&](frame::Chunks& chunks, int) {
      long b, e;
      if (!chunks.next(&b, &e)) return;
      ++joined;
      while (!release.load()) std::this_thread::yield();
    });
  });
  // Bounded, so that a pool that never lends every helper fails the test
  // rather than hanging it; the bound is a safety net, not a measure of speed.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (joined.load() < kMostThreads && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  if (joined.load() < kMostThreads) {
    ADD_FAILURE() << "only " << joined.load() << " of " << kMostThreads << " participants joined";
    release = true;
    holder.join();
    return;
  }

  std::vector<int> slots(500, -1);
  frame::ForEach(500, 1, kMostThreads, [&](int i, int slot) { slots[static_cast<size_t>(i)] = slot; });
  EXPECT_EQ(slots, std::vector<int>(500, 0)) << "every chunk is the caller's";
  release = true;
  holder.join();
}

// Host threads calling at once, each with its own work, nested or not.
TEST(WorkPool, SeveralCallersAtOnce) {
  constexpr int kCallers = 4, kRounds = 200, kCount = 3000;
  busy_test::BusyThreads busy;
  std::vector<long long> sums(kCallers, 0);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int round = 0; round < kRounds; ++round) {
        std::atomic<long long> sum{0};
        frame::ForChunks(kCount, 16, 1 + (c + round) % kMostThreads, [&](long b, long e, int) {
          long long part = 0;
          for (long i = b; i < e; ++i) part += i * (c + 1);
          sum += part;
        });
        sums[static_cast<size_t>(c)] += sum.load();
      }
    });
  }
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) {
    EXPECT_EQ(sums[static_cast<size_t>(c)], static_cast<long long>(kRounds) * (c + 1) * kCount * (kCount - 1) / 2);
  }
}

// An exception in any chunk reaches the caller once every participant is
// done, and the pool goes on serving.
TEST(WorkPool, ExceptionReachesTheCaller) {
  for (int throwing : {0, 37, 99}) {
    SCOPED_TRACE(throwing);
    std::atomic<int> ran{0};
    EXPECT_THROW(frame::ForEach(100, 1, 8,
                                [&](int i) {
                                  ++ran;
                                  if (i == throwing) throw std::runtime_error("chunk");
                                }),
                 std::runtime_error);
    EXPECT_GE(ran.load(), 1);
    EXPECT_EQ(Visits(200, 4, 8), std::vector<int>(200, 1));
  }
}

}  // namespace
