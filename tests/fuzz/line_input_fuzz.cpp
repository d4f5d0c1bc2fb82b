// Fuzz target: the formatted line input of the console layer. The first byte of an input chooses
// the order of the reads (two bits a read: word, whole number, real, key) and the column of the
// field; the rest is the typed stream. Every read takes at least one byte (a key at the end of the
// stream reads as ESC), so after as many reads as bytes a line read must end the run with status
// 1. Every read returns a value of its kind and the echo stays on the screen.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace {

void expect(bool holds) {
  if (!holds) std::abort();
}

// Every cell of the screen holds a printable character: typed control bytes are never echoed.
void expect_printable_screen() {
  for (int row = 1; row <= con::rows; ++row)
    for (int col = 1; col <= con::columns; ++col) {
      const char32_t ch = con::cell(col, row).ch;
      expect(ch >= 32 && ch != 127);
    }
  expect(con::cursor_col() >= 1 && con::cursor_col() <= con::columns);
  expect(con::cursor_row() >= 1 && con::cursor_row() <= con::rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned order = data[0];
  con::open_script(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  con::gotoxy(1 + static_cast<int>(order % con::columns), 12);
  try {
    for (std::size_t step = 0; step < size; ++step) {
      switch ((order >> (2 * (step % 4))) & 3) {
        case 0: {
          const std::string word = con::read_word();
          expect(!word.empty() && word.find_first_of(" \t\v\f\n") == std::string::npos);
          break;
        }
        case 1:
          con::read_int();
          break;
        case 2:
          expect(std::isfinite(con::read_real()));
          break;
        case 3: {
          const int key = con::getch();
          expect(key >= 0 && key <= 255);
          break;
        }
      }
      expect_printable_screen();
    }
    con::read_word();
    expect(false);
  } catch (const con::RunEnd& end) {
    expect(end.status == 1);
  }
  expect_printable_screen();
  return 0;
}
