// Threads that keep cores busy while a test runs methods, as the other work
// of an inspection computer does: a method split over threads must still
// answer as it does alone.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace busy_test {

// The thread settings answers are compared at: one, a few, the cores, more
// than the cores.
inline constexpr int kThreadCounts[] = {1, 2, 8, 16};

// Spinning threads, half the cores by default, until the end of the scope.
class BusyThreads {
 public:
  explicit BusyThreads(int n = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2)) {
    for (int i = 0; i < n; ++i) {
      threads_.emplace_back([this] {
        double x = 1.0;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
        sink_.store(x, std::memory_order_relaxed);
      });
    }
  }
  ~BusyThreads() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> sink_{0.0};
  std::vector<std::thread> threads_;
};

// The thread setting of this thread for one scope.
class ThreadSetting {
 public:
  explicit ThreadSetting(int threads) : before_(omp_get_max_threads()) { omp_set_num_threads(threads); }
  ~ThreadSetting() { omp_set_num_threads(before_); }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

 private:
  int before_;
};

}  // namespace busy_test
