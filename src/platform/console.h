// The text-console layer: an 80 x 25 virtual screen with the 16-colour text palette, drawn on a
// terminal through ncursesw or printed as plain-text frames, and the keyboard and line input.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace con {

inline constexpr int columns = 80;
inline constexpr int rows = 25;

// Numbers of the standard 16-colour text palette.
enum Colour : int {
  black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, light_grey = 7,
  dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11, light_red = 12,
  light_magenta = 13, yellow = 14, white = 15
};

struct Cell {
  char32_t ch = U' ';
  int fg = light_grey;
  int bg = black;
};

// Thrown when the run has to end from inside a read: end of input (status 1, with the question
// that was waiting, as the screen shows it), an interrupt signal (status 130), a standard output
// that a reader has closed (status 141, as a broken pipe ends a program) or that cannot be
// written, and a record of the answers that cannot be written (status 1, with a note for standard
// error that says why). The driver catches it and runs the cleanup and the closing sequence.
struct RunEnd {
  int status;
  std::string question = {};
  std::string note = {};
};
inline constexpr int broken_pipe_status = 141;

// The console is opened by con::open (terminal/terminal.h), which draws on a real terminal.
// Opens an in-process console for tests: input comes from `input`, frames go to a string.
void open_script(std::string input);
// Restores the terminal and ends the record of the answers; safe to call more than once. Returns
// a line for standard error when the record could not be completed, else "".
std::string close();

// Output at the cursor in the current colours (positions are column, row, 1-based).
void clrscr();
void gotoxy(int col, int row);
void textcolor(int colour);
void textbackground(int colour);
void cputs(std::string_view utf8);
void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Brings the terminal up to date with the virtual screen (no-op without a terminal).
void present();
// Prints the screen as a plain-text frame when standard output is not a terminal; throws RunEnd
// when standard output cannot take it.
void snapshot();
// The same before the closing sequence, unless the screen is the frame printed last.
void last_snapshot();

// One key without echo, in the console convention: a cursor or function key arrives as 0 followed
// by its second code; Enter is 13. End of input is no key: it throws RunEnd{1}.
int getch();
// Formatted input with echo at the cursor: one line, its first token; the rest is dropped.
// A number that does not parse blanks the field and is read again. End of input throws RunEnd{1}.
std::string read_word();            // "%s"
std::int16_t read_int();            // "%d", a 16-bit value
long double read_real();            // "%Lf"

// Queues one line of input for the first line read, as if it had been typed there: echoed where
// it is read and printed in the frame before it; keys, and the lines after it, come from the
// input.
void type_ahead(const std::string& line);

// From now on every answer read is also recorded for the file `path`, one a line in the form a
// piped run reads (a line as typed; a key as its character, Enter as an empty line, a cursor or
// function key as a NUL and its second code), so that the file piped into the program repeats
// the run. The file is opened (made when absent) but not emptied: the answers wait in memory
// until start_record, which empties it and writes them, and from then on each answer goes to it
// as it is read; a record that cannot be written ends the run (RunEnd, status 1). False, with
// errno set, when the file cannot be opened; close() ends the record (starting it first, when the
// run ends before that).
bool record_answers(const std::string& path);
// The first of `names`, "standard input" or "standard output" that is the same file as the
// record, whatever name the record was given (a link of either kind, another spelling of the
// path); nothing when there is none. A character device (a terminal, /dev/null) clashes with
// nothing.
std::optional<std::string> record_clash(const std::vector<std::string>& names);
// Empties the record and writes the answers so far; RunEnd (status 1) when it cannot.
void start_record();
// Gives the record up unwritten: the file goes again when record_answers made it, and an earlier
// file of the name stays as it was.
void drop_record();

// Progress of a long step of the computation. On a terminal, from half a second into the step,
// the bottom row shows its text and share done ("inverting the normal equations 37 %"), redrawn
// at most ten times a second, and is given back to the screen when the step ends. Without a
// terminal nothing is shown, and neither the frames nor the virtual screen change. Steps do not
// nest; all calls come from the thread of the run, never from the workers of a kernel.
void progress_begin(const char* text);
void progress_end();
// The step from its construction to its end, also when a failure leaves it.
class ProgressStep {
 public:
  explicit ProgressStep(const char* text) { progress_begin(text); }
  ~ProgressStep() { progress_end(); }
  ProgressStep(const ProgressStep&) = delete;
  ProgressStep& operator=(const ProgressStep&) = delete;
};
namespace progress_detail {
extern long countdown;  // calls left before the clock is looked at
void look(long done, long total);
}  // namespace progress_detail
// done of total parts of the step's work: a count and a test, the clock looked at only every so
// many calls, so that it may stand in any outer loop.
inline void progress(long done, long total) {
  if (--progress_detail::countdown <= 0) progress_detail::look(done, total);
}
// Where the progress goes: `show` gets each line and "" when the row is given back (nullptr:
// nowhere), `now_ms` is the clock in ms (nullptr: the steady clock). open() sets the terminal's
// for a terminal; tests and benchmarks set their own.
void show_progress_with(void (*show)(const std::string&), long (*now_ms)() = nullptr);

// The lock of the current directory, held by a run from before it creates any file to its end:
// the scratch files have fixed names, so only one run at a time may work in a directory.
inline constexpr char lock_file[] = "geofit3.lock";
// busy: another run holds it; failed: no lock file can be made; not_a_file: the name is taken by a
// link or a special file
enum class Lock { taken, busy, failed, not_a_file };
Lock lock_directory();
// Removes the lock file and releases the lock (also done by an interrupt); nothing when not held.
void unlock_directory();

// The files that an interrupt in the middle of a computation removes: each file is added once the
// run has created it; the list is emptied when the run has removed them itself.
void remove_on_interrupt(const std::string& name);
void remove_nothing_on_interrupt();
// The directory `path` (absolute) is removed by an interrupt too, after the files; "" for none.
// Installs the handlers of the interrupts, which a companion's repetition of a run needs, and
// lets held interrupts through.
void remove_directory_on_interrupt(const std::string& path);
// While held, an interrupt waits and ends the run when released.
void hold_interrupts(bool on);

// The virtual screen, for tests.
const Cell& cell(int col, int row);
std::string row_text(int row);      // the 80 characters of a row, UTF-8
int cursor_col();
int cursor_row();
int text_colour();
int background_colour();
const std::string& script_frames(); // frames printed in the in-process console so far

}  // namespace con
