// Runs the built program in a directory with its standard input taken from a string and its
// standard output (the plain-text frames) captured.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"

struct ProgramRun {
  int status;          // exit status, or -1 when it did not exit normally
  std::string output;  // frames printed on standard output
};

inline ProgramRun run_program(const std::string& dir, const std::string& input) {
  TempDir io(false);
  io.write("input", input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io.path() + "/input").c_str(), O_RDONLY);
    int out = open((io.path() + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(GEOFIT3_BINARY, GEOFIT3_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, io.read("output")};
}

// The last frame of a run's output (the screen just before the closing sequence).
inline std::string last_frame(const std::string& output) {
  const std::string separator(80, '=');
  size_t end = output.rfind(separator);
  if (end == std::string::npos) return "";
  size_t start = output.rfind(separator, end == 0 ? 0 : end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 81, end - (start == std::string::npos ? 0 : start + 81));
}
