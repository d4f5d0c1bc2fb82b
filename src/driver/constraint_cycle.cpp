// Constraint cycles (next_constraint, constraint_cycle, pause_after_cycle).
//
// The constraint cycles: the continuation menu, the report heading of a new solution with the list
// of constraints in force, and the pause after its sections. Every answer 1 of the menu adds one
// constraint (contest) and the report continues with solution k = nc + 1.
#include <string>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "console/console.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "quality/quality.h"

namespace geofit {
namespace {

// Writes the report line of every constraint in "contest", oldest first.
void list_constraints() {
  std::FILE* list = open_run_file("contest", "r");
  if (!list) throw Failure{"The scratch file <contest> cannot be opened"};
  for (int16 t = 1; t <= nc; ++t) {
    int type = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    real distance = 0;
    if (std::fscanf(list, "%d\n", &type) != 1) break;
    switch (type) {
      case plane_constraint:
        if (std::fscanf(list, "%d %d %d %d\n", &p1, &p2, &p3, &p4) == 4)
          print_line(fptr6, report_text::constraint[plane_constraint], p1, p2, p3, p4);
        break;
      case horizontal_distance_constraint:
        if (std::fscanf(list, "%d %d %Lf\n", &p1, &p2, &distance) == 3)
          print_line(fptr6, report_text::constraint[horizontal_distance_constraint], p1, p2, distance);
        break;
      case spatial_distance_constraint:
        if (std::fscanf(list, "%d %d %Lf\n", &p1, &p2, &distance) == 3)
          print_line(fptr6, report_text::constraint[spatial_distance_constraint], p1, p2, distance);
        break;
      case horizontal_plane_constraint:
        if (std::fscanf(list, "%d %d\n", &p1, &p2) == 2)
          print_line(fptr6, report_text::constraint[horizontal_plane_constraint], p1, p2);
        break;
    }
  }
  std::fclose(list);
}

}  // namespace

int16 continuation_menu() {
  cls_mes();
  dis_cont();
  contestc = con::read_int();
  snoop = 0;
  cls_mes();
  return contestc;
}

bool constraint_cycle() {
  if (!contest()) return false;
  const std::string rule(report_text::constraints_rule, '_');
  std::fprintf(fptr6, "\n\n\n\n\n\n");
  print_line(fptr6, rule.c_str());
  std::fprintf(fptr6, "\n");
  print_line(fptr6, report_text::constrained_solution, nc + 1);
  print_line(fptr6, rule.c_str());
  std::fprintf(fptr6, "\n");
  list_constraints();
  std::fprintf(fptr6, "\n\n\n\n");
  print_line(fptr6, report_text::normal_equations, nc + 1);
  std::fprintf(fptr6, "\n");
  print_line(fptr6, report_text::table_station);
  print_line(fptr6, report_text::table_adjusted);
  print_line(fptr6, report_text::table_axes);
  print_line(fptr6, report_text::table_units);
  std::fprintf(fptr6, "\n");
  hide_cursor(24);
  return true;
}

bool next_constraint() {
  while (continuation_menu() == 1)
    if (constraint_cycle()) return true;
  return false;
}

void pause_after_cycle() {
  con::textbackground(con::red);
  con::gotoxy(32, 22);
  con::cprintf("%15s", "");
  con::textbackground(con::blue);
  con::textcolor(con::yellow);
  con::gotoxy(27, 22);
  con::cputs(" Press any key to continue ");
  hide_cursor(24);
  // Enter alone does not end the pause: it needs one more key.
  if (getcode() == 13) getcode();
}

}  // namespace geofit
