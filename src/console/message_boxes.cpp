// Message boxes (draw_box, show_message_box).
//
// draw_box and show_message_box: the boxes of the run are tables of fixed-width texts, drawn
// yellow on red from their column, one text per row.
#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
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

namespace {

// The words of a text in lines of at most width characters; a longer word is cut.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, std::min(end - at, width));
    at += word.size();
    std::string& line = lines.back();
    if (line.empty())
      line = word;
    else if (line.size() + 1 + word.size() <= width)
      line += ' ' + word;
    else
      lines.push_back(word);
  }
  return lines;
}

}  // namespace

// The box of the missing-file message: 48 columns at column 18 for every text that fits it (the
// name of any project file does), otherwise wider and centred, the text wrapped within the box
// and never cut.
void show_message_box(const std::string& message) {
  constexpr size_t indent = 5, narrow = 48, widest = 78;
  const std::string press = "Press any key to return to the main menu";
  const std::vector<std::string> lines = wrap(message, widest - 2 * indent);
  size_t width = narrow;
  for (const auto& line : lines)
    if (indent + line.size() > narrow) width = std::max(width, std::min(widest, line.size() + 2 * indent));
  const std::string blanks(width, ' ');
  std::vector<std::string> texts{blanks};
  for (const auto& line : lines) texts.push_back((std::string(indent, ' ') + line).append(width - indent - line.size(), ' '));
  const size_t left = (width - press.size()) / 2;
  texts.push_back(std::string(left, ' ') + press + std::string(width - left - press.size(), ' '));
  texts.push_back(blanks);
  const int column = width == narrow ? 18 : static_cast<int>(2 + (widest - width) / 2);
  const int first_row = std::max(6, std::min(10, 24 - static_cast<int>(texts.size())));
  draw_box({column, first_row, texts});
  hide_cursor(24);
  getcode();
}

}  // namespace geofit
