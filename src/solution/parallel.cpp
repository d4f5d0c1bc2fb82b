// Worker threads (Team, kernel_threads).
//
// The worker threads of the parallel kernels.
//
// Purpose
//   Runs the items of a parallel loop on a fixed team of threads. Items are handed out one at a
//   time from a shared counter, so that uneven items balance themselves; the caller of run takes
//   part as member 0 and run returns when the last item is done.
// Failure
//   None reported. A team whose threads cannot be started throws std::system_error from the
//   constructor, before any kernel has touched its data.
#include "solution/parallel.h"

#include <algorithm>

namespace geofit {

int kernel_threads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hardware, 1u, 16u));
}

Team::Team(int threads) : size_(std::max(threads, 1)) {
  std::fegetenv(&env_);
  threads_.reserve(size_ - 1);
  try {
    for (int member = 1; member < size_; ++member)
      threads_.emplace_back([this, member] { serve(member); });
  } catch (...) {
    stop();  // the members already started must not outlive a team that was never made
    throw;
  }
}

Team::~Team() { stop(); }

void Team::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void Team::run(long count, const std::function<void(long, int)>& body) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = size_ - 1;
    ++loop_;
  }
  start_.notify_all();
  take_items(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
}

void Team::serve(int member) {
  std::fesetenv(&env_);
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return quit_ || loop_ != seen; });
      if (quit_) return;
      seen = loop_;
    }
    take_items(member);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void Team::take_items(int member) {
  for (long item = next_.fetch_add(1); item < count_; item = next_.fetch_add(1))
    (*body_)(item, member);
}

}  // namespace geofit
