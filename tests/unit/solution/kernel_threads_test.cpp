// The size of a kernel team follows the CPUs the process may run on and the GEOFIT3_THREADS
// override, and a team never spends core time while it waits.
#include <gtest/gtest.h>
#include <sched.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "solution/parallel.h"

namespace geofit {
namespace {

// Sets GEOFIT3_THREADS (or removes it) for the lifetime of the guard.
class ThreadsVariable {
 public:
  explicit ThreadsVariable(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("GEOFIT3_THREADS")) saved_ = old;
    if (value)
      setenv("GEOFIT3_THREADS", value->c_str(), 1);
    else
      unsetenv("GEOFIT3_THREADS");
  }
  ~ThreadsVariable() {
    if (saved_)
      setenv("GEOFIT3_THREADS", saved_->c_str(), 1);
    else
      unsetenv("GEOFIT3_THREADS");
  }

 private:
  std::optional<std::string> saved_;
};

// Restricts the calling thread to the first `count` CPUs of its affinity mask and restores the
// mask at the end; count() is the number of CPUs it got.
class Affinity {
 public:
  explicit Affinity(int count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    CPU_ZERO(&set_);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&set_) < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &set_);
    ok_ = sched_setaffinity(0, sizeof set_, &set_) == 0;
  }
  ~Affinity() { sched_setaffinity(0, sizeof saved_, &saved_); }
  bool ok() const { return ok_; }
  int count() const { return CPU_COUNT(&set_); }

 private:
  cpu_set_t saved_, set_;
  bool ok_ = false;
};

int mask_count() {
  cpu_set_t set;
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

TEST(KernelThreads, FollowTheAffinityMask) {
  ThreadsVariable none(std::nullopt);
  EXPECT_EQ(kernel_threads(), std::min(mask_count(), max_kernel_threads));
  for (int count : {1, 2}) {
    Affinity restricted(count);
    ASSERT_TRUE(restricted.ok());
    if (restricted.count() < count) GTEST_SKIP() << "the process may run on fewer than " << count << " CPUs";
    EXPECT_EQ(kernel_threads(), count) << "under an affinity mask of " << count << " CPUs";
  }
}

TEST(KernelThreads, OverrideIsTakenOnlyWhenItIsAPositiveInteger) {
  Affinity one(1);
  ASSERT_TRUE(one.ok());
  struct Case {
    const char* value;
    int threads;  // 0: the mask's count, 1
  };
  const std::string too_many = std::to_string(max_kernel_threads + 1);
  for (const Case c : {Case{"3", 3}, Case{"1", 1}, Case{"12", 12}, Case{too_many.c_str(), max_kernel_threads},
                       Case{"0", 0}, Case{"-2", 0}, Case{"", 0}, Case{"two", 0}, Case{"3x", 0}, Case{" 3", 0},
                       Case{"2.5", 0}, Case{"99999999999999999999", 0}}) {
    ThreadsVariable variable(std::string(c.value));
    EXPECT_EQ(kernel_threads(), c.threads > 0 ? c.threads : 1) << "GEOFIT3_THREADS=\"" << c.value << "\"";
  }
}

TEST(KernelThreads, WaitingMembersUseNoCoreTime) {
  // Eight members on one CPU: while one member sleeps in its item, and while the team sits idle
  // between loops, the others must block. A spinning member would burn the whole wait.
  Affinity one(1);
  ASSERT_TRUE(one.ok());
  Team team(8);
  const auto pause = std::chrono::milliseconds(200);
  struct Case {
    const char* name;
    long items;
  };
  for (const Case c : {Case{"one member busy in a long item", 1}, Case{"the team idle between loops", 0}}) {
    const double before = process_cpu_seconds();
    team.run(c.items, [&](long, int) { std::this_thread::sleep_for(pause); });
    if (c.items == 0) std::this_thread::sleep_for(pause);
    const double used = process_cpu_seconds() - before;
    EXPECT_LT(used, 0.05) << c.name << ": " << used << " s of CPU time in a wait of 0.2 s";
  }
  std::vector<int> done(100, 0);
  team.run(100, [&](long item, int) { ++done[item]; });
  EXPECT_EQ(std::vector<int>(100, 1), done) << "every item runs once";
}

}  // namespace
}  // namespace geofit
