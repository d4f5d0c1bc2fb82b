// Adding a geometric constraint (contest).
//
// One added geometric constraint: its entry, its record in the list file "contest" and
// the update of the current solution.
//
// Purpose
//   Lets the user choose the constraint type (1 four points on one plane, 2 fixed horizontal
//   distance, 3 fixed spatial distance, 4 two points on one horizontal plane) and enter its
//   station codes and distance; forms the constraint equation linearised at the approximate
//   coordinates (CST_EQ) with the value e = h . xs and cofactor d = h Q h^T at the current
//   solution, and judges it (CST_CHK). An accepted constraint is appended to "contest", the
//   WORKING notice is shown below the entry window, and xs and Q are updated (CST_UPD) so that
//   the solution satisfies it together with every earlier one; nc grows by 1. Before the first
//   update changes Q, its diagonal is kept in q0d: the scale of the check of every later one.
//   A type code outside 1 to 4 shows the type menu again; a station code that belongs to no
//   station shows the code-not-found message and is asked again at the same field; a refused
//   constraint shows its message and changes nothing, and the caller shows the continuation menu
//   again, where the user may try another constraint or stop.
// Globals read
//   x, y, z, idinv, n1_max, n2, n2v, icon, kct, q0d
// Globals written
//   xs[1 .. n2], n[1 .. n2v] (Q), nc, q0d (by the first accepted constraint); the file
//   "contest" (one record: "%d\n" type, then "%d %d %d %d\n", "%d %d %.3Lf\n" or "%d %d\n");
//   the screen: the entry window and the WORKING notice stay.
// Result
//   true when the constraint was added, false when it was refused.
// Failure
//   Throws Failure when "contest" cannot be opened for appending or the update cannot allocate
//   its scratch array. End of input ends the run from inside a read (con::RunEnd).
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "platform/console.h"
#include "quality/constraint.h"
#include "quality/quality.h"
#include "solution/solution.h"

namespace geofit {
namespace {

// Messages over an entry window cover whole rows of it (columns 10 to 71).
constexpr MessagePlace constraint_message_place{10, 62};

struct Entry {
  std::array<int16, 5> code{};   // station codes as typed, [1 .. points]
  std::array<int16, 5> index{};  // their station indices
  real fix_distance = 0;         // m, types 2 and 3, as typed
};

int16 read_type() {
  for (;;) {
    select_option_contest();
    const int16 code1 = con::read_int();
    if (code1 >= 1 && code1 <= 4) return code1;
  }
}

// A station code at the field of the given row, asked again until it belongs to a station.
int16 read_station(int16 type, int row) {
  const EntryWindow& w = entry_window(type);
  for (;;) {
    open_field(w.field_col, row, w.field_width);
    const int16 code = con::read_int();
    if (code >= 1 && code <= n1_max && idinv[code] != 0) return code;
    check_external_code(constraint_message_place);
    // The message box covered the lower rows of the window.
    draw_entry_window(type, 17, 20);
  }
}

Entry read_entry(int16 type) {
  static void (*const windows[])() = {flat, fix_hor_dis, fix_spat_dis, hor_plan};
  windows[type - 1]();
  const EntryWindow& w = entry_window(type);
  Entry en;
  for (int16 t = 1; t <= w.points; ++t) {
    en.code[t] = read_station(type, 11 + t);
    en.index[t] = idinv[en.code[t]];
  }
  if (w.distance) {
    open_field(w.field_col, 12 + w.points, w.field_width);
    en.fix_distance = con::read_real();
  }
  return en;
}

// e = h . xs and d = h Q h^T, the value of the constraint at the current solution and its
// cofactor.
void value_and_cofactor(const Constraint& c, real& e, real& d) {
  e = 0;
  d = 0;
  for (int16 k = 1; k <= c.nh; ++k) e += c.h[k] * xs[c.icor[k]];
  for (int16 k = 1; k <= c.nh; ++k)
    for (int16 t = 1; t <= c.nh; ++t) d += c.h[k] * c.h[t] * n[idx(c.icor[k], c.icor[t])];
}

void show_refusal(Refusal why) {
  static constexpr std::string_view degenerate[3] = {
      " The points you entered do not define this constraint  ",
      "   (the same position, or all on one straight line).   ",
      "          Please press any key and try again           "};
  static constexpr std::string_view frame[3] = {
      " The reference frame of this free network can fulfil   ",
      "    this constraint by itself: it cannot be tested.    ",
      "          Please press any key and try again           "};
  static constexpr std::string_view distance[3] = {
      "  The distance must be a positive number of metres,    ",
      "           not larger than 10 000 km.                  ",
      "          Please press any key and try again           "};
  static constexpr std::string_view determined[3] = {
      " This constraint is already determined by the fixed    ",
      "     coordinates or by the constraints in force.       ",
      "          Please press any key and try again           "};
  const std::string_view* text = why == Refusal::distance     ? distance
                                 : why == Refusal::degenerate ? degenerate
                                 : why == Refusal::frame    ? frame
                                                            : determined;
  const char* lines[3] = {text[0].data(), text[1].data(), text[2].data()};
  form_message(lines, constraint_message_place);
}

void append_record(int16 type, const Entry& en) {
  std::FILE* list = open_run_file("contest", "a");
  if (!list) throw Failure{"The scratch file <contest> cannot be opened"};
  const EntryWindow& w = entry_window(type);
  std::fprintf(list, "%d\n", type);
  for (int16 t = 1; t <= w.points; ++t) std::fprintf(list, t == 1 ? "%d" : " %d", en.code[t]);
  if (w.distance) std::fprintf(list, " %.3Lf", en.fix_distance);
  std::fprintf(list, "\n");
  std::fclose(list);
}

// Q(p, p), p = 1 .. n2, of the solution in force.
std::vector<real> diagonal_of_q() {
  std::vector<real> diagonal(n2 + 1, 0);
  for (long p = 1; p <= n2; ++p) diagonal[p] = n[idx(p, p)];
  return diagonal;
}

void show_working() {
  con::textbackground(con::blue);
  con::textcolor(con::yellow);
  con::gotoxy(32, 22);
  con::cputs(" ...WORKING... ");
  hide_cursor(24);
}

}  // namespace

bool contest() {
  const int16 code1 = read_type();
  cls_mes();
  const Entry en = read_entry(code1);
  Constraint c;
  real e = 0, d = 0;
  Refusal why = Refusal::degenerate;
  if (entry_window(code1).distance && !(en.fix_distance > 0 && en.fix_distance <= max_fix_distance))
    why = Refusal::distance;
  else if (form_constraint(code1, en.index, en.fix_distance, c)) {
    value_and_cofactor(c, e, d);
    why = judge_constraint(c, d);
  }
  if (why != Refusal::none) {
    show_refusal(why);
    cls_mes();
    return false;
  }
  append_record(code1, en);
  show_working();
  e -= c.b;
  if (nc == 0) q0d = diagonal_of_q();
  {
    con::ProgressStep step("updating the solution by the constraint");
    constraint_update(c, e, d);
  }
  ++nc;
  return true;
}

}  // namespace geofit
