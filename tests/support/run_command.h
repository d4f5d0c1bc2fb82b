// Runs a program with arguments in a directory, with its standard input from a string and its
// standard output and standard error captured apart.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "build_tree.h"
#include "temp_dir.h"

struct CommandRun {
  int status;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

inline CommandRun run_command(const std::string& dir, const std::vector<std::string>& argv,
                              const std::string& input = "") {
  TempDir io(false);
  io.write("input", input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io.path() + "/input").c_str(), O_RDONLY);
    int out = open((io.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, io.read("out"), io.read("err")};
}
