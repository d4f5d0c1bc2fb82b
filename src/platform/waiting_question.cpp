// Waiting question (question_of_line, question_of_key).
//
// The question that waits for input, in words, as the screen shows it: the line that ends the
// run at end of input names it. Box-drawing and other non-ASCII characters count as blanks, and
// every run of blanks becomes one.
#include <cctype>

#include "platform/backend.h"

namespace con::detail {
namespace {

constexpr int first_message_row = 4, last_message_row = 23;

// The text of columns from .. to of a row, trimmed.
std::string text(int row, int from = 1, int to = columns) {
  std::string out;
  bool blank = false;
  for (int col = from; col <= to; ++col) {
    const char32_t c = at(col, row).ch;
    if (c > ' ' && c < 0x7F) {
      if (blank && !out.empty()) out += ' ';
      out += static_cast<char>(c);
      blank = false;
    } else {
      blank = true;
    }
  }
  return out;
}

std::string joined(const std::string& first, const std::string& second) {
  return first.empty() ? second : second.empty() ? first : first + " " + second;
}

// A label ends with the colon before its field, which the message leaves out.
std::string without_colon(std::string label) {
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  return label;
}

}  // namespace

// The label left of the field on the cursor's row, with the rows above whose sentence it ends (a
// label that starts in lower case continues the row above); a label of one word ("ENTER:") is
// explained by the rows right below it (the choices).
std::string question_of_line() {
  const int row = cursor_row();
  std::string question = text(row, 1, cursor_col() - 2);
  for (int above = row - 1; above >= first_message_row && !question.empty() &&
                            std::islower(static_cast<unsigned char>(question[0]));
       --above)
    question = joined(text(above), question);
  if (question.empty()) return "a line of input";
  question = without_colon(question);
  if (question.find(' ') == std::string::npos)
    for (int below = row + 1; below <= last_message_row && !text(below).empty(); ++below)
      question = joined(question, text(below));
  return question;
}

// The box that asks for the key: the rows next to the lowest row of the message area that says
// "press", up to the blank rows that frame it.
std::string question_of_key() {
  for (int row = last_message_row; row >= first_message_row; --row) {
    std::string words = text(row);
    for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (words.find("press") == std::string::npos) continue;
    int top = row, bottom = row;
    while (top > first_message_row && !text(top - 1).empty()) --top;
    while (bottom < last_message_row && !text(bottom + 1).empty()) ++bottom;
    std::string question;
    for (int r = top; r <= bottom; ++r) question = joined(question, text(r));
    return question;
  }
  return "a key";
}

}  // namespace con::detail
