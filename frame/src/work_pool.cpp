#include "frame/work_pool.h"

#include <omp.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace frame {

namespace {

// Set on helpers and on a caller while it works on a shared call.
thread_local bool t_inside = false;

class InsideScope {
 public:
  InsideScope() : before_(t_inside) { t_inside = true; }
  ~InsideScope() { t_inside = before_; }
  InsideScope(const InsideScope&) = delete;
  InsideScope& operator=(const InsideScope&) = delete;

 private:
  bool before_;
};

// Helpers beyond this many are not started, whatever the setting asks.
constexpr int kMaxHelpers = 255;

// One call's shared state; lives on the caller's stack. Every field but the
// chunks is guarded by the pool's mutex.
struct Job {
  Chunks* chunks;
  detail::TeamBody call;
  const void* body;
  int seats;         // helpers that may still join
  int nextSlot = 1;  // the caller is slot 0
  int active = 0;    // helpers that joined and have not returned
  std::exception_ptr failure{};
};

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The library holding the pool may be unloaded: its helpers must be gone
  // before their code is.
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }

  void run(Chunks& chunks, int threads, detail::TeamBody call, const void* body) {
    Job job{&chunks, call, body, threads - 1};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      grow(job.seats);
      jobs_.push_back(&job);
    }
    // Two helpers woken here and one more by each that joins: the caller
    // does not spend its time waking a whole team.
    wake_.notify_one();
    if (threads > 2) wake_.notify_one();
    std::exception_ptr own;
    try {
      InsideScope inside;
      call(body, chunks, 0);
    } catch (...) {
      own = std::current_exception();
    }
    // No helper joins from here on; wait for those that did.
    std::unique_lock<std::mutex> lock(mutex_);
    Unlist(&job);
    done_.wait(lock, [&job] { return job.active == 0; });
    if (own) std::rethrow_exception(own);
    if (job.failure) std::rethrow_exception(job.failure);
  }

 private:
  // A helper the system refuses to start leaves more chunks to the caller.
  void grow(int wanted) {
    wanted = std::min(wanted, kMaxHelpers);
    try {
      while (static_cast<int>(helpers_.size()) < wanted) helpers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
    }
  }

  void Unlist(Job* job) {
    const auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) jobs_.erase(it);
  }

  // The first listed job with chunks left; exhausted jobs leave the list.
  Job* Pick() {
    while (!jobs_.empty()) {
      Job* job = jobs_.front();
      if (job->chunks->left()) return job;
      jobs_.erase(jobs_.begin());
    }
    return nullptr;
  }

  void serve() {
    t_inside = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      wake_.wait(lock, [&] { return stop_ || (job = Pick()) != nullptr; });
      if (stop_) return;
      const int slot = job->nextSlot++;
      ++job->active;
      const bool more = --job->seats > 0;
      if (!more) Unlist(job);
      lock.unlock();
      if (more) wake_.notify_one();
      std::exception_ptr failure{};
      try {
        job->call(job->body, *job->chunks, slot);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !job->failure) job->failure = failure;
      // Notified under the lock: the caller cannot return, ending the job,
      // before this helper is done with it.
      if (--job->active == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> helpers_;
  std::vector<Job*> jobs_;
  bool stop_ = false;
};

Pool& SharedPool() {
  static Pool pool;
  return pool;
}

}  // namespace

int Threads() { return t_inside ? 1 : std::max(1, omp_get_max_threads()); }

namespace detail {

void RunTeam(Chunks& chunks, int threads, TeamBody call, const void* body) {
  threads = static_cast<int>(std::min<long>(std::max(threads, 1), chunks.chunks()));
  if (threads <= 1) {
    InsideScope inside;
    call(body, chunks, 0);
    return;
  }
  SharedPool().run(chunks, threads, call, body);
}

}  // namespace detail

}  // namespace frame
