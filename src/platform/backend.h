// Internals shared by the files of the console layer.
#pragma once
#include <string>

#include "platform/console.h"

namespace con::detail {

enum class Mode { closed, terminal, frames, script };
extern Mode mode;

// Virtual screen state.
Cell& at(int col, int row);
void put(char32_t ch);  // one character at the cursor in the current colours, cursor advances

// The terminal backend: the drawing and the keys of a real terminal, which open_console is given
// by con::open (terminal/), so that the console itself needs no terminal library.
struct Terminal {
  bool (*open)();
  void (*close)();
  void (*present)();
  int (*key)();  // blocking; a decoded key in the console convention (0 = two-code key)
  // Draws `text` over the bottom row in the colours of its cells; "" draws the row of the screen.
  void (*bottom_row)(const std::string& text);
};
extern const Terminal* terminal;  // the backend of the open terminal; nullptr in the other modes
// Opens the console on `backend` when standard input and output are terminals, else as plain-text
// frames on standard output; false when the terminal refuses.
bool open_console(const Terminal& backend);

// Input sources of the other modes: one byte, or -1 at end of input.
int byte_from_input();
void script_input(std::string input);
// Forgets what an earlier console in the same process read ahead (its bytes and a pending second
// code); what is typed ahead for the first line stays.
void reset_input();

// The record of the answers (answer_record.cpp): a line as read_line returned it, a key as
// raw_key returned it; stop_recording writes what waits and closes the record, false with errno
// when the file does not take it; record_failure is then the line for standard error.
void record_line(const std::string& line);
void record_key(int key);
bool stop_recording();
std::string record_failure();

// The question that waits for a line or for a key, in words, as the screen shows it.
std::string question_of_line();
std::string question_of_key();

// Frames as plain text, to standard output or to the script buffer; false with errno when
// standard output does not take the frame.
bool print_frame(bool unless_unchanged);
void reset_frames();

// Signals: installed once; while waiting for input an interrupt is left pending for the wait.
void install_signal_handlers();
void begin_wait();
void end_wait();
bool interrupted();
void restore_terminal_modes_on_interrupt(bool on);
bool lock_held();  // async-signal-safe

}  // namespace con::detail
