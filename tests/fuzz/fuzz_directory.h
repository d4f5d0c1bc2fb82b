// The working directory of a fuzz target's process: the scratch files of a run have fixed names,
// so every process of a fuzzing run works in a directory of its own, entered for each input only
// (the fuzzer's own paths stay relative to where it was started). The directory goes with the
// process however it ends (a finding's abort, a sanitizer's report, a signal, the end of the run):
// a watcher started with it waits on a pipe that only the process holds, and removes the
// directory once the pipe closes.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_detail {
inline std::filesystem::path started_in, work_dir;
}  // namespace fuzz_detail

// Enters the directory, made with its watcher by the first call of the process.
inline void fuzz_directory_enter() {
  using namespace fuzz_detail;
  started_in = std::filesystem::current_path();
  if (!work_dir.empty()) {
    std::filesystem::current_path(work_dir);
    return;
  }
  // mkdtemp replaces the six trailing X of the template.
  std::string name = (std::filesystem::temp_directory_path() / ("geofit3-fuzz-" + std::string(6, 'X'))).string();
  int fds[2];
  if (!mkdtemp(name.data()) || pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "fuzz target: no working directory\n");
    std::abort();
  }
  work_dir = name;
  if (fork() == 0) {
    // Only async-signal-safe calls between fork and exec; a session of its own, so that an
    // interrupt from the terminal ends the fuzzer but not its cleanup.
    setsid();
    dup2(fds[0], STDIN_FILENO);
    execl("/bin/sh", "sh", "-c", "cat > /dev/null; rm -rf -- \"$0\"", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);  // the write end stays open, unseen by the watcher, until the process ends
  std::filesystem::current_path(work_dir);
}

inline void fuzz_directory_leave() { std::filesystem::current_path(fuzz_detail::started_in); }

// A broken expectation is a finding: said on standard error, then the abort that the fuzzer
// records (from the directory it was started in, where it writes the input).
inline void fuzz_expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::error_code ignored;
  std::filesystem::current_path(fuzz_detail::started_in, ignored);
  std::abort();
}
