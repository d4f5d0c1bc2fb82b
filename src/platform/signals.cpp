// Interrupts (SIGINT, SIGTERM, SIGHUP) end the run in order. While the program waits for input
// the wait sees the signal and ends the run through the normal cleanup; in the middle of a
// computation the handler itself removes the files the run has created (and nothing else), and
// the private directory of a companion's repetition once it is empty, restores the terminal and
// exits 130, using only async-signal-safe calls.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "platform/backend.h"

namespace con {
namespace {

constexpr int max_files = 12;
constexpr int max_name = 64;
char files[max_files][max_name];
volatile sig_atomic_t file_count = 0;
// A directory that goes after its files (the companions' private directory), "" for none.
char directory[4096];
volatile sig_atomic_t waiting = 0;
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t restore_modes = 0;
struct termios saved_modes;
bool have_saved_modes = false;

// Leaves the alternate screen, resets the attributes, shows the cursor and clears the screen.
const char terminal_reset[] = "\033[0m\033[?1049l\033[?25h\033[2J\033[H";

void on_signal(int) {
  if (waiting) {
    pending = 1;
    return;
  }
  for (int f = 0; f < file_count; ++f) unlink(files[f]);
  if (directory[0]) rmdir(directory);
  if (detail::lock_held()) unlink(lock_file);  // last: the directory is free once its files are gone
  if (restore_modes) {
    if (have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    ssize_t ignored = write(STDOUT_FILENO, terminal_reset, sizeof terminal_reset - 1);
    (void)ignored;
  }
  _exit(130);
}

}  // namespace

namespace detail {

void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_modes) == 0) have_saved_modes = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns so that the wait can end the run
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void begin_wait() { waiting = 1; }
void end_wait() { waiting = 0; }
bool interrupted() { return pending != 0; }
void restore_terminal_modes_on_interrupt(bool on) { restore_modes = on ? 1 : 0; }

}  // namespace detail

// The name is in place before the count grows, so the handler never sees a half-written name.
void remove_on_interrupt(const std::string& name) {
  if (file_count == max_files || name.size() >= max_name) std::abort();  // a fixed set of names
  std::memcpy(files[file_count], name.c_str(), name.size() + 1);
  file_count = file_count + 1;
}

void remove_nothing_on_interrupt() { file_count = 0; }

void remove_directory_on_interrupt(const std::string& path) {
  detail::install_signal_handlers();
  hold_interrupts(true);
  std::memset(directory, 0, sizeof directory);
  if (path.size() < sizeof directory) std::memcpy(directory, path.c_str(), path.size());
  hold_interrupts(false);
}

void hold_interrupts(bool on) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(on ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace con
