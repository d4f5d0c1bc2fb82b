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

// Thrown when the run has to end from inside a read: end of input (status 1) or an interrupt
// signal (status 130). The driver catches it and runs the cleanup and the closing sequence.
struct RunEnd {
  int status;
};

// Opens the console: a terminal when standard input and output are terminals, else plain-text
// frames on standard output. A terminal smaller than 80 x 25 is refused: a one-line message on
// standard error and false.
bool open();
// Opens an in-process console for tests: input comes from `input`, frames go to a string.
void open_script(std::string input);
// Restores the terminal; safe to call more than once.
void close();

// Output at the cursor in the current colours (positions are column, row, 1-based).
void clrscr();
void gotoxy(int col, int row);
void textcolor(int colour);
void textbackground(int colour);
void cputs(std::string_view utf8);
void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Brings the terminal up to date with the virtual screen (no-op without a terminal).
void present();
// Prints the screen as a plain-text frame when standard output is not a terminal.
void snapshot();
// The same before the closing sequence, unless the screen is the frame printed last.
void last_snapshot();

// One key without echo, in the console convention: a cursor or function key arrives as 0 followed
// by its second code; Enter is 13; end of input reads as ESC (27).
int getch();
// Formatted input with echo at the cursor: one line, its first token; the rest is dropped.
// A number that does not parse blanks the field and is read again. End of input throws RunEnd{1}.
std::string read_word();            // "%s"
std::int16_t read_int();            // "%d", a 16-bit value
long double read_real();            // "%Lf"

// The whole token as a number in decimal notation: an optional sign and digits; for a real also
// a point and an exponent, the value finite (no hexadecimal, nan or inf). Nothing otherwise, also
// when the value lies beyond the type.
std::optional<long> whole_number(std::string_view token);
std::optional<long double> real_number(std::string_view token);

// Scratch files to remove when an interrupt ends the run in the middle of a computation.
void remove_on_interrupt(const std::vector<std::string>& names);

// The virtual screen, for tests.
const Cell& cell(int col, int row);
std::string row_text(int row);      // the 80 characters of a row, UTF-8
int cursor_col();
int cursor_row();
int text_colour();
int background_colour();
const std::string& script_frames(); // frames printed in the in-process console so far

}  // namespace con
