// Sampled scores the search's workers have taken in one run, by place: climbs
// from nearby points, the same climb on its next grid, and climbs of
// neighbouring bands (often on other workers) ask for many of the same places
// again. A score is a function of its place alone, so that a memo only saves
// work and never changes an answer. An entry holds either the score or, where
// only its being at most some bar was asked, that bound.
// Header-only: the search and its tests share it.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelmar {

// A sampled score, or a bound it does not exceed.
struct BoundedScore {
  float value = 0;
  bool exact = true;
};

class ScoreMemo {
 public:
  // Direct-mapped, each key in one slot that a later key may take: the
  // places asked for again are mostly ones asked for shortly before. One
  // table is shared by every worker of a run; a slot is read and written
  // under its own sequence count, so that a read never takes half of
  // another worker's write, and a write that meets another one in progress
  // is dropped (the score is only computed again).
  static constexpr size_t kSlots = size_t{1} << 16;
  // Keys lie below 2^kKeyBits; the bits above hold the run's generation, so
  // that a new run need not wipe the table, only every 2^8 runs.
  static constexpr int kKeyBits = 55;

  // Forgets every score (a new frame or pattern); a run begins with it, and
  // before it every score is computed. Not while a run reads.
  void Clear() {
    if (!slots_) slots_ = std::make_unique<Slot[]>(kSlots);
    generation_ = (generation_ + 1) & 0xff;
    // Generation 0 is the empty slot's: the table is wiped as it comes round.
    if (generation_ == 0) {
      for (size_t i = 0; i < kSlots; ++i) slots_[i].key.store(0, std::memory_order_relaxed);
      generation_ = 1;
    }
  }

  // The score at `key`, or a bound not above `bar`: taken from the memo where
  // it answers that, else computed by compute(bar) and kept. Safe from any
  // number of threads at once.
  template <class Compute>
  BoundedScore Get(uint64_t key, float bar, Compute&& compute) const {
    if (key >> kKeyBits || !slots_ || generation_ == 0) return compute(bar);
    const uint64_t stamped = key | (generation_ << kKeyBits);
    Slot& slot = slots_[SlotOf(key)];
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if (!(before & 1)) {
      const uint64_t k = slot.key.load(std::memory_order_relaxed);
      const uint32_t v = slot.value.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (slot.sequence.load(std::memory_order_relaxed) == before && (k & ~kExact) == stamped) {
        const BoundedScore kept{std::bit_cast<float>(v), (k & kExact) != 0};
        if (kept.exact || kept.value <= bar) return kept;
      }
    }
    const BoundedScore score = compute(bar);
    uint32_t free = slot.sequence.load(std::memory_order_relaxed);
    if (!(free & 1) &&
        slot.sequence.compare_exchange_strong(free, free + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      std::atomic_thread_fence(std::memory_order_release);
      slot.key.store(stamped | (score.exact ? kExact : 0), std::memory_order_relaxed);
      slot.value.store(std::bit_cast<uint32_t>(score.value), std::memory_order_relaxed);
      slot.sequence.store(free + 2, std::memory_order_release);
    }
    return score;
  }

  // The one slot a key may take.
  static size_t SlotOf(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1); }

 private:
  static constexpr uint64_t kExact = uint64_t{1} << 63;  // above every stamped key
  struct Slot {
    std::atomic<uint32_t> sequence{0};  // odd while a worker writes the slot
    std::atomic<uint32_t> value{0};     // the float's bits
    std::atomic<uint64_t> key{0};       // stamped key, kExact where the value is the score
  };
  std::unique_ptr<Slot[]> slots_;
  uint64_t generation_ = 0;
};

}  // namespace kelmar
