// Fixed-point entry form (fix_form).
//
// The fixed-point entry form of the reference frame by fixed coordinates.
//
// Purpose
//   Asks for the station code of one fixed point after the other and, for each, its fix type
//   (1 X, 2 Y, 3 Z, 4 X,Y, 5 X,Z, 6 Y,Z, 7 X,Y,Z), until the code 0 ends the form. Every accepted
//   point gets a label on row 4 ("12xyz"), six columns after the previous one. A code that
//   belongs to no station, a point given twice, a 10th point and a code typed when 15
//   coordinates are fixed are refused with a message and the code is asked again; a type that
//   would fix a 16th coordinate is refused with a message and a type outside 1 to 7 is simply
//   asked again. A point is stored only once its valid type is known.
// Globals read
//   n1, idst  station codes by index
//   kct       0 on entry (number of fixed coordinates so far)
// Globals written
//   total_number_of_fix_points, fix_point[1 ..], fix_cor[1 ..]  the accepted points and types
//   nfs[1 .. kct], kct  unknown numbers fixed, in the order of entry (3i-2 x, 3i-1 y, 3i z)
// Failure
//   End of input ends the run from inside a read (con::RunEnd).
#include <cstring>

#include "console/console.h"
#include "state/globals.h"
#include "platform/console.h"
#include "solution/solution.h"

namespace geofit {

namespace {

constexpr int16 max_points = 9;        // fix_point and fix_cor hold 9 entries
constexpr int16 max_coordinates = 15;  // nfs holds 15 entries

// The fixed coordinates of each fix type, which are also the letters of its label.
const char* const fixed_letters[8] = {"", "x", "y", "z", "xy", "xz", "yz", "xyz"};

void draw_entry_box() {
  con::textbackground(con::black);
  for (int row = 15; row <= 23; ++row) {
    con::gotoxy(4, row);
    con::cprintf("%73s", "");
  }
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(16, 8);
  con::cprintf("%55s", "");
  con::gotoxy(16, 9);
  con::cputs("  GIVE THE CODE NUMBER OF THE POINT WHOSE COORDINATES  ");
  con::gotoxy(16, 10);
  con::cputs("                  WILL BE FIXED                        ");
  con::textcolor(con::light_grey);
  con::gotoxy(16, 11);
  con::cputs("           Press < 0 > if you are finished             ");
  con::textcolor(con::white);
  con::gotoxy(16, 12);
  con::cputs("                   CODE NUMBER:                        ");
  con::gotoxy(16, 13);
  con::cprintf("%55s", "");
}

int16 read_fix_type() {
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(8, 16);
  con::cprintf("%67s", "");
  con::gotoxy(8, 17);
  con::cprintf("%67s", "");
  con::gotoxy(8, 18);
  con::cputs("     (1): for X fixed   (4): for X,Y fixed                         ");
  con::gotoxy(8, 19);
  con::cputs("     (2): for Y fixed   (5): for X,Z fixed   (7): for X,Y,Z fixed  ");
  con::gotoxy(8, 20);
  con::cputs("     (3): for Z fixed   (6): for Y,Z fixed                         ");
  con::gotoxy(8, 21);
  con::cprintf("%67s", "");
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::gotoxy(13, 17);
  con::cputs(" ENTER:    ");
  con::gotoxy(21, 17);
  const int16 ifc = con::read_int();
  hide_cursor(24);
  return ifc;
}

// Station index of a code, 0 when no station has it.
int16 station_of(int16 iex) {
  for (int16 st = 1; st <= n1; ++st)
    if (idst[st] == iex) return st;
  return 0;
}

bool already_fixed(int16 iex) {
  for (int16 p = 1; p <= total_number_of_fix_points; ++p)
    if (fix_point[p] == iex) return true;
  return false;
}

// Reads point codes until 0 or a code that may be fixed; returns it with its station index.
int16 read_point_code(int16& st) {
  static const char* const twice[2] = {
      " The code number you just entered belongs to a point   ",
      "             that is already fixed.                    "};
  static const char* const points_full[2] = {
      " Nine points are fixed, the most the program accepts.  ",
      "          Press < 0 > to finish the entry.             "};
  static const char* const coordinates_full[2] = {
      " Fifteen coordinates are fixed, the most the program   ",
      "       accepts. Press < 0 > to finish the entry.       "};
  for (;;) {
    const int16 iex = read_reply(47, 12, 5);
    if (iex == 0) return 0;
    st = station_of(iex);
    const bool dicount3 = st != 0;
    if (!dicount3) check_external_code();
    else if (already_fixed(iex)) form_message(twice);
    else if (total_number_of_fix_points == max_points) form_message(points_full);
    else if (kct == max_coordinates) form_message(coordinates_full);
    else return iex;
  }
}

// Reads fix types until one is in 1 .. 7 and does not fix more than 15 coordinates in all.
int16 read_valid_fix_type() {
  static const char* const too_many[2] = {
      " This type would fix more than 15 coordinates, the     ",
      "    most the program accepts. Choose a smaller type.   "};
  for (;;) {
    const int16 ifc = read_fix_type();
    if (ifc < 1 || ifc > 7) continue;
    if (kct + static_cast<int>(std::strlen(fixed_letters[ifc])) <= max_coordinates) return ifc;
    form_message(too_many);
  }
}

// Stores an accepted point, appends its unknowns to nfs and writes its label.
void store_point(int16 iex, int16 st, int16 ifc, int16 write_fix_cor) {
  ++total_number_of_fix_points;
  fix_point[total_number_of_fix_points] = iex;
  fix_cor[total_number_of_fix_points] = ifc;
  // The letters x, y, z name the unknowns 3i-2, 3i-1, 3i of station i.
  for (const char* c = fixed_letters[ifc]; *c; ++c) nfs[++kct] = static_cast<int16>(3 * st - ('z' - *c));
  con::textbackground(con::red);
  con::textcolor(con::light_grey);
  con::gotoxy(18 + 6 * write_fix_cor, 4);
  con::cprintf("%d%s", iex, fixed_letters[ifc]);
}

}  // namespace

void fix_form() {
  cls_mes();
  con::textbackground(con::black);
  con::textcolor(con::light_grey);
  con::gotoxy(37, 3);
  con::cputs("Fixed Coordinates ");
  con::textcolor(con::green);
  con::gotoxy(2, 4);
  con::cputs("Fixed Points:");
  int16 write_fix_cor = -1;
  total_number_of_fix_points = 0;
  for (;;) {
    draw_entry_box();
    int16 st = 0;
    const int16 iex = read_point_code(st);
    if (iex == 0) return;
    const int16 ifc = read_valid_fix_type();
    ++write_fix_cor;
    store_point(iex, st, ifc, write_fix_cor);
  }
}

}  // namespace geofit
