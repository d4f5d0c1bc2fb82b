// Console screens and the console layer, read back from the virtual screen.
#include <gtest/gtest.h>

#include "screen_check.h"

#include <functional>

#include "console/console.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "report/report.h"

using namespace geofit;

namespace {

// Draws the console screens and reads them back from the virtual screen, checking text, colours,
// cursor position and returned values. Input comes from a script string passed to
// con::open_script, and typed text echoes at the cursor in the current colours, so each test opens
// its script before the read it checks. Screen, cursor and colours are shared state behind the con
// functions, which makes the order of drawing calls part of what is tested. SetUp resets the
// globals and opens an empty script, so a read that a test did not script for ends in con::RunEnd.
struct ConsoleTest : ::testing::Test {
  void SetUp() override {
    reset_globals();
    con::open_script("");
  }
};

TEST_F(ConsoleTest, TitleWindowLaysOutBarsPromptAndNameField) {
  display_message_window();
  // The four spans of the top bar cover the row exactly: 43 cells from column 1, 14 from 44, 22
  // from 58 and the last at 80.
  expect_span(1, 1, " Adjustment of a 3D local surveying network", con::black, con::cyan);
  expect_span(44, 1, std::string(14, ' '), con::black, con::cyan);
  expect_span(58, 1, "        (SIMPLE MODEL)", con::white, con::cyan);
  expect_span(80, 1, " ", con::black, con::cyan);
  expect_span(9, 5, std::string(64, ' '), con::yellow, con::red);
  expect_span(9, 6, " Enter projectname (up to 8 letters):    ", con::yellow, con::red);
  // The prompt row splits the 64-cell box into 41 cells of text, a 21-cell field and 2 closing
  // cells (9 + 41 = 50, 50 + 21 = 71).
  expect_span(50, 6, std::string(21, ' '), con::light_grey, con::black);
  expect_span(71, 6, "  ", con::yellow, con::red);
  expect_span(9, 7, std::string(64, ' '), con::yellow, con::red);
  // 79 cells, the name centred: 36 blanks on each side.
  expect_span(1, 25, std::string(36, ' ') + "GEOFIT3" + std::string(36, ' '), con::yellow, con::red);
  EXPECT_EQ(con::cell(80, 25).bg, con::black);
  // One blank cell of the field, at column 50, stays in front of the typed name.
  EXPECT_EQ(con::cursor_col(), 51);
  EXPECT_EQ(con::cursor_row(), 6);
  EXPECT_EQ(con::text_colour(), con::light_grey);
  EXPECT_EQ(con::background_colour(), con::black);
}

TEST_F(ConsoleTest, TypedNameEchoesInTheNameField) {
  con::open_script("SURVEY1\n");
  display_message_window();
  EXPECT_EQ(con::read_word(), "SURVEY1");
  expect_span(51, 6, "SURVEY1", con::light_grey, con::black);
}

TEST_F(ConsoleTest, StatusHeaderReplacesThePrompt) {
  // The header shows this global, so it has to be set before clear_message draws.
  projectname = "NET";
  display_message_window();
  clear_message();
  for (int row = 5; row <= 7; ++row) expect_span(9, row, std::string(64, ' '), con::light_grey, con::black);
  expect_span(2, 2, "PROJECT NAME:", con::green, con::black);
  expect_span(15, 2, " NET ", con::light_grey, con::black);
  expect_span(2, 3, "DEFINITION OF THE REFERENCE FRAME:", con::green, con::black);
  EXPECT_EQ(con::cursor_col(), 76);
  EXPECT_EQ(con::cursor_row(), 24);
}

TEST_F(ConsoleTest, ClearingTheMessageAreaLeavesBarsHeaderAndEdges) {
  projectname = "NET";
  display_message_window();
  clear_message();
  // The filler's colours differ from the cleared black, so a cell that cls_mes leaves alone can be
  // told from one it blanks.
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  for (int row = 4; row <= 24; ++row) {
    con::gotoxy(1, row);
    con::cputs(std::string(80, '#'));
  }
  cls_mes();
  for (int row = 6; row <= 23; ++row) {
    // Cleared cells turn black but keep the current text colour, here the yellow set for the
    // filler.
    expect_span(2, row, std::string(78, ' '), con::yellow, con::black);
    expect_span(1, row, "#", con::yellow, con::red);
    expect_span(80, row, "#", con::yellow, con::red);
  }
  expect_span(1, 4, std::string(80, '#'), con::yellow, con::red);
  expect_span(2, 2, "PROJECT NAME:", con::green, con::black);
  expect_span(1, 25, std::string(36, ' ') + "GEOFIT3", con::yellow, con::red);
  // The parking patch of row 24 is black; the rest of the row is left alone.
  expect_span(74, 24, "     ", con::black, con::black);
  expect_span(73, 24, "#", con::yellow, con::red);
  EXPECT_EQ(con::cursor_col(), 76);
  EXPECT_EQ(con::cursor_row(), 24);
}

TEST_F(ConsoleTest, WorkingBoxAndParkedCursor) {
  work();
  expect_span(27, 11, std::string(27, ' '), con::yellow, con::red);
  expect_span(27, 12, "    .....WORKING......     ", con::yellow, con::red);
  expect_span(27, 13, std::string(27, ' '), con::yellow, con::red);
  EXPECT_EQ(con::text_colour(), con::yellow);
  EXPECT_EQ(con::background_colour(), con::red);
  // The cursor is parked in the middle of a five-cell black patch, columns 74 to 78, and the
  // colours stay black on black, so later output must set its own to be seen.
  hide_cursor(24);
  expect_span(74, 24, "     ", con::black, con::black);
  EXPECT_EQ(con::cursor_col(), 76);
  EXPECT_EQ(con::text_colour(), con::black);
  EXPECT_EQ(con::background_colour(), con::black);
}

TEST_F(ConsoleTest, GetcodeKeys) {
  struct Case {
    std::string input;
    int16 code;
  } cases[] = {
      {"\x1b", 27}, {"\r", 13}, {"\n", 13}, {" ", 32}, {"a", 'a'},
      {std::string("\0H", 2), 72},   // a two-code key returns its second code, never 0
      {std::string("\0;", 2), 59},   // F1
  };
  for (const auto& c : cases) {
    // A fresh script for each case keeps an unread character of one input from answering the next.
    con::open_script(c.input);
    EXPECT_EQ(getcode(), c.code) << "input " << testing::PrintToString(c.input);
  }
}

void write_at(int col, int row, const char* text) {
  con::gotoxy(col, row);
  con::cputs(text);
}

// End of input is no answer, for a key as for a line: the read ends the run with status 1 and
// names the question that was waiting, as the screen shows it.
TEST_F(ConsoleTest, EndOfInputEndsTheRunNamingTheQuestionThatWasWaiting) {
  // Each wait draws its screen and then reads with no input left; question is the text expected to
  // be gathered from the screen around the cursor.
  struct Case {
    const char* what;
    std::function<void()> wait;
    std::string question;
  } cases[] = {
      {"the name field", [] { display_message_window(); con::read_word(); },
       "Enter projectname (up to 8 letters)"},
      {"a label that ends the sentence of the row above", [] { create_file_st1(); },
       "Do you want a file to be created, including the final adjusted coordinates of the "
       "network' station points [y/n]"},
      {"a one-word label with its choices below",
       [] {
         write_at(14, 15, "ENTER:");
         write_at(13, 16, "(1): for X fixed");
         write_at(13, 17, "(2): for Y fixed");
         // Row 18 is empty, and the expected question stops at that gap, without this text.
         write_at(13, 19, "a text below the choices");
         // The label fills columns 14 to 19, so the field begins directly after its colon.
         open_field(20, 15, 3);
         con::read_int();
       },
       "ENTER (1): for X fixed (2): for Y fixed"},
      {"a label inside line-drawing characters",
       [] {
         write_at(20, 9, "\u250c\u2500\u2500\u2500\u2510");
         write_at(20, 10, "\u2502 CODE NUMBER:");
         open_field(35, 10, 4);
         con::read_real();
       },
       "CODE NUMBER"},
      {"a message box over an earlier screen",
       [] {
         // Still on the screen when the box is drawn, yet it must not appear in the question.
         write_at(10, 8, "an earlier dialog");
         show_message_box("The file <X.cor> is not available");
       },
       "The file <X.cor> is not available Press any key to return to the main menu"},
      {"the completion box", [] { show_completion(); },
       "... PROGRAM HAS BEEN COMPLETED ... press any key to return to main menu"},
      {"a key that no text asks for", [] { getcode(); }, "a key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case expects a bare "a key" right after the completion box was drawn, so it relies
    // on no text of the earlier case being left.
    con::open_script("");
    try {
      c.wait();
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "the read returned";
    } catch (const con::RunEnd& end) {
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(end.question, c.question);
    }
  }
}

TEST_F(ConsoleTest, NumbersThatDoNotParseAreReadAgainInABlankedField) {
  // The integer read passes over 12x (trailing letter), 40000 (above 32767) and the empty line,
  // then takes -7 and ignores the words after it; the real read starts on the following line.
  con::open_script("12x\n40000\n\n  -7 rest of line\n3.5e2\n");
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::gotoxy(48, 12);
  EXPECT_EQ(con::read_int(), -7);
  expect_span(48, 12, "  -7 rest", con::white, con::black);  // the last line as typed
  EXPECT_EQ(con::read_real(), 350.0L);
  // Each refused value was blanked before the next read, whose frame no longer shows it.
  EXPECT_EQ(con::script_frames().find("12x"), std::string::npos);
  EXPECT_EQ(con::script_frames().find("40000"), std::string::npos);
}

// A typed number is read in decimal notation only, as the numbers of the project files are: every
// other form strtol or strtold would take is refused, and the next line is read.
TEST_F(ConsoleTest, OnlyDecimalNumbersAreTaken) {
  // The explicit length keeps the NUL in the string; built from the literal alone it would be a
  // plain "7".
  const std::string nul_inside("7\0", 2);
  const std::string reals[] = {"0x1p3", "nan", "-inf", "infinity", "1e99999", "1e", ".", "+", "1.5.2", "1,5", nul_inside};
  const std::string ints[] = {"0x7", "7.0", "1e2", "32768", "-32769", "99999999999999999999", nul_inside};
  for (const auto& refused : reals) {
    // The second line is valid and differs from whatever a lenient parse of the first would give,
    // so the result shows which line was taken.
    con::open_script(refused + "\n-2.5e-1\n");
    EXPECT_EQ(con::read_real(), -0.25L) << testing::PrintToString(refused);
  }
  for (const auto& refused : ints) {
    con::open_script(refused + "\n+12\n");
    EXPECT_EQ(con::read_int(), 12) << testing::PrintToString(refused);
  }
  // Digits on one side of the point are enough, and -32768 is the lowest integer accepted, one
  // above the refused -32769.
  con::open_script(".5\n-3.\n-32768\n");
  EXPECT_EQ(con::read_real(), 0.5L);
  EXPECT_EQ(con::read_real(), -3.0L);
  EXPECT_EQ(con::read_int(), -32768);
}

TEST_F(ConsoleTest, EndOfInputEndsTheRunFromALineRead) {
  // A line of blanks holds no word, so the read moves on and meets the end of input.
  con::open_script("   \n");
  try {
    con::read_word();
    FAIL() << "no RunEnd";
  } catch (const con::RunEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
}

TEST_F(ConsoleTest, BoxCharactersAreStoredAsCharacters) {
  con::gotoxy(10, 11);
  con::cputs(" ┌──┐ ");
  EXPECT_EQ(con::cell(11, 11).ch, U'┌');
  EXPECT_EQ(con::cell(12, 11).ch, U'─');
  EXPECT_EQ(con::cell(14, 11).ch, U'┐');
  EXPECT_EQ(con::cursor_col(), 16);
  // Each box character takes one cell but three bytes in UTF-8: six cells, 2 + 4 * 3 = 14 bytes,
  // after nine one-byte blanks.
  EXPECT_EQ(con::row_text(11).substr(9, 14), " ┌──┐ ");
}

// The message box keeps the missing-file layout for every text that fits it and wraps a longer
// text within a wider box, never cutting it.
TEST_F(ConsoleTest, MessageBoxesKeepTheirWidthOrWrapWithoutCutting) {
  // In the wider boxes the width is the longest line plus five blanks on each side: 64 + 10 = 74,
  // and at most 68 + 10 = 78. A word longer than 68 is split, as the 70 x's are.
  struct Case {
    std::string message;
    int column, width;
    std::vector<std::string> lines;
  } cases[] = {
      {"The file <NET.cor> is not available", 18, 48, {"The file <NET.cor> is not available"}},
      {"The file <ABCDEFGH.obn> is not available", 18, 48, {"The file <ABCDEFGH.obn> is not available"}},
      {"ABCDEFGH.cor line 100000: field 1 \"1.00000000000000...\" is not a whole number", 4, 74,
       {"ABCDEFGH.cor line 100000: field 1 \"1.00000000000000...\" is not a", "whole number"}},
      {std::string(70, 'x') + " y", 2, 78, {std::string(68, 'x'), "xx y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The newline is the key press that lets show_message_box return.
    con::open_script("\n");
    show_message_box(c.message);
    // Besides the text there are a blank top row, the prompt row and a blank bottom row.
    const int rows = static_cast<int>(c.lines.size()) + 3;
    for (int t = 0; t < rows; ++t) {
      std::string expected(c.width, ' ');
      if (t >= 1 && t <= static_cast<int>(c.lines.size())) expected.replace(5, c.lines[t - 1].size(), c.lines[t - 1]);
      // The 40-cell prompt is centred in the box, at offset 4 for width 48 and 19 for width 78.
      if (t == rows - 2) expected.replace((c.width - 40) / 2, 40, "Press any key to return to the main menu");
      expect_span(c.column, 10 + t, expected, con::yellow, con::red);
    }
    // Nothing of the box stands left or right of it.
    if (c.column > 1) {
      EXPECT_NE(con::cell(c.column - 1, 11).bg, con::red);
    }
    // The widest box ends at column 79, so column 80 is still on the screen and checked.
    if (c.column + c.width <= 80) {
      EXPECT_NE(con::cell(c.column + c.width, 11).bg, con::red);
    }
  }
}

}  // namespace
