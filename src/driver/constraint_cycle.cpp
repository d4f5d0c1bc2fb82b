// Constraint cycles (next_constraint, constraint_cycle, pause_after_cycle).
//
// The constraint cycles: the continuation menu, the report heading of a new solution with the list
// of constraints in force, and the pause after its sections. Every answer 1 of the menu adds one
// constraint (contest) and the report continues with solution k = nc + 1.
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
      case 1:
        if (std::fscanf(list, "%d %d %d %d\n", &p1, &p2, &p3, &p4) == 4)
          std::fprintf(fptr6, " the points: (%d, %d, %d, %d) on the same planar surface\n", p1, p2, p3, p4);
        break;
      case 2:
        if (std::fscanf(list, "%d %d %Lf\n", &p1, &p2, &distance) == 3)
          std::fprintf(fptr6, " the HORIZONTAL distance between the points (%d, %d) is fixed to %.3Lf(m)\n", p1, p2,
                       distance);
        break;
      case 3:
        if (std::fscanf(list, "%d %d %Lf\n", &p1, &p2, &distance) == 3)
          std::fprintf(fptr6, " the SPATIAL distance between the points (%d, %d) is fixed to %.3Lf(m)\n", p1, p2,
                       distance);
        break;
      case 4:
        if (std::fscanf(list, "%d %d\n", &p1, &p2) == 2)
          std::fprintf(fptr6, " the points: (%d, %d) on the same Horizontal plane\n", p1, p2);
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
  const char* rule = "_____________________________________________________________________\n\n";
  std::fprintf(fptr6, "\n\n\n\n\n\n");
  std::fprintf(fptr6, "%s", rule);
  std::fprintf(fptr6, " %d. THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS     \n", nc + 1);
  std::fprintf(fptr6, "%s", rule);
  list_constraints();
  std::fprintf(fptr6, "\n\n\n\n");
  std::fprintf(fptr6, " %d.1 SOLUTION OF THE NORMAL EQUATIONS:\n\n", nc + 1);
  std::fprintf(fptr6, "  Station          Approximate  Coordinates               Corrections\n"
                      "                     Adjusted Coordinates\n");
  std::fprintf(fptr6, "                  X           Y            Z          dX      dY      dZ\n");
  std::fprintf(fptr6, "                 (m)         (m)          (m)        (cm)    (cm)    (cm)\n\n");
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
