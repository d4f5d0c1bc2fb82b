// Terminal output and keys through ncursesw: the virtual screen is drawn with the 16 text colours
// (bright colours where the terminal has 16, else bold), box characters as wide characters, and
// cursor and function keys decoded to their second codes.
// The console header comes first: curses defines macros (getch among them) over its names.
#include "platform/backend.h"
#include "terminal/terminal.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

namespace con {
namespace {

bool sixteen_colours = false;
bool wide_chars = false;

// Palette numbers 0..7 in the order of the text palette, as curses colours.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pair_of(int fg, int bg) { return static_cast<short>(1 + (sixteen_colours ? fg : (fg & 7)) * 8 + (bg & 7)); }

void init_pairs() {
  start_color();
  sixteen_colours = COLORS >= 16 && COLOR_PAIRS > 128;
  int fg_count = sixteen_colours ? 16 : 8;
  for (int fg = 0; fg < fg_count; ++fg)
    for (int bg = 0; bg < 8; ++bg)
      init_pair(pair_of(fg, bg), static_cast<short>(curses_colour[fg & 7] + (fg >= 8 ? 8 : 0)),
                curses_colour[bg]);
}

// The box characters, for a terminal without a UTF-8 locale.
chtype acs_of(char32_t ch) {
  switch (ch) {
    case U'─': return ACS_HLINE;
    case U'│': return ACS_VLINE;
    case U'┌': return ACS_ULCORNER;
    case U'┐': return ACS_URCORNER;
    case U'└': return ACS_LLCORNER;
    case U'┘': return ACS_LRCORNER;
    default: return ch < 0x80 ? static_cast<chtype>(ch) : '?';
  }
}

void draw_cell(int col, int row, const Cell& c) {
  attr_t attr = (!sixteen_colours && c.fg >= 8) ? A_BOLD : A_NORMAL;
  short pair = pair_of(c.fg, c.bg);
  if (wide_chars) {
    wchar_t text[2] = {static_cast<wchar_t>(c.ch), 0};
    cchar_t cc;
    setcchar(&cc, text, attr, pair, nullptr);
    mvadd_wch(row - 1, col - 1, &cc);
  } else {
    mvaddch(row - 1, col - 1, acs_of(c.ch) | attr | COLOR_PAIR(pair));
  }
}

int second_code(int key) {
  switch (key) {
    case KEY_UP: return 72;
    case KEY_DOWN: return 80;
    case KEY_LEFT: return 75;
    case KEY_RIGHT: return 77;
    case KEY_HOME: return 71;
    case KEY_END: return 79;
    case KEY_PPAGE: return 73;
    case KEY_NPAGE: return 81;
    case KEY_IC: return 82;
    case KEY_DC: return 83;
    default:
      if (key >= KEY_F(1) && key <= KEY_F(10)) return 59 + (key - KEY_F(1));
      return -1;
  }
}

bool terminal_open() {
  struct winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && (ws.ws_col < columns || ws.ws_row < rows)) {
    std::fprintf(stderr, "geofit3: the terminal has %d x %d cells; it needs at least 80 x 25\n", ws.ws_col, ws.ws_row);
    return false;
  }
  std::setlocale(LC_ALL, "");
  wide_chars = MB_CUR_MAX > 1;
  if (!initscr()) return false;
  if (COLS < columns || LINES < rows) {
    endwin();
    std::fprintf(stderr, "geofit3: the terminal has %d x %d cells; it needs at least 80 x 25\n", COLS, LINES);
    return false;
  }
  cbreak();  // Ctrl-C stays a signal, which ends the run in order
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  timeout(200);
  if (has_colors()) init_pairs();
  detail::restore_terminal_modes_on_interrupt(true);
  return true;
}

void terminal_close() {
  detail::restore_terminal_modes_on_interrupt(false);
  endwin();
}

void terminal_present() {
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= columns; ++col)
      if (row < rows || col < columns) draw_cell(col, row, detail::at(col, row));
  move(cursor_row() - 1, cursor_col() - 1);
  refresh();
}

void terminal_bottom_row(const std::string& text) {
  for (int col = 1; col < columns; ++col) {
    Cell c = detail::at(col, rows);
    if (!text.empty()) c.ch = col >= 2 && col - 2 < static_cast<int>(text.size()) ? text[col - 2] : U' ';
    draw_cell(col, rows, c);
  }
  move(cursor_row() - 1, cursor_col() - 1);
  refresh();
}

int terminal_key() {
  for (;;) {
    wint_t ch;
    int got = get_wch(&ch);
    if (detail::interrupted()) throw RunEnd{130};
    if (got == ERR) continue;
    if (got == KEY_CODE_YES) {
      if (ch == KEY_ENTER) return 13;
      if (ch == KEY_BACKSPACE) return 8;
      int code = second_code(static_cast<int>(ch));
      if (code >= 0) return 0x100 | code;
      continue;  // resize and other keys without a console code
    }
    if (ch == '\n' || ch == '\r') return 13;
    if (ch == 127) return 8;
    if (ch < 256) return static_cast<int>(ch);
  }
}

constexpr detail::Terminal ncurses_terminal = {terminal_open, terminal_close, terminal_present, terminal_key,
                                               terminal_bottom_row};

}  // namespace

bool open() { return detail::open_console(ncurses_terminal); }

}  // namespace con
