// The size of a kernel team follows the CPUs the process may run on and the GEOFIT3_THREADS
// override, and a team never spends core time while it waits. A flow runs every task once and
// only after the tasks it waits for, a member stalled in one task delays nothing that does not
// wait for it, and a stop starts no further task.
#include <gtest/gtest.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "solution/parallel.h"
#include "threads_variable.h"

namespace geofit {
namespace {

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

// The CPUs of the calling thread's affinity mask, in increasing order.
std::vector<int> own_cpus() {
  cpu_set_t set;
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

TEST(KernelThreads, ATeamOfEveryCpuPutsEachMemberOnOneOfItsOwn) {
  // Two CPUs: a team of two puts its members one on each and gives the caller both back at its
  // end; a team of one or of three leaves every thread where the scheduler puts it.
  Affinity two(2);
  ASSERT_TRUE(two.ok());
  if (two.count() < 2) GTEST_SKIP() << "the process may run on fewer than 2 CPUs";
  const std::vector<int> mask = own_cpus();
  for (int size : {2, 1, 3}) {
    SCOPED_TRACE(size);
    std::vector<std::vector<int>> seen(size);
    {
      Team team(size);
      std::vector<std::atomic<bool>> ran(size);
      // Items long enough that every member wakes up and takes one.
      for (int round = 0; round < 20 && !std::all_of(ran.begin(), ran.end(), [](auto& r) { return r.load(); }); ++round)
        team.run(4 * size, [&](long, int member) {
          if (!ran[member].exchange(true)) seen[member] = own_cpus();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    EXPECT_EQ(own_cpus(), mask) << "the caller's CPUs after the team";
    for (int member = 0; member < size; ++member) {
      if (size == 2)
        EXPECT_EQ(seen[member], std::vector<int>{mask[member]}) << "member " << member;
      else
        EXPECT_EQ(seen[member], mask) << "member " << member;
    }
  }
}

// A random graph of tasks: each waits for up to three earlier ones; a task sleeps a random few
// hundred microseconds so that the members interleave. Every task must run once, after every
// task it waits for has ended, on teams of every size.
TEST(KernelFlow, EveryTaskRunsOnceAfterTheTasksItWaitsFor) {
  const long count = 400;
  std::mt19937 gen(5);
  std::vector<std::vector<long>> inputs(count);
  for (long t = 1; t < count; ++t)
    for (int k = std::uniform_int_distribution<int>(0, 3)(gen); k > 0; --k)
      inputs[t].push_back(std::uniform_int_distribution<long>(std::max(0L, t - 40), t - 1)(gen));
  for (int threads : {1, 2, 3, 8}) {
    Team team(threads);
    std::unique_ptr<std::atomic<long>[]> ended(new std::atomic<long>[count]);
    for (long t = 0; t < count; ++t) ended[t] = 0;
    std::atomic<long> clock{0};
    std::vector<long> started(count, -1), runs(count, 0);
    const bool completed = team.flow(
        count,
        [&](long t) {
          for (long u : inputs[t])
            if (ended[u].load(std::memory_order_acquire) == 0) return false;
          return true;
        },
        [&](long t, int) {
          started[t] = ++clock;
          ++runs[t];
          std::this_thread::sleep_for(std::chrono::microseconds(100 * (t % 5)));
          ended[t].store(++clock, std::memory_order_release);
          return true;
        });
    EXPECT_TRUE(completed);
    for (long t = 0; t < count; ++t) {
      ASSERT_EQ(runs[t], 1) << "task " << t << " on " << threads << " threads";
      for (long u : inputs[t])
        EXPECT_LT(ended[u].load(), started[t]) << "task " << t << " started before its input " << u << " ended";
    }
  }
}

// Four members; task 0 sleeps half a second as a member that lost its CPU would stall, task 1
// waits for it, and the 200 short tasks after them wait for nothing. Every short task must end
// while task 0 still sleeps, and task 1 only after it; a barrier after task 0 would hold them.
TEST(KernelFlow, AStalledMemberDelaysOnlyTheTasksThatWaitForIt) {
  Team team(4);
  const long count = 202;
  std::atomic<bool> stalled_done{false};
  std::vector<char> ran_during_stall(count, 0);
  std::vector<char> ran(count, 0);
  team.flow(
      count, [&](long t) { return t != 1 || stalled_done.load(std::memory_order_acquire); },
      [&](long t, int) {
        if (t == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          stalled_done.store(true, std::memory_order_release);
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          ran_during_stall[t] = !stalled_done.load(std::memory_order_acquire);
        }
        ran[t] = 1;
        return true;
      });
  EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), count);
  EXPECT_FALSE(ran_during_stall[1]) << "task 1 waits for task 0";
  EXPECT_EQ(std::count(ran_during_stall.begin() + 2, ran_during_stall.end(), 1), count - 2)
      << "the tasks that wait for nothing ran while task 0 was stalled";
}

// A chain of 100 tasks, each waiting for the one before, whose task 40 stops the flow (as the
// factorisation stops at a pivot that fails): tasks 0 .. 40 ran, none after, and flow says so.
TEST(KernelFlow, AStopStartsNoFurtherTask) {
  for (int threads : {1, 3}) {
    Team team(threads);
    const long count = 100;
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (long t = 0; t < count; ++t) done[t] = false;
    std::atomic<long> runs{0};
    const bool completed = team.flow(
        count, [&](long t) { return t == 0 || done[t - 1].load(std::memory_order_acquire); },
        [&](long t, int) {
          ++runs;
          if (t == 40) return false;
          done[t].store(true, std::memory_order_release);
          return true;
        });
    EXPECT_FALSE(completed);
    EXPECT_EQ(runs.load(), 41) << threads << " threads";
  }
}

}  // namespace
}  // namespace geofit
