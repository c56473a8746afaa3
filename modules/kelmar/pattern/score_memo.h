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
  // Open addressing over keys that are never kEmpty; the table doubles while
  // under kMostSlots, and is emptied when it is half full at that size, so
  // that a long search keeps a bounded memory.
  static constexpr size_t kFirstSlots = size_t{1} << 12;
  static constexpr size_t kMostSlots = size_t{1} << 19;

  void Clear() {
    slots_.clear();
    used_ = 0;
  }

  // The score at `key`, or a bound not above `bar`: taken from the memo where
  // it answers that, else computed by compute(bar) and kept.
  template <class Compute>
  BoundedScore Get(uint64_t key, float bar, Compute&& compute) {
    if (slots_.empty()) slots_.assign(kFirstSlots, Slot{});
    Slot* slot = Find(key);
    if (slot->key == key && (slot->score.exact || slot->score.value <= bar)) return slot->score;
    const BoundedScore score = compute(bar);
    if (slot->key != key) {
      if (2 * (used_ + 1) > slots_.size()) {
        Grow();
        slot = Find(key);
      }
      slot->key = key;
      ++used_;
    }
    slot->score = score;
    return score;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  struct Slot {
    uint64_t key = kEmpty;
    BoundedScore score;
  };

  // The key's slot, or the empty one where it would go.
  Slot* Find(uint64_t key) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 29) & mask;
    while (slots_[i].key != key && slots_[i].key != kEmpty) i = (i + 1) & mask;
    return &slots_[i];
  }

  void Grow() {
    if (slots_.size() >= kMostSlots) {
      slots_.assign(slots_.size(), Slot{});
      used_ = 0;
      return;
    }
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old) {
      if (s.key == kEmpty) continue;
      *Find(s.key) = s;
      ++used_;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace kelmar
