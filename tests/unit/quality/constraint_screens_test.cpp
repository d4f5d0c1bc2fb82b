// The constraint screens: continuation menu, constraint-type menu, the four entry windows and the
// fields that contest reads on them, read back from the virtual screen.
#include <gtest/gtest.h>

#include "screen_check.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "state/globals.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "temp_dir.h"

using namespace geofit;

namespace {

const std::string including = "  (including all the previous added constraints)";

// The count is cast to an unsigned size, so a negative one would turn into a huge length and
// std::string would throw. Callers must pass zero or more.
std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// The screens and contest work on global state, so it is reset before a test and again after it,
// to keep one test's network out of the next.
struct ConstraintScreens : ::testing::Test {
  void SetUp() override {
    reset_globals();
    con::open_script("");
  }
  void TearDown() override { reset_globals(); }
};

// The box is 45 cells wide, columns 18 to 62, and each row is checked in pieces that must add up
// to that. In row 12, 7 cells end at column 24, the digit takes 25, and 37 cells run from 26 to
// 62.
TEST_F(ConstraintScreens, ContinuationMenu) {
  dis_cont();
  expect_span(18, 9, "   ┌─────────────────────────────────────┐   ", con::yellow, con::red);
  expect_span(18, 10, "   │ SELECT ONE OF THE FOLLOWING OPTIONS │   ", con::yellow, con::red);
  expect_span(18, 11, "   └─────────────────────────────────────┘   ", con::yellow, con::red);
  for (int row : {12, 13}) {
    expect_span(18, row, "      (", con::light_grey, con::red);
    expect_span(25, row, row == 12 ? "1" : "2", con::white, con::red);
  }
  expect_span(26, 12, "): Input additional constraints      ", con::light_grey, con::red);
  expect_span(26, 13, "): Quit and return to main menu      ", con::light_grey, con::red);
  expect_span(18, 14, blanks(45), con::light_grey, con::red);
  expect_span(18, 15, "      Enter your option [1,2]:", con::yellow, con::red);
  expect_span(48, 15, blanks(4), con::white, con::black);  // the reply field
  expect_span(52, 15, blanks(11), con::yellow, con::red);
  expect_span(18, 16, blanks(45), con::yellow, con::red);
  // Nothing outside columns 18 to 62, rows 9 to 16.
  for (int row = 8; row <= 17; ++row) {
    EXPECT_EQ(con::cell(17, row).bg, con::black) << row;
    EXPECT_EQ(con::cell(63, row).bg, con::black) << row;
  }
  for (int col = 18; col <= 62; ++col) EXPECT_EQ(con::cell(col, 8).bg, con::black) << col;
  // The cursor waits one column inside the reply field, which starts at column 48. The current
  // colours are the field's own, so that a typed answer appears white on black.
  EXPECT_EQ(con::cursor_col(), 49);
  EXPECT_EQ(con::cursor_row(), 15);
  EXPECT_EQ(con::text_colour(), con::white);
  EXPECT_EQ(con::background_colour(), con::black);
}

TEST_F(ConstraintScreens, ConstraintTypeMenu) {
  select_option_contest();
  // The rule is built by appending because the line character takes several bytes in UTF-8, so the
  // count-and-char constructor of std::string cannot repeat it.
  const std::string rule36 = [] {
    std::string s;
    for (int t = 0; t < 36; ++t) s += "─";
    return s;
  }();
  // 17 blanks, a corner, 36 rule cells, a corner and 17 blanks make the 72 cells of the menu,
  // columns 5 to 76.
  expect_span(5, 6, blanks(17) + "┌" + rule36 + "┐" + blanks(17), con::yellow, con::red);
  const std::string title = "│     SELECT TYPE OF CONSTRAINT      │";
  expect_span(5, 7, blanks(17) + title + blanks(17), con::yellow, con::red);
  expect_span(5, 8, blanks(17) + "└" + rule36 + "┘" + blanks(17), con::yellow, con::red);
  expect_span(5, 9, blanks(72), con::yellow, con::red);
  const std::string items[] = {"4 points on the same planar surface",
                               "Fixed HORIZONTAL distance between 2 points",
                               "Fixed SPATIAL distance between 2 points",
                               "2 points on the same HORIZONTAL plane ────> (Zj-Zi)=0"};
  for (int t = 0; t < 4; ++t) {
    const int row = 10 + t;
    expect_span(5, row, "  (", con::light_grey, con::red);
    expect_span(8, row, std::to_string(t + 1), con::white, con::red);
    const std::string rest = "): " + items[t];
    expect_span(9, row, rest, con::light_grey, con::red);
    // The 4 stands for the three cells before the digit and the digit itself. The rest is counted
    // in cells, not bytes, because the fourth item holds multi-byte characters. For the first item
    // 4 + 38 = 42 cells are used, leaving 30 blanks from column 47 to 76.
    const int used = 4 + static_cast<int>(cells_of(rest).size());
    expect_span(5 + used, row, blanks(72 - used), con::light_grey, con::red);
  }
  for (int row = 14; row <= 20; ++row) expect_span(5, row, blanks(72), con::light_grey, con::red);
  std::string rule69;
  for (int t = 0; t < 69; ++t) rule69 += "─";
  for (int row : {21, 23}) expect_span(5, row, " " + rule69 + "  ", con::yellow, con::red);
  expect_span(5, 22, "  Enter the code number of the constraint:", con::yellow, con::red);
  expect_span(47, 22, " ", con::yellow, con::red);
  expect_span(48, 22, blanks(4), con::white, con::black);
  expect_span(52, 22, blanks(25), con::yellow, con::red);
  for (int row = 6; row <= 23; ++row) {
    EXPECT_EQ(con::cell(4, row).bg, con::black) << row;
    EXPECT_EQ(con::cell(77, row).bg, con::black) << row;
  }
  EXPECT_EQ(con::cursor_col(), 49);
  EXPECT_EQ(con::cursor_row(), 22);
  EXPECT_EQ(con::text_colour(), con::white);
  EXPECT_EQ(con::background_colour(), con::black);
}

// What differs between the entry windows; the frame, rules and lower rows are the same for all
// four and are written out in the test. An empty entry in lines stands for a blank row, since
// padding fills it to 62 cells.
struct WindowCase {
  const char* name;
  void (*draw)();
  std::string caption;
  std::string type_name;
  int name_col;
  std::vector<std::string> lines;  // rows 12 to 15, before padding
};

const WindowCase windows[] = {
    {"flat", flat, "      Type of selected constraint:", " 4 points on a plane ", 44,
     {"  Code number of the 1st point:", "  Code number of the 2nd point:", "  Code number of the 3rd point:",
      "  Code number of the 4th point:"}},
    {"fix_hor_dis", fix_hor_dis, "   Type of selected constraint:", " Fixed HORIZONTAL distance ", 41,
     {"  Code number of the 1st point :", "  Code number of the 2nd point :",
      "  Distance between 2 points (m):", ""}},
    {"fix_spat_dis", fix_spat_dis, "   Type of selected constraint:", " Fixed SPATIAL distance ", 41,
     {"  Code number of the 1st point :", "  Code number of the 2nd point :",
      "  Distance between 2 points (m):", ""}},
    {"hor_plan", hor_plan, " Type of selected constraint:", " 2 points at the same Hor.plane ", 39,
     {"  Code number of the 1st point:", "  Code number of the 2nd point:", "", ""}},
};

// Width is measured in bytes, so the text must be plain ASCII, and it must not be longer than
// width, or blanks gets a negative count.
std::string padded(const std::string& text, int width) {
  return text + blanks(width - static_cast<int>(text.size()));
}

TEST_F(ConstraintScreens, EntryWindows) {
  std::string rule60;
  for (int t = 0; t < 60; ++t) rule60 += "─";
  for (const WindowCase& w : windows) {
    SCOPED_TRACE(w.name);
    con::open_script("");
    w.draw();
    expect_span(10, 9, blanks(62), con::white, con::red);
    expect_span(10, 10, w.caption, con::white, con::red);
    // For flat the name starts at column 44 and has 21 characters, so after_name is 65 and 7
    // blanks fill the row up to column 71.
    const int after_name = w.name_col + static_cast<int>(w.type_name.size());
    const int after_caption = 10 + static_cast<int>(w.caption.size());
    // In the four cases listed the caption ends right before the name (10 + 34 = 44 for flat), so
    // this span is empty. A name_col left of the caption's end would make the count negative.
    expect_span(after_caption, 10, blanks(w.name_col - after_caption), con::white, con::red);
    expect_span(w.name_col, 10, w.type_name, con::red, con::light_grey);
    expect_span(after_name, 10, blanks(72 - after_name), con::white, con::red);
    for (int row : {11, 16}) expect_span(10, row, " " + rule60 + " ", con::light_grey, con::red);
    for (int t = 0; t < 4; ++t) expect_span(10, 12 + t, padded(w.lines[t], 62), con::light_grey, con::red);
    expect_span(10, 17, blanks(62), con::light_grey, con::red);
    expect_span(10, 18, padded("  Testing value:", 62), con::light_grey, con::red);
    expect_span(10, 19, padded(including, 62), con::light_grey, con::red);
    expect_span(10, 20, blanks(62), con::light_grey, con::red);
    // Together with the loop over columns below, this checks the ring of cells around the window,
    // which fills columns 10 to 71 and rows 9 to 20.
    for (int row = 8; row <= 21; ++row) {
      EXPECT_EQ(con::cell(9, row).bg, con::black) << row;
      EXPECT_EQ(con::cell(72, row).bg, con::black) << row;
    }
    for (int col = 10; col <= 71; ++col) {
      EXPECT_EQ(con::cell(col, 8).bg, con::black) << col;
      EXPECT_EQ(con::cell(col, 21).bg, con::black) << col;
    }
    EXPECT_EQ(con::text_colour(), con::white);
    EXPECT_EQ(con::background_colour(), con::black);
  }
}

// A network of four stations with codes 1 to 4 and Q = I, enough for contest to accept any
// non-degenerate constraint.
void small_network() {
  reset_globals();
  n1 = 4;
  n1_max = 4;
  // Three coordinates for each of four stations give 12 unknowns, and the packed triangle of a 12
  // x 12 matrix has 12 * 13 / 2 = 78 elements.
  n2 = 12;
  n2v = 78;
  // Arrays are used from index 1, so element 0 is only a filler.
  x = {0, 0, 10, 3, 1};
  y = {0, 0, 1, 9, 4};
  z = {0, 0, 1, 2, 7};
  idst = {0, 1, 2, 3, 4};
  idinv = {0, 1, 2, 3, 4};
  n.assign(n2v + 1, 0);
  // Diagonal element p of the packed triangle sits at p(p + 1)/2: 1, 3, 6 and so on up to 78. The
  // other elements stay 0, which gives the identity.
  for (long p = 1; p <= n2; ++p) n[p * (p + 1) / 2] = 1;
  xs.assign(n2 + 1, 0);
  icon = 1;
  kct = 6;
}

struct FieldCase {
  // The answers in the order they are read: the constraint type, the station codes, then the
  // distance for types 2 and 3.
  const char* script;
  int col, width, points;
  const char* distance;  // as typed on the row after the codes, or nullptr
};

// The fields are blanked white on black one after the other and the value is echoed from one
// column inside; afterwards the WORKING notice stands below the still visible window.
TEST_F(ConstraintScreens, EntryFieldsAndWorkingNotice) {
  const FieldCase cases[] = {
      {"1\n1\n2\n3\n4\n", 41, 4, 4, nullptr},
      {"2\n1\n2\n12.5\n", 42, 7, 2, "12.5"},
      {"3\n1\n2\n12.5\n", 42, 7, 2, "12.5"},
      {"4\n1\n2\n", 41, 4, 2, nullptr},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.script);
    // contest writes its list file into the current directory, so each case gets a directory of
    // its own.
    TempDir dir;
    small_network();
    con::open_script(c.script);
    contest();
    // The network is reloaded for each case, so a count of 1 shows that this constraint was
    // accepted and the screen is not that of a refusal.
    EXPECT_EQ(nc, 1);
    const int rows = c.points + (c.distance ? 1 : 0);
    for (int t = 0; t < rows; ++t) {
      const int row = 12 + t;
      // The distance is used only when t reaches points, which happens only if it is not null; a
      // string is therefore never made from a null pointer.
      const std::string value = t < c.points ? std::to_string(t + 1) : c.distance;
      // The red cells on both sides pin the exact width of the field. For 12.5 the field covers
      // columns 42 to 48, so 41 and 49 must still be red.
      EXPECT_EQ(con::cell(c.col - 1, row).bg, con::red) << row;
      expect_span(c.col, row, " ", con::white, con::black);
      expect_span(c.col + 1, row, padded(value, c.width - 1), con::white, con::black);
      EXPECT_EQ(con::cell(c.col + c.width, row).bg, con::red) << row;
    }
    // Rows without an entry stay blank: 14 and 15 for type 4, row 15 for the distances, and none
    // for the plane, where the loop does not run.
    for (int row = 12 + rows; row <= 15; ++row) expect_span(10, row, blanks(62), con::light_grey, con::red);
    expect_span(10, 18, "  Testing value:", con::light_grey, con::red);
    expect_span(32, 22, " ...WORKING... ", con::yellow, con::blue);
    EXPECT_EQ(con::cursor_col(), 76);
    EXPECT_EQ(con::cursor_row(), 24);
  }
}

