// Worker threads (Team, kernel_threads).
//
// The worker threads of the parallel kernels.
//
// Purpose
//   Runs the items of a parallel loop on a fixed team of threads. Items are handed out one at a
//   time from a shared counter, so that uneven items balance themselves; the caller of run takes
//   part as member 0 and run returns when the last item is done, not waiting for members that
//   took none (on a busy machine a member may not get its CPU for a while). A wait (a member for
//   the next loop, the caller for the last item) spins for at most spin_time, which covers the
//   short gaps between the many loops of a kernel, and then blocks on the counter (a futex). A
//   team larger than the CPUs it may use never spins, so that it costs no core time waiting.
//   A flow runs on the same members: each takes the earliest task whose inputs are final, so
//   that a member that loses its CPU in the middle of a task delays only what needs that task's
//   result, while the others go on with every task that does not; a member that finds none
//   waits, as above, for the next task to finish.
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
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace geofit {

namespace {

// Longest spin of a wait before it blocks: several times the cost of waking a blocked thread.
constexpr std::chrono::microseconds spin_time{50};

// Waits until ready(value of a) holds: spinning first when `spin`, then blocking.
template <typename T, typename Ready>
void await(const std::atomic<T>& a, bool spin, Ready ready) {
  if (spin) {
    const auto end = std::chrono::steady_clock::now() + spin_time;
    for (int round = 1;; ++round) {
      if (ready(a.load(std::memory_order_acquire))) return;
      __builtin_ia32_pause();
      if (round % 64 == 0 && std::chrono::steady_clock::now() > end) break;
    }
  }
  for (T v = a.load(std::memory_order_acquire); !ready(v); v = a.load(std::memory_order_acquire))
    a.wait(v, std::memory_order_acquire);
}

// Tasks of a flow looked at beyond the first one not yet taken: far more than the tasks of one
// step of a kernel, so that the next step's ready tasks are found while this one's wait.
constexpr long scan_window = 1L << 14;

// The CPUs of the affinity mask; the hardware's when the mask cannot be read.
int allowed_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// Puts the calling thread on the member-th CPU of `cpus` (counted from 0); false when it is
// not in the set or the system refuses, and the thread then runs where it did.
bool run_on(const cpu_set_t& cpus, int member) {
  for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &cpus)) continue;
    if (seen++ < member) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
  }
  return false;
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

Team::Team(int threads) : size_(std::max(threads, 1)), pinned_(false), spin_(size_ <= allowed_cpus()) {
  std::fegetenv(&env_);
  pinned_ = size_ > 1 && sched_getaffinity(0, sizeof caller_cpus_, &caller_cpus_) == 0 &&
            CPU_COUNT(&caller_cpus_) == size_ && run_on(caller_cpus_, 0);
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
  quit_ = true;
  loop_.store(++loops_, std::memory_order_release);
  loop_.notify_all();
  for (auto& t : threads_) t.join();
  if (pinned_) sched_setaffinity(0, sizeof caller_cpus_, &caller_cpus_);
}

void Team::run(long count, const std::function<void(long, int)>& body) {
  if (count <= 0) return;
  // Published to the members by the release of the new tickets and loop number.
  const std::uint64_t loop = ++loops_;
  body_ = &body;
  done_.store(0, std::memory_order_relaxed);
  limit_.store(loop << 32 | static_cast<std::uint64_t>(count), std::memory_order_relaxed);
  ticket_.store(loop << 32, std::memory_order_release);
  loop_.store(static_cast<std::uint32_t>(loop), std::memory_order_release);
  loop_.notify_all();
  take_items(0);
  await(done_, spin_, [count](std::uint32_t done) { return done == count; });
}

bool Team::flow(long count, const std::function<bool(long)>& ready, const std::function<bool(long, int)>& body) {
  if (count <= 0) return true;
  std::vector<std::atomic<bool>> taken(count);
  alignas(64) std::atomic<long> first{0};  // every task before it is taken
  alignas(64) std::atomic<long> finished{0};
  alignas(64) std::atomic<std::uint32_t> changes{0};  // tasks finished or a stop: waits end on it
  std::atomic<bool> stopped{false};
  run(size_, [&](long, int member) {
    for (;;) {
      const std::uint32_t seen = changes.load(std::memory_order_acquire);
      if (stopped.load(std::memory_order_acquire) || finished.load(std::memory_order_acquire) == count) return;
      long from = first.load(std::memory_order_acquire);
      while (from < count && taken[from].load(std::memory_order_acquire)) ++from;
      for (long at = first.load(std::memory_order_relaxed); at < from && !first.compare_exchange_weak(at, from);) {
      }
      long task = -1;
      for (long t = from; t < std::min(count, from + scan_window); ++t)
        if (!taken[t].load(std::memory_order_relaxed) && ready(t) &&
            !taken[t].exchange(true, std::memory_order_acq_rel)) {
          task = t;
          break;
        }
      if (task < 0) {
        await(changes, spin_, [seen](std::uint32_t now) { return now != seen; });
        continue;
      }
      if (!body(task, member)) stopped.store(true, std::memory_order_release);
      finished.fetch_add(1, std::memory_order_acq_rel);
      changes.fetch_add(1, std::memory_order_release);
      changes.notify_all();
    }
  });
  return !stopped.load(std::memory_order_acquire);
}

void Team::serve(int member) {
  std::fesetenv(&env_);
  // A member was started on the caller's one CPU: where its own is refused, it takes all of them.
  if (pinned_ && !run_on(caller_cpus_, member)) sched_setaffinity(0, sizeof caller_cpus_, &caller_cpus_);
  std::uint32_t seen = 0;
  for (;;) {
    await(loop_, spin_, [seen](std::uint32_t loop) { return loop != seen; });
    if (quit_) return;
    seen = take_items(member);
  }
}

std::uint32_t Team::take_items(int member) {
  for (;;) {
    const std::uint64_t ticket = ticket_.fetch_add(1, std::memory_order_acq_rel);
    const std::uint64_t limit = limit_.load(std::memory_order_acquire);
    const std::uint32_t loop = static_cast<std::uint32_t>(ticket >> 32);
    const std::uint32_t item = static_cast<std::uint32_t>(ticket), count = static_cast<std::uint32_t>(limit);
    if (loop != static_cast<std::uint32_t>(limit >> 32) || item >= count) return loop;
    (*body_)(item, member);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_all();
  }
}

}  // namespace geofit
