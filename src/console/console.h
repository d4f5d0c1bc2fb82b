// Console screens shared by every dialog: title window, status header, WORKING box, clearing of
// the message area, parking of the cursor, reading of one key, message boxes.
#pragma once
#include <string>
#include <vector>

#include "state/real.h"

namespace geofit {

void display_message_window();  // title window and name prompt; cursor at (51,6)
void clear_message();           // status header in place of the name prompt
void work();                    // the WORKING box, yellow on red
void cls_mes();                 // clears the message area, rows 6 to 23, columns 2 to 79
void hide_cursor(int16 hide_line);  // parks the cursor in a black patch of row hide_line
int16 getcode();                // one key; a cursor or function key as its second code
// Blanks an input field of width cells, white on black, and puts the cursor one column inside.
void open_field(int col, int row, int width);

// A box of fixed-width texts, yellow on red, one text per row from its column.
struct Box {
  int column;
  int first_row;
  std::vector<std::string> texts;
};
void draw_box(const Box& box);
// A message in the style of the missing-file box, then one key.
void show_message_box(const std::string& message);

}  // namespace geofit
