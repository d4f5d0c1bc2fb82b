// Project name (enter_project_name).
//
// The title window, the project name and its check. A name of more than 8
// characters, or one holding a path separator or a control character (every file of a run stays
// in the current directory), shows the BAD PROJECTNAME box: SPACE asks again, ESC leaves.
#include <algorithm>

#include "console/console.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

const Box bad_projectname_box{20, 14, {
    std::string(41, ' '),
    "             BAD PROJECTNAME             ",
    "    press SPACE BAR to enter a new one   ",
    "                   or                    ",
    "     press ESC to return to main menu    ",
    std::string(41, ' ')}};

bool acceptable(const std::string& name) {
  return name.size() <= 8 && std::none_of(name.begin(), name.end(), [](char c) {
           return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127;
         });
}

// SPACE clears the name field and the box; the cursor returns to the field.
void clear_name_field_and_box() {
  con::textbackground(con::black);
  con::textcolor(con::white);
  con::gotoxy(50, 6);
  con::cprintf("%21s", "");
  for (int row = 14; row <= 19; ++row) {
    con::gotoxy(20, row);
    con::cprintf("%41s", "");
  }
  con::gotoxy(51, 6);
}

}  // namespace

bool enter_project_name() {
  display_message_window();
  for (;;) {
    projectname = con::read_word();
    hide_cursor(24);
    if (acceptable(projectname)) return true;
    draw_box(bad_projectname_box);
    hide_cursor(24);
    int16 key;
    do key = getcode(); while (key != 27 && key != 32);
    if (key == 27) return false;
    clear_name_field_and_box();
  }
}

}  // namespace geofit
