// Runs the built program in a directory with its standard input taken from a string and its
// standard output (the plain-text frames) captured.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "temp_dir.h"

struct ProgramRun {
  int status;          // exit status, or -1 when it did not exit normally
  std::string output;  // frames printed on standard output
  std::string errors;  // lines printed on standard error
};

// The program with `arguments` after its name.
inline ProgramRun run_program(const std::string& dir, const std::string& input,
                              const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv{built("geofit3")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CommandRun run = run_command(dir, argv, input);
  return {run.status, run.out, run.err};
}

// What a shell command prints on standard output.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    pclose(pipe);
  }
  return out;
}

// The last frame of a run's output (the screen just before the closing sequence).
inline std::string last_frame(const std::string& output) {
  const std::string separator(80, '=');
  size_t end = output.rfind(separator);
  if (end == std::string::npos) return "";
  size_t start = output.rfind(separator, end == 0 ? 0 : end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 81, end - (start == std::string::npos ? 0 : start + 81));
}

// The program started in a directory with a pipe as its standard input, for tests that look at
// a run while it waits for input.
struct RunningProgram {
  pid_t pid = -1;
  int input = -1;  // write end of the pipe to the program's standard input

  void type(const std::string& text) const {
    if (write(input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  }
  // Closes the input (end of input) unless already closed and returns the exit status.
  int wait() {
    if (input >= 0) ::close(input);
    input = -1;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
};

// Its standard output goes to `output` when given, else to /dev/null; `arguments` follow the
// program's name.
inline RunningProgram start_program(const std::string& dir, int output = -1,
                                    const std::vector<std::string>& arguments = {}) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  std::vector<std::string> argv{built("geofit3")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = output >= 0 ? output : open("/dev/null", O_WRONLY);
    if (out < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(fds[0], 0);
    dup2(out, 1);
    ::close(fds[1]);
    execv(args[0], args.data());
    _exit(127);
  }
  ::close(fds[0]);
  return {pid, fds[1]};
}

// Waits up to five seconds until the program is blocked writing into a full pipe.
inline bool wait_for_full_pipe(pid_t pid) {
  for (int t = 0; t < 250; ++t) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    wchan >> where;
    if (where.find("pipe_write") != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

// The program started with its frames going into a pipe of one page that nobody reads, and
// typed `answers`: once the pipe is full the run stops in the middle of writing a frame, after it
// has created its files and outside any wait for input. `stalled` tells that it got there;
// `frames`, the read end, is to be closed once the program has ended.
struct StalledProgram {
  RunningProgram program;
  int frames = -1;
  bool stalled = false;
};

inline StalledProgram start_stalled_program(const std::string& dir, const std::string& answers) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  StalledProgram s;
  s.frames = fds[0];
  if (fcntl(fds[1], F_SETPIPE_SZ, 4096) < 0) {
    ::close(fds[1]);
    return s;
  }
  s.program = start_program(dir, fds[1]);
  ::close(fds[1]);
  s.program.type(answers);
  s.stalled = wait_for_full_pipe(s.program.pid);
  return s;
}

// Waits up to five seconds for a file to appear (or, with present = false, to go).
inline bool wait_for_file(const std::string& path, bool present = true) {
  for (int t = 0; t < 250; ++t) {
    if (std::filesystem::exists(path) == present) return true;
    usleep(20000);
  }
  return false;
}
