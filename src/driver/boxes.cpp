// draw_box and show_message_box: the boxes of the run are tables of fixed-width texts, drawn
// yellow on red from their column, one text per row.
#include <algorithm>

#include "console/console.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {

void draw_box(const Box& box) {
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  int row = box.first_row;
  for (const auto& text : box.texts) {
    con::gotoxy(box.column, row++);
    con::cputs(text);
  }
}

// The box of the missing-file message, widened (and moved left) when the message is longer.
void show_message_box(const std::string& message) {
  std::string line = "     " + message;
  const std::string press = "Press any key to return to the main menu";
  size_t width = std::max<size_t>(48, std::min<size_t>(line.size() + 5, 78));
  line.resize(width, ' ');
  std::string blanks(width, ' ');
  size_t left = (width - press.size()) / 2;
  std::string press_line = std::string(left, ' ') + press + std::string(width - left - press.size(), ' ');
  int column = width == 48 ? 18 : static_cast<int>(2 + (78 - width) / 2);
  draw_box({column, 10, {blanks, line, press_line, blanks}});
  hide_cursor(24);
  getcode();
}

}  // namespace geofit
