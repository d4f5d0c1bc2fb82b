// The reference-frame dialogs: the option dialog and its replies, the refusal messages and the
// fixed-point entry form, read back from the virtual screen and the frames printed at each wait.
#include <gtest/gtest.h>

#include "screen_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "state/globals.h"
#include "platform/console.h"
#include "solution/solution.h"

using namespace geofit;

namespace {

// Drives the reference-frame dialogs from scripted keyboard input and checks what they draw and
// store. con::open_script must come before the dialog call: constr3 for the option dialog,
// fix_form for the entry form, check_external_code for a single message. A script that runs out
// while a reply is awaited ends the call with con::RunEnd, which is how a test stops at a chosen
// prompt. Afterwards expect_span and expect_text_on look at the screen as it was left, while
// frames() gives the picture at each wait, counted from 0. Results arrive in globals such as kct,
// nfs and fix_point, so the fixtures reset them first.
std::u32string wide(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }
std::u32string blanks(int count) { return std::u32string(static_cast<size_t>(count), U' '); }

// Runs the datum step on a script that ends while a reply is awaited.
void run_until_input_ends() {
  // RunEnd is the expected way out here, so a normal return from constr3 is the failure. Callers
  // can rely on the screen still showing the prompt at which the script ended.
  try {
    constr3();
    FAIL() << "constr3 returned";
  } catch (const con::RunEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
}

// Frames drop trailing blanks, so texts are looked up without theirs.
const char* const no_free_network_line = "   Inner constraints are not available for a";
const char* const not_available_line = "   This type of definition of the R.F is not";

struct OptionDialogTest : ::testing::Test {
  void SetUp() override {
    reset_globals();
    // With 4, option 2 does not meet the refusal that the cases below provoke with 6 and 7.
    iflag = 4;
  }
};

TEST_F(OptionDialogTest, BoxOptionsPromptAndReplyField) {
  // With an empty script the first wait ends the run, so the screen holds the dialog exactly as
  // first drawn.
  con::open_script("");
  run_until_input_ends();
  // 58 is the length of the title between the borders; two borders and a blank at each side make
  // the 62 columns (10 to 71) that the plain rows also fill.
  const std::u32string line(58, U'─');
  expect_span(10, 11, U" ┌" + line + U"┐ ", con::yellow, con::red);
  expect_span(10, 12, U" │SELECT AN OPTION FOR THE DEFINITION OF THE REFERENCE FRAME│ ", con::yellow, con::red);
  expect_span(10, 13, U" └" + line + U"┘ ", con::yellow, con::red);
  const char* const options[3] = {"Fixed coordinates                       ",
                                  "Inner constraints                       ",
                                  "Partial inner constraints               "};
  for (int o = 0; o < 3; ++o) {
    const int row = 14 + o;
    // The row is checked in three pieces because the digit has its own colour: 16 cells from
    // column 10 end at 25, the digit sits in 26 and the rest starts at 27.
    expect_span(10, row, wide("               ("), con::light_grey, con::red);
    expect_span(26, row, wide(std::to_string(o + 1)), con::white, con::red);
    expect_span(27, row, wide(std::string("):   ") + options[o]), con::light_grey, con::red);
  }
  expect_span(10, 17, blanks(62), con::light_grey, con::red);
  expect_span(10, 18, wide("          Enter your option [1, 2 or 3]:"), con::yellow, con::red);
  // The 40 characters of the prompt fill columns 10 to 49, the field takes 50 to 53, and the
  // remaining 18 cells close the row at 71.
  expect_span(50, 18, blanks(4), con::white, con::black);
  expect_span(54, 18, blanks(18), con::yellow, con::red);
  expect_span(10, 19, blanks(62), con::yellow, con::red);
  EXPECT_EQ(con::cursor_col(), 51);  // the reply is read one column inside the field
  EXPECT_EQ(con::cursor_row(), 18);
}

TEST_F(OptionDialogTest, UnavailableChoicesShowTheirMessageAndTheDialogAgain) {
  struct Case {
    int16 iflag;
    std::string reply;
    const char* line;
  } cases[] = {
      {4, "3", not_available_line},
      {6, "2", no_free_network_line},  // only distances
      {7, "2", no_free_network_line},  // neither group of observations
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("iflag " + std::to_string(c.iflag) + ", option " + c.reply);
    // SetUp runs once per test, not once per case, so the globals left by the previous case are
    // cleared here.
    reset_globals();
    iflag = c.iflag;
    // The reply needs its newline, but the message takes a single key, so "k" has none. The script
    // then ends at the second option prompt, giving three waits.
    con::open_script(c.reply + "\nk");
    run_until_input_ends();
    const std::vector<std::string> f = frames();
    ASSERT_EQ(f.size(), 3u);  // option read, key wait, option read again
    EXPECT_NE(f[1].find(c.line), std::string::npos);
    EXPECT_NE(f[1].find(" Press any key to quit and select a new option"), std::string::npos);
    EXPECT_NE(f[2].find("SELECT AN OPTION"), std::string::npos);
    // The message occupied these rows; black blanks from column 20 to 72 show that it was erased
    // before the dialog came back.
    for (int row = 6; row <= 8; ++row) expect_text_on(20, row, std::string(53, ' '), con::black);
    expect_span(50, 18, blanks(4), con::white, con::black);  // a fresh reply field
    // icon keeps the reply even when the choice is refused, so its value alone does not tell that
    // an option was accepted. kct at 0 shows that no coordinate was fixed.
    EXPECT_EQ(icon, std::stoi(c.reply));
    EXPECT_EQ(kct, 0);
  }
}

TEST_F(OptionDialogTest, NotAvailableMessageTextsAndPlace) {
  con::open_script("3\nk");
  run_until_input_ends();
  // Rows 6 to 8 of the frame at the key wait, from column 20.
  const std::string frame = frames().at(1);
  std::vector<std::string> lines;
  // Each newline closes one screen row, so lines[0] is row 1; text after the last newline would
  // not be collected.
  for (size_t start = 0, end; (end = frame.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(frame.substr(start, end - start));
  ASSERT_GE(lines.size(), 8u);
  // Rows and columns count from 1 but offsets from 0, so row 6, column 20 is lines[5] at 19. The
  // text has 44 characters and 45 are taken, so a stray character after it would fail.
  EXPECT_EQ(lines[5].substr(19, 45), "   This type of definition of the R.F is not");
  EXPECT_EQ(lines[6].substr(19, 34), "         available in the program.");
  EXPECT_EQ(lines[7].substr(19, 46), " Press any key to quit and select a new option");
}

TEST_F(OptionDialogTest, OtherRepliesAskAgain) {
  for (const std::string reply : {"9", "0", "-1"}) {
    SCOPED_TRACE(reply);
    // No key follows the newline. A message waiting for a key would therefore also give two
    // frames, and it is the search for "Press any key" below that tells the cases apart.
    con::open_script(reply + "\n");
    run_until_input_ends();
    const std::vector<std::string> f = frames();
    ASSERT_EQ(f.size(), 2u);  // no message, the dialog again with a blank field
    EXPECT_NE(f[1].find("SELECT AN OPTION"), std::string::npos);
    EXPECT_EQ(f[1].find("Press any key"), std::string::npos);
    expect_span(50, 18, blanks(4), con::white, con::black);
  }
}

// The entry form, with stations of codes 5, 12, 3, 21 .. 27 (indices 1 .. 10).
struct EntryFormTest : ::testing::Test {
  void SetUp() override {
    reset_globals();
    n1 = 10;
    // Index 0 is a filler, as stations count from 1. Codes mostly differ from indices (12 is
    // station 2, 27 is station 10), so unknowns derived from the code instead of the index would
    // show up.
    idst = {0, 5, 12, 3, 21, 22, 23, 24, 25, 26, 27};
  }
  // The input has to finish with code 0 so that fix_form returns; if it runs out earlier, RunEnd
  // escapes and the test fails.
  void run(const std::string& input) {
    con::open_script(input);
    fix_form();
  }
};

TEST_F(EntryFormTest, LayoutOfTheFormAndTheLegend) {
  // One code and no type: the run stops at the type prompt, with the code already echoed and the
  // legend drawn.
  con::open_script("12\n");
  try {
    fix_form();
    FAIL() << "no RunEnd";
  } catch (const con::RunEnd&) {
  }
  expect_span(37, 3, wide("Fixed Coordinates "), con::light_grey, con::black);
  expect_span(2, 4, wide("Fixed Points:"), con::green, con::black);
  expect_span(16, 8, blanks(55), con::yellow, con::red);
  expect_span(16, 9, wide("  GIVE THE CODE NUMBER OF THE POINT WHOSE COORDINATES  "), con::yellow, con::red);
  expect_span(16, 10, wide("                  WILL BE FIXED                        "), con::yellow, con::red);
  expect_span(16, 11, wide("           Press < 0 > if you are finished             "), con::light_grey, con::red);
  expect_span(16, 12, wide("                   CODE NUMBER:"), con::white, con::red);
  expect_span(47, 12, wide(" 12  "), con::white, con::black);  // the code as echoed
  expect_span(52, 12, blanks(19), con::white, con::red);
  expect_span(16, 13, blanks(55), con::white, con::red);
  // The legend and the type field, awaiting the type.
  expect_span(8, 16, blanks(67), con::yellow, con::red);
  expect_span(8, 17, blanks(5), con::yellow, con::red);
  expect_span(13, 17, wide(" ENTER:    "), con::white, con::black);
  expect_span(24, 17, blanks(51), con::yellow, con::red);
  expect_span(8, 18, wide("     (1): for X fixed   (4): for X,Y fixed                         "), con::yellow, con::red);
  expect_span(8, 19, wide("     (2): for Y fixed   (5): for X,Z fixed   (7): for X,Y,Z fixed  "), con::yellow, con::red);
  expect_span(8, 20, wide("     (3): for Z fixed   (6): for Y,Z fixed                         "), con::yellow, con::red);
  expect_span(8, 21, blanks(67), con::yellow, con::red);
  // " ENTER:" fills columns 13 to 19, column 20 stays blank, and the type is read from 21.
  EXPECT_EQ(con::cursor_col(), 21);
  EXPECT_EQ(con::cursor_row(), 17);
  EXPECT_EQ(total_number_of_fix_points, 0);  // not counted before its type is known
}

TEST_F(EntryFormTest, CodeZeroFirstFixesNothing) {
  run("0\n");
  EXPECT_EQ(total_number_of_fix_points, 0);
  EXPECT_EQ(kct, 0);
  expect_text_on(16, 4, std::string(20, ' '), con::black);
  expect_span(47, 12, wide(" 0   "), con::white, con::black);
}

TEST_F(EntryFormTest, PointsTypesLabelsAndUnknowns) {
  // Replies come in pairs, a code and then its type: 12 with 7, 5 with 4, 3 with 6; the final 0
  // leaves the form.
  run("12\n7\n5\n4\n3\n6\n0\n");
  EXPECT_EQ(total_number_of_fix_points, 3);
  EXPECT_EQ(fix_point[1], 12);
  EXPECT_EQ(fix_point[2], 5);
  EXPECT_EQ(fix_point[3], 3);
  EXPECT_EQ(fix_cor[1], 7);
  EXPECT_EQ(fix_cor[2], 4);
  EXPECT_EQ(fix_cor[3], 6);
  // Code 12 is station 2 (unknowns 4, 5, 6), code 5 station 1, code 3 station 3 (y 8, z 9).
  ASSERT_EQ(kct, 7);
  const int16 expected[8] = {0, 4, 5, 6, 1, 2, 8, 9};
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(nfs[c], expected[c]) << c;
  // Labels stand six columns apart from column 18, so point p starts at 18 + 6(p - 1): 18, 24, 30.
  expect_span(18, 4, wide("12xyz"), con::light_grey, con::red);
  expect_span(24, 4, wide("5xy"), con::light_grey, con::red);
  expect_span(30, 4, wide("3yz"), con::light_grey, con::red);
  // The legend of the last point was cleared for the next code.
  for (int row = 15; row <= 23; ++row) expect_text_on(4, row, std::string(73, ' '), con::black);
}

TEST_F(EntryFormTest, EveryTypeAppendsItsCoordinatesAndLetters) {
  const char* const letters[8] = {"", "x", "y", "z", "xy", "xz", "yz", "xyz"};
  // Station i owns unknowns 3i - 2, 3i - 1 and 3i for x, y and z; station 10 gives 28, 29 and 30.
  const std::vector<int16> unknowns[8] = {{}, {28}, {29}, {30}, {28, 29}, {28, 30}, {29, 30}, {28, 29, 30}};
  for (int type = 1; type <= 7; ++type) {
    SCOPED_TRACE(type);
    // Without a fresh start, code 27 would already be fixed on the second pass and be refused as a
    // repeated point.
    SetUp();
    run("27\n" + std::to_string(type) + "\n0\n");  // code 27 is station 10
    ASSERT_EQ(kct, static_cast<int16>(unknowns[type].size()));
    for (int c = 0; c < kct; ++c) EXPECT_EQ(nfs[c + 1], unknowns[type][c]);
    expect_span(18, 4, wide(std::string("27") + letters[type]), con::light_grey, con::red);
  }
}

TEST_F(EntryFormTest, UnknownCodeShowsCodeNotFoundAndStoresNothing) {
  // The "k" answers the message and the 5 right after it begins the next code.
  run("77\nk5\n4\n0\n");
  const std::vector<std::string> f = frames();
  ASSERT_EQ(f.size(), 5u);  // code, key, code again, type, code
  EXPECT_NE(f[1].find(" The code number you just entered does not correspond"), std::string::npos);
  EXPECT_NE(f[1].find("             at any point of this network."), std::string::npos);
  EXPECT_NE(f[1].find("          Please press any key and try again"), std::string::npos);
  EXPECT_EQ(f[2].find("does not correspond"), std::string::npos);  // erased
  EXPECT_NE(f[2].find("GIVE THE CODE NUMBER"), std::string::npos);  // the box stays
  EXPECT_EQ(total_number_of_fix_points, 1);
  EXPECT_EQ(fix_point[1], 5);
  EXPECT_EQ(kct, 2);
  expect_span(18, 4, wide("5xy"), con::light_grey, con::red);  // the unknown code moved nothing
}

TEST_F(EntryFormTest, CodeNotFoundBoxIsErasedInBlack) {
  con::open_script("k");
  check_external_code();
  // Foreground and background are both checked, over the box's full width, columns 15 to 69.
  for (int row = 17; row <= 21; ++row) expect_span(15, row, blanks(55), con::black, con::black);
  const std::string frame = frames().at(0);
  EXPECT_NE(frame.find(std::string(14, ' ') + " The code number you just entered does not correspond"),
            std::string::npos);
}

TEST_F(EntryFormTest, TypeOutsideOneToSevenIsAskedAgain) {
  for (const std::string type : {"8", "0", "-3"}) {
    SCOPED_TRACE(type);
    SetUp();
    // A bad type leaves the point pending: the next reply, 1, is taken as the type of code 12, not
    // as a new code. Type 0 does not leave the form as code 0 does.
    run("12\n" + type + "\n1\n0\n");
    const std::vector<std::string> f = frames();
    ASSERT_EQ(f.size(), 4u);  // code, type, type again, code
    EXPECT_NE(f[2].find(" ENTER:"), std::string::npos);
    EXPECT_EQ(f[2].find("Press any key"), std::string::npos);  // no message
    EXPECT_EQ(total_number_of_fix_points, 1);
    EXPECT_EQ(fix_cor[1], 1);
    EXPECT_EQ(kct, 1);
    EXPECT_EQ(nfs[1], 4);
    expect_span(18, 4, wide("12x"), con::light_grey, con::red);
  }
}

TEST_F(EntryFormTest, PointGivenTwiceIsRefused) {
  // The repeated code is refused before a type is asked, so the waits are code, type, code, key,
  // code.
  run("12\n7\n12\nk0\n");
  const std::vector<std::string> f = frames();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_NE(f[3].find(" The code number you just entered belongs to a point"), std::string::npos);
  EXPECT_EQ(total_number_of_fix_points, 1);
  EXPECT_EQ(kct, 3);
  expect_text_on(24, 4, "      ", con::black);
}

TEST_F(EntryFormTest, TenthPointIsRefused) {
  std::string input;
  // One coordinate per point keeps the total at 9, well below the limit of 15, so it is the limit
  // on points that stops the tenth.
  for (const char* code : {"5", "12", "3", "21", "22", "23", "24", "25", "26"}) input += std::string(code) + "\n1\n";
  run(input + "27\nk0\n");
  EXPECT_EQ(total_number_of_fix_points, 9);
  EXPECT_EQ(kct, 9);
  EXPECT_EQ(fix_point[9], 26);
  const std::vector<std::string> f = frames();
  // The last frame is the code prompt answered with 0; the one before it is the key wait showing
  // the refusal.
  EXPECT_NE(f.at(f.size() - 2).find(" Nine points are fixed, the most the program accepts."), std::string::npos);
  expect_span(66, 4, wide("26x"), con::light_grey, con::red);
  // Column 72 is where a tenth label would start (18 + 6 x 9).
  EXPECT_EQ(con::cell(72, 4).bg, con::black);
  for (int row = 17; row <= 21; ++row) expect_text_on(4, row, std::string(73, ' '), con::black);
}

TEST_F(EntryFormTest, SixteenthCoordinateIsRefused) {
  // 4 x 3 + 2 = 14 coordinates; X,Y for a sixth point would be the 16th: refused, then X.
  run("5\n7\n12\n7\n3\n7\n21\n7\n22\n4\n23\n4\nk1\n24\nk0\n");
  const std::vector<std::string> f = frames();
  ASSERT_EQ(f.size(), 17u);
  EXPECT_NE(f[12].find(" This type would fix more than 15 coordinates, the"), std::string::npos);
  // The type is asked again with the whole legend drawn anew.
  EXPECT_NE(f[13].find("     (2): for Y fixed   (5): for X,Z fixed   (7): for X,Y,Z fixed"), std::string::npos);
  EXPECT_NE(f[15].find(" Fifteen coordinates are fixed, the most the program"), std::string::npos);
  EXPECT_EQ(total_number_of_fix_points, 6);
  EXPECT_EQ(fix_cor[6], 1);
  ASSERT_EQ(kct, 15);
  // Index 0 is left out because the entries start at 1; sorting puts equal unknowns side by side,
  // as adjacent_find needs.
  std::vector<int16> seen(nfs.begin() + 1, nfs.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());  // all distinct
  EXPECT_EQ(nfs[15], 16);  // X of code 23, station 6
  for (int row = 17; row <= 21; ++row) expect_text_on(4, row, std::string(73, ' '), con::black);
}

TEST_F(EntryFormTest, RefusalsAtTheCodeLeaveNoDebris) {
  // Each refusal ends with code 0, so the erased box is the last thing drawn on rows 17 to 21;
  // a text wider than the box would leave its tail there.
  for (const std::string input : {"77\nk0\n", "12\n7\n12\nk0\n"}) {
    SCOPED_TRACE(input);
    SetUp();
    run(input);
    // Columns 4 to 76 reach beyond both sides of the message box, which spans 15 to 69.
    for (int row = 17; row <= 21; ++row) expect_text_on(4, row, std::string(73, ' '), con::black);
  }
}

}  // namespace
