// Panels (draw_panel).
//
// One window of fixed text lines, as the menus and the entry windows draw it.
//
// Purpose
//   Writes the rows of a panel that lie in from_row .. to_row, each padded with blanks to the
//   panel's width in the panel's background colour, so that the window is a solid block; then the
//   marks (option digits, type names) that lie in that range, each in its own colours.
// Inputs
//   panel             column, first row, width, background colour, rows and marks
//   from_row, to_row  the rows to draw (1-based); a partial redraw repairs a covered part
// Outputs
//   The screen. Leaves black background and white text selected, for the fields that follow.
// Failure
//   None.
#include <string>

#include "platform/console.h"
#include "quality/constraint.h"

namespace geofit {
namespace {

// The text followed by blanks up to width characters; a box character counts as one.
std::string padded(const char* text, int width) {
  std::string out = text ? text : "";
  int chars = 0;
  for (unsigned char b : out)
    if ((b & 0xC0) != 0x80) ++chars;
  if (chars < width) out.append(static_cast<size_t>(width - chars), ' ');
  return out;
}

}  // namespace

void draw_panel(const Panel& panel, int from_row, int to_row) {
  con::textbackground(panel.bg);
  for (size_t t = 0; t < panel.rows.size(); ++t) {
    const int row = panel.first_row + static_cast<int>(t);
    if (row < from_row || row > to_row) continue;
    con::textcolor(panel.rows[t].fg);
    con::gotoxy(panel.col, row);
    con::cputs(padded(panel.rows[t].text, panel.width));
  }
  for (const PanelMark& mark : panel.marks) {
    if (mark.row < from_row || mark.row > to_row) continue;
    con::textbackground(mark.bg);
    con::textcolor(mark.fg);
    con::gotoxy(mark.col, mark.row);
    con::cputs(mark.text);
  }
  con::textbackground(con::black);
  con::textcolor(con::white);
}

}  // namespace geofit
