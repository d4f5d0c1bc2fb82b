// The working directory of a fuzz target's process. The scratch files of a run have fixed names,
// so every process of a fuzzing run works in a directory of its own. The directory goes with the
// process however it ends (a finding's abort, a sanitizer's report, the fuzzer's timeout or
// memory limit, a signal, the end of the run): a watcher started with it waits on a pipe that only
// the process holds, and removes the directory once the pipe closes. The watcher is a shell
// started by exec right after fork, since the fuzzer may already run threads then, and runs in a
// session of its own, so that an interrupt of the terminal's process group ends the fuzzer but
// not its cleanup.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh directory PREFIX- and six random characters in the temporary directory, removed when the
// process ends.
inline std::filesystem::path fuzz_directory(const std::string& prefix) {
  // mkdtemp replaces the six trailing X of the template.
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-" + std::string(6, 'X'))).string();
  int ends[2];
  if (!mkdtemp(name.data()) || pipe2(ends, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "fuzz target: no working directory\n");
    std::abort();
  }
  if (fork() == 0) {
    setsid();
    dup2(ends[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", "cat; rm -rf -- \"$0\"", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);  // the write end stays open in this process only, until it ends
  return name;
}