// After the code-not-found message the window is whole again and the code is read at the same
// field; the type menu was cleared away before the window was drawn.
TEST_F(ConstraintScreens, UnknownCodeMessageLeavesTheWindowWhole) {
  TempDir dir;
  small_network();
  // Type 4, then the unknown code 9. The x is the single key that closes the message, so no
  // newline follows it, and 3 and 4 are then read as the two codes.
  con::open_script("4\n9\nx3\n4\n");
  contest();
  // While the message is shown it covers whole rows of the window: no label is cut through.
  bool seen = false;
  // The message is gone from the final screen, so it is looked for in the recorded frames. The
  // flag seen keeps the test from passing when no frame holds it.
  for (const std::string& frame : ::frames()) {
    if (frame.find("does not correspond") == std::string::npos) continue;
    seen = true;
    // A message narrower than the window could leave the start of the "Testing value:" label
    // standing beside it; its first letters would betray that.
    for (int row = 17; row <= 21; ++row) EXPECT_EQ(frame_row(frame, row).find("Tes"), std::string::npos) << row;
    // Centred in the 62 columns of the window (frames drop trailing blanks).
    EXPECT_EQ(frame_row(frame, 18).substr(9), "    The code number you just entered does not correspond");
  }
  EXPECT_TRUE(seen);
  // The accepted 3 stands in the row where 9 was typed, with nothing of the rejected code left,
  // and the second code went to the next row.
  expect_span(41, 12, " 3  ", con::white, con::black);
  expect_span(41, 13, " 4  ", con::white, con::black);
  expect_span(10, 17, blanks(62), con::light_grey, con::red);
  expect_span(10, 18, padded("  Testing value:", 62), con::light_grey, con::red);
  expect_span(10, 19, padded(including, 62), con::light_grey, con::red);
  expect_span(10, 20, blanks(62), con::light_grey, con::red);
  // The menu's rows outside the window are blank on black.
  for (int row : {6, 7, 8, 21, 23})
    for (int col = 2; col <= 79; ++col) {
      // The type menu covered rows 6 to 23, more than the window does. Row 22 is left out because
      // the WORKING notice is written there.
      EXPECT_EQ(con::cell(col, row).ch, U' ') << "at (" << col << "," << row << ")";
      EXPECT_EQ(con::cell(col, row).bg, con::black) << "at (" << col << "," << row << ")";
    }
}

}  // namespace
