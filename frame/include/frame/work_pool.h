// Work shared over threads without a team barrier. The calling thread works
// too and takes chunks from a shared counter; helpers sleep until a call
// wants them and join only while chunks are left. A call waits at its end
// only for helpers that joined, never for one the system has not run yet:
// with every core busy elsewhere the caller simply does all the chunks.
#pragma once

#include <atomic>
#include <type_traits>

namespace frame {

// Participants a call on this thread may use: the thread setting of the
// calling thread (omp_set_num_threads, OMP_NUM_THREADS), and 1 inside work
// that is already shared out, so that nested calls run on their caller.
int Threads();

// The chunks [begin, end) of [0, count), each handed out once, in rising
// order; a participant's own chunks therefore rise too.
class Chunks {
 public:
  Chunks(long count, long grain) : count_(count), grain_(grain < 1 ? 1 : grain) {}
  long count() const { return count_; }
  long chunks() const { return (count_ + grain_ - 1) / grain_; }
  bool left() const { return next_.load(std::memory_order_relaxed) * grain_ < count_; }
  bool next(long* begin, long* end) {
    const long c = next_.fetch_add(1, std::memory_order_relaxed);
    if (c >= chunks()) return false;
    *begin = c * grain_;
    *end = *begin + grain_ < count_ ? *begin + grain_ : count_;
    return true;
  }
  // f(i) for every index of the chunks this participant takes.
  template <class F>
  void each(const F& f) {
    long b, e;
    while (next(&b, &e))
      for (long i = b; i < e; ++i) f(static_cast<int>(i));
  }

 private:
  const long count_, grain_;
  std::atomic<long> next_{0};
};

namespace detail {
using TeamBody = void (*)(const void* body, Chunks& chunks, int slot);
// Runs body(chunks, slot) on the caller (slot 0) and on up to threads - 1
// helpers (slots 1 ..), returning once every participant has returned.
void RunTeam(Chunks& chunks, int threads, TeamBody call, const void* body);
}  // namespace detail

// body(chunks, slot) on each participant: per-participant set-up first (a
// buffer, a ring), then `while (chunks.next(&b, &e))` over its share. Slots
// are distinct among the participants of one call and lie in 0 .. threads-1,
// so that per-slot buffers can be sized by `threads`. Which participant takes
// which chunks varies from run to run: results merged over slots must not
// depend on it.
template <class Body>
void Team(long count, long grain, int threads, const Body& body) {
  if (count <= 0) return;
  Chunks chunks(count, grain);
  detail::RunTeam(
      chunks, threads, [](const void* b, Chunks& c, int slot) { (*static_cast<const Body*>(b))(c, slot); },
      static_cast<const void*>(&body));
}

// body(begin, end, slot) for the chunks of [0, count).
template <class Body>
void ForChunks(long count, long grain, int threads, const Body& body) {
  Team(count, grain, threads, [&body](Chunks& chunks, int slot) {
    long b, e;
    while (chunks.next(&b, &e)) body(b, e, slot);
  });
}

// body(i) or body(i, slot) for every i of [0, count).
template <class Body>
void ForEach(int count, long grain, int threads, const Body& body) {
  Team(count, grain, threads, [&body](Chunks& chunks, int slot) {
    if constexpr (std::is_invocable_v<const Body&, int, int>) {
      chunks.each([&body, slot](int i) { body(i, slot); });
    } else {
      chunks.each(body);
    }
  });
}

}  // namespace frame
