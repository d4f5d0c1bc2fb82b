// What the benchmarks share: the time and peak memory of a child process.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

// The wall time, processor time (all threads) and peak resident memory of a child process, and
// how it ended.
struct ChildRun {
  double wall = 0, cpu = 0;
  long peak_kib = 0;
  int status = -1;  // exit status, or -1 when it did not exit normally
};

// Runs `body` in a child process of its own, so that its peak memory is its own, and returns
// what the child cost. The child ends with `body`'s value (an exec'ed program ends on its own).
inline ChildRun run_child(const std::function<int()>& body) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  ChildRun run;
  int wstatus = 0;
  struct rusage usage{};
  if (pid < 0 || wait4(pid, &wstatus, 0, &usage) != pid) return run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.peak_kib = usage.ru_maxrss;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return run;
}
