// A real terminal for a test: tmux gives the program an 80 x 25 pseudo-terminal, keys are typed
// with send-keys and the screen is read with capture-pane.
#pragma once
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "run_program.h"

struct Tmux {
  std::string socket = "geofit3-test-" + std::to_string(getpid());
  // A UTF-8 locale for tmux and the program, whatever the environment of the test has.
  std::string cmd(const std::string& args) const { return "LC_ALL=C.UTF-8 tmux -u -L " + socket + " " + args; }
  std::string screen() const { return command_output(cmd("capture-pane -p -t run")); }
  void keys(const std::string& keys) const { command_output(cmd("send-keys -t run " + keys)); }
  // Waits up to `seconds` for a text to appear on the screen.
  bool wait_for(const std::string& text, int seconds = 10) const {
    for (int t = 0; t < 20 * seconds; ++t) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~Tmux() { command_output(cmd("kill-server 2>/dev/null")); }
};

inline bool tmux_installed() { return !command_output("command -v tmux").empty(); }
