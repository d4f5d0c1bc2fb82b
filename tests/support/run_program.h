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

#include "temp_dir.h"

struct ProgramRun {
  int status;          // exit status, or -1 when it did not exit normally
  std::string output;  // frames printed on standard output
};

struct CommandRun {
  int status;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// Runs `binary` with `arguments` in `dir`, its input from a string; with `merged` its standard
// error goes to the same place as its standard output.
inline CommandRun run_command(const std::string& binary, const std::string& dir,
                              const std::vector<std::string>& arguments, const std::string& input,
                              bool merged = false) {
  TempDir io(false);
  io.write("input", input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io.path() + "/input").c_str(), O_RDONLY);
    int out = open((io.path() + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = merged ? out : open((io.path() + "/errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, io.read("output"), io.read("errors")};
}

inline ProgramRun run_program(const std::string& dir, const std::string& input,
                              const std::vector<std::string>& arguments = {}) {
  CommandRun run = run_command(GEOFIT3_BINARY, dir, arguments, input, true);
  return {run.status, run.out};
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

inline RunningProgram start_program(const std::string& dir) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    int out = open("/dev/null", O_WRONLY);
    if (out < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(fds[0], 0);
    dup2(out, 1);
    ::close(fds[1]);
    execl(GEOFIT3_BINARY, GEOFIT3_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[0]);
  return {pid, fds[1]};
}

// Waits up to five seconds for a file to appear (or, with present = false, to go).
inline bool wait_for_file(const std::string& path, bool present = true) {
  for (int t = 0; t < 250; ++t) {
    if (std::filesystem::exists(path) == present) return true;
    usleep(20000);
  }
  return false;
}
