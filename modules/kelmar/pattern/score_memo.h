// Sampled scores a search worker has taken in one run, by place: climbs from
// nearby points, and the same climb on its next grid, ask for many of the same
// places again. A score is a function of its place alone, so that a memo only
// saves work and never changes an answer. An entry holds either the score or,
// where only its being at most some bar was asked, that bound.
// Header-only: the search and its tests share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmar {

// A sampled score, or a bound it does not exceed.
struct BoundedScore {
  float value = 0;
  bool exact = true;
};

class ScoreMemo {
 public:
  // Direct-mapped, each key in one slot that a later key may take: the
  // places asked for again are mostly ones asked for shortly before, and a
  // table that stays in the cache costs less than the scores it loses. It
  // starts small, so that a short search does not first fault in a large
  // table at every worker, and grows (empty) fourfold after twice its size
  // in computed scores.
  static constexpr size_t kFirstSlots = size_t{1} << 10, kMostSlots = size_t{1} << 16;
  // Keys lie below 2^kKeyBits; the bits above hold the run's generation, so
  // that a new run need not wipe the table, only every 2^8 runs.
  static constexpr int kKeyBits = 55;

  // Forgets every score (a new frame or pattern).
  void Clear() {
    generation_ = (generation_ + 1) & 0xff;
    if (generation_ == 0 && !slots_.empty()) slots_.assign(slots_.size(), Slot{});
  }

  // The score at `key`, or a bound not above `bar`: taken from the memo where
  // it answers that, else computed by compute(bar) and kept.
  template <class Compute>
  BoundedScore Get(uint64_t key, float bar, Compute&& compute) {
    if (key >> kKeyBits) return compute(bar);
    if (slots_.empty()) slots_.assign(kFirstSlots, Slot{});
    const uint64_t stamped = key | (generation_ << kKeyBits);
    Slot& slot = slots_[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (slots_.size() - 1)];
    if (slot.key == stamped && (slot.score.exact || slot.score.value <= bar)) return slot.score;
    if (++computed_ > 2 * slots_.size() && slots_.size() < kMostSlots) {
      slots_.assign(4 * slots_.size(), Slot{});
      computed_ = 0;
      return Get(key, bar, compute);
    }
    slot.score = compute(bar);
    slot.key = stamped;
    return slot.score;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};  // never a stamped key (bit 63 is clear)
  struct Slot {
    uint64_t key = kEmpty;
    BoundedScore score;
  };
  std::vector<Slot> slots_;
  size_t computed_ = 0;  // scores computed since the table took its size
  uint64_t generation_ = 0;
};

}  // namespace kelmar
