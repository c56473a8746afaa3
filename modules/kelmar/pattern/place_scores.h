// The full scores the search's refinements took in one run, by place and
// turn, shared by every worker: climbs from nearby points, in one band or in
// neighbouring bands on other workers, go up the same hill, and a full score
// reads every pattern pixel. A score is a function of its place and turn
// alone, so that the memo only saves work. Header-only: the search and its
// tests share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kelmar {

class PlaceScores {
 public:
  // Each shard is emptied when it grows past its share of a few million
  // places, so that a long search keeps a bounded memory.
  static constexpr int kShards = 16;
  static constexpr size_t kMostPerShard = (size_t{1} << 22) / kShards;

  // Forgets every score. Not while a run reads.
  void Clear() {
    for (Shard& s : shards_) s.scores.clear();
  }

  // The score kept at `key`, else compute() kept and returned. Safe from any
  // number of threads at once; two that ask for the same new key at once may
  // both compute it.
  template <class Compute>
  double Get(uint64_t key, Compute&& compute) {
    Shard& shard = shards_[(key * 0x9E3779B97F4A7C15ull) >> 60];
    {
      std::lock_guard<std::mutex> lock(shard.mutex);
      const auto known = shard.scores.find(key);
      if (known != shard.scores.end()) return known->second;
    }
    const double score = compute();
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (shard.scores.size() >= kMostPerShard) shard.scores.clear();
    shard.scores.emplace(key, score);
    return score;
  }

 private:
  static_assert(kShards == 16, "the shard is the key hash's top four bits");
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<uint64_t, double> scores;
  };
  Shard shards_[kShards];
};

}  // namespace kelmar
