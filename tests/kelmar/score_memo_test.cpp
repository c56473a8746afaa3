// The memo of sampled scores the pattern search's climbs share: it may only
// save work, never answer other than a fresh computation would.
#include "modules/kelmar/pattern/score_memo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using kelmar::BoundedScore;
using kelmar::ScoreMemo;

// A score that depends on the key alone.
float ScoreOf(uint64_t key) { return static_cast<float>((key * 2654435761u) % 1000) / 1000.0f; }

// Many more keys than slots, so that keys share slots and take them from
// each other: every key answers its own score, and a key asked for again at
// once is not computed again.
TEST(ScoreMemo, AnswersEveryKeyItsOwnScoreWhereKeysShareSlots) {
  ScoreMemo memo;
  memo.Clear();
  int computed = 0;
  const auto exact = [&](uint64_t key) {
    return [&computed, key](float) {
      ++computed;
      return BoundedScore{ScoreOf(key), true};
    };
  };
  const uint64_t keys = 3 * ScoreMemo::kSlots;
  for (uint64_t k = 0; k < keys; ++k) {
    const uint64_t key = (k << 20) | (k & 0xfffff);  // spread as places and turns are
    ASSERT_EQ(memo.Get(key, 2, exact(key)).value, ScoreOf(key)) << k;
    if (k % 7 == 0) {
      const int before = computed;
      ASSERT_EQ(memo.Get(key, 2, exact(key)).value, ScoreOf(key)) << k;
      ASSERT_EQ(computed, before) << "key " << k << " computed again";
    }
    // A key asked for a while ago, whose slot another key may have taken.
    if (k >= 1000) {
      const uint64_t old = ((k - 1000) << 20) | ((k - 1000) & 0xfffff);
      ASSERT_EQ(memo.Get(old, 2, exact(old)).value, ScoreOf(old)) << k;
    }
  }
  // Cleared as often as a table's generations wrap, and more.
  for (int run = 0; run < 600; ++run) {
    memo.Clear();
    const int before = computed;
    ASSERT_EQ(memo.Get(5, 2, exact(5)).value, ScoreOf(5));
    ASSERT_EQ(computed, before + 1) << "run " << run << " took the score of a run before";
  }
}

// A kept bound answers only a bar at or above it; a lower bar has the score
// computed, which then answers every bar.
TEST(ScoreMemo, KeptBoundAnswersOnlyBarsItDoesNotExceed) {
  ScoreMemo memo;
  memo.Clear();
  int computed = 0;
  const auto bounded = [&](float bar) {
    ++computed;
    return bar >= 0.5f ? BoundedScore{0.5f, false} : BoundedScore{0.3f, true};
  };
  EXPECT_FALSE(memo.Get(9, 0.6f, bounded).exact);
  EXPECT_EQ(computed, 1);
  const BoundedScore again = memo.Get(9, 0.5f, bounded);
  EXPECT_EQ(computed, 1);
  EXPECT_FALSE(again.exact);
  EXPECT_EQ(again.value, 0.5f);
  const BoundedScore lower = memo.Get(9, 0.4f, bounded);
  EXPECT_EQ(computed, 2);
  EXPECT_TRUE(lower.exact);
  EXPECT_EQ(lower.value, 0.3f);
  EXPECT_EQ(memo.Get(9, -1.0f, bounded).value, 0.3f);
  EXPECT_EQ(computed, 2);
}

// Workers of one run share the table: threads writing and reading the same
// few slots at once never read a score but their key's, exact or a bound
// not above the bar.
TEST(ScoreMemo, ThreadsSharingSlotsReadOnlyTheirKeysScores) {
  ScoreMemo memo;
  memo.Clear();
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<uint64_t> keys;  // keys of one slot
  for (uint64_t k = 1; keys.size() < 8; ++k) {
    if (ScoreMemo::SlotOf(k) == ScoreMemo::SlotOf(0)) keys.push_back(k);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&memo, &wrong, &keys, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Half the threads keep bounds.
        const uint64_t key = keys[static_cast<size_t>(i * 3 + t) % keys.size()];
        const bool bound = t % 2 == 1;
        const float bar = 2;
        const BoundedScore got = memo.Get(key, bar, [key, bound](float) { return BoundedScore{ScoreOf(key), !bound}; });
        if (got.value != ScoreOf(key) || (!got.exact && got.value > bar)) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
