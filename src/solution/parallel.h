// A team of worker threads for the parallel kernels.
#pragma once
#include <sched.h>

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace geofit {

// Threads of a kernel team: GEOFIT3_THREADS when it is a positive integer, else the CPUs the
// process may run on (sched_getaffinity); at least 1 and at most max_kernel_threads.
inline constexpr int max_kernel_threads = 64;
int kernel_threads();

// Threads that serve many short parallel loops: starting a thread costs far more than one step
// of a kernel, so the team starts them once and keeps them for its lifetime. Every member runs
// with the floating-point environment of the thread that made the team. A team with a member
// for every CPU the process may run on keeps each member on a CPU of its own for its lifetime
// (the caller's own CPUs are given back when the team ends): left to the scheduler, two members
// may share one CPU for a whole inversion while another process has the other alone.
class Team {
 public:
  explicit Team(int threads = kernel_threads());
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  int size() const { return size_; }

  // Calls body(item, member) once for every item of [0, count) and returns when all are done,
  // count < 2^31. Items are handed out in increasing order to whichever member is free;
  // member, in [0, size()), names the calling thread (the caller of run is member 0) so that it
  // can use buffers of its own. body must not throw.
  void run(long count, const std::function<void(long, int)>& body);

  // Runs the tasks [0, count) of a computation whose tasks wait for one another's results,
  // count < 2^31: body(task, member) once for each task, started only once ready(task) holds, so
  // that a member never waits at a barrier while some task's inputs are final and a member that
  // loses its CPU delays only the tasks that need its own. Among the ready tasks the earliest is
  // taken first. ready(task) must hold, and stay true, once the tasks it waits for are done, and
  // these must come before it; it reads their results through acquire loads of what body writes
  // with release stores. body returns false to stop: no task starts after that, and flow then
  // returns false once the running ones are done. body must not throw.
  bool flow(long count, const std::function<bool(long)>& ready, const std::function<bool(long, int)>& body);

 private:
  void serve(int member);  // thread body of members 1 .. size-1
  // Takes and runs items until none of the current loop is left; the loop of the last ticket.
  std::uint32_t take_items(int member);
  void stop();  // ends and joins the members

  int size_;
  bool pinned_;  // member k runs on the k-th CPU of the affinity mask
  cpu_set_t caller_cpus_;  // the caller's affinity mask, given back when a pinned team ends
  bool spin_;  // every member has a CPU of its own: a wait may spin briefly before it blocks
  std::fenv_t env_;
  std::vector<std::thread> threads_;
  const std::function<void(long, int)>* body_ = nullptr;  // written between loops only
  std::atomic<bool> quit_{false};
  std::uint32_t loops_ = 0;  // loops started, counted by the caller
  // A ticket is a loop number (high 32 bits) and an item (low 32 bits); limit_ is the current
  // loop's number and count. A member that took a ticket of a loop that has ended, or one past
  // its count, has no item and waits again, so that no loop waits for a member that has none.
  // Each counter on a cache line of its own, so that taking an item does not disturb the waits.
  alignas(64) std::atomic<std::uint64_t> ticket_{0};
  alignas(64) std::atomic<std::uint64_t> limit_{0};
  alignas(64) std::atomic<std::uint32_t> loop_{0};  // members wait for it to change
  alignas(64) std::atomic<std::uint32_t> done_{0};  // items of the current loop finished
};

}  // namespace geofit
