// TEAM: the worker threads of the parallel kernels.
//
// Purpose
//   Runs the items of a parallel loop on a fixed team of threads. Items are handed out one at a
//   time from a shared counter, so that uneven items balance themselves; the caller of run takes
//   part as member 0 and run returns when the last item is done. A member that has no item
//   blocks on a condition variable and never spins, so that a team larger than the cores it may
//   use costs no core time while it waits.
// Size
//   kernel_threads: the environment variable GEOFIT3_THREADS when it is a positive integer, else
//   the number of CPUs the process may run on (its affinity mask, which taskset and cgroup
//   cpusets restrict), at most max_kernel_threads.
// Failure
//   None reported. A team whose threads cannot be started throws std::system_error from the
//   constructor, before any kernel has touched its data.
#include "solution/parallel.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace geofit {

namespace {

// The CPUs of the affinity mask; the hardware's when the mask cannot be read.
int allowed_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// The value of GEOFIT3_THREADS when it is a positive integer and nothing else, else 0.
int threads_override() {
  const char* text = std::getenv("GEOFIT3_THREADS");
  if (!text) return 0;
  const char* end = text + std::strlen(text);
  long value = 0;
  const auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value < 1) return 0;
  return static_cast<int>(std::min<long>(value, max_kernel_threads));
}

}  // namespace

int kernel_threads() {
  const int chosen = threads_override();
  if (chosen > 0) return chosen;
  return std::clamp(allowed_cpus(), 1, max_kernel_threads);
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
