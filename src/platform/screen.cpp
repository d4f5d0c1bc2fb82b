// Virtual screen: 80 x 25 cells of character and colours, the cursor and the current colours.
// Every write goes here first; the terminal and the frames are drawn from it.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/backend.h"

namespace con {
namespace {

Cell screen[rows][columns];
int cur_col = 1, cur_row = 1;
int fg = light_grey, bg = black;

// Decodes one UTF-8 sequence starting at text[pos]; advances pos. Malformed bytes pass as '?'.
char32_t decode_utf8(std::string_view text, size_t& pos) {
  unsigned char c = static_cast<unsigned char>(text[pos++]);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0 || pos + extra > text.size()) return U'?';
  char32_t cp = c & (0x3F >> extra);
  for (int b = 0; b < extra; ++b) cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  return cp;
}

}  // namespace

namespace detail {

Cell& at(int col, int row) { return screen[row - 1][col - 1]; }

void put(char32_t ch) {
  if (cur_row < 1 || cur_row > rows || cur_col < 1 || cur_col > columns) return;
  at(cur_col, cur_row) = Cell{ch, fg, bg};
  // Writes wrap at the right edge; the last cell of the screen is never scrolled past.
  if (cur_col < columns) {
    ++cur_col;
  } else if (cur_row < rows) {
    cur_col = 1;
    ++cur_row;
  }
}

}  // namespace detail

void clrscr() {
  for (auto& line : screen)
    for (auto& c : line) c = Cell{U' ', fg, bg};
  cur_col = cur_row = 1;
}

void gotoxy(int col, int row) {
  if (col >= 1 && col <= columns && row >= 1 && row <= rows) {
    cur_col = col;
    cur_row = row;
  }
}

void textcolor(int colour) { fg = colour & 15; }
void textbackground(int colour) { bg = colour & 7; }

void cputs(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) detail::put(decode_utf8(utf8, pos));
}

void cprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (len > 0) {
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    cputs(std::string_view(buf.data(), static_cast<size_t>(len)));
  }
  va_end(args);
}

const Cell& cell(int col, int row) { return detail::at(col, row); }

std::string row_text(int row) {
  std::string out;
  for (int col = 1; col <= columns; ++col) {
    char32_t c = detail::at(col, row).ch;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int cursor_col() { return cur_col; }
int cursor_row() { return cur_row; }
int text_colour() { return fg; }
int background_colour() { return bg; }

}  // namespace con
