// The record of a run's answers (record_answers): every answer read, one a line in the form a
// piped run reads, so that the file piped into the program repeats the run. A line is kept as it
// was typed when it holds an answer (a line of blanks is no answer: the field waits on); a key is
// its character and Enter an empty line, so that the line end after a key is the empty line that
// the next field passes over or, at a pause, the Enter it ignores; a cursor or function key is a
// NUL and its second code, as a piped run reads it.
#include <cstdio>

#include "platform/backend.h"

namespace con {
namespace {

std::FILE* record = nullptr;
bool second_code_follows = false;  // a NUL read from a pipe: the next key is its second code

void write_answer(const std::string& text) {
  if (!record) return;
  std::fwrite(text.data(), 1, text.size(), record);
  std::fflush(record);  // an interrupt leaves every answer so far
}

}  // namespace

bool record_answers(const std::string& path) {
  detail::stop_recording();
  record = std::fopen(path.c_str(), "w");
  return record != nullptr;
}

namespace detail {

void record_line(const std::string& line) {
  if (line.find_first_not_of(" \t\v\f") != std::string::npos) write_answer(line + "\n");
}

void record_key(int key) {
  if (key == 0) {  // from a pipe; the second code comes with the next read
    write_answer(std::string(1, '\0'));
    second_code_follows = true;
    return;
  }
  std::string text;
  if (key >= 0x100) text = {'\0', static_cast<char>(key & 0xFF)};
  else if (key != 13 || second_code_follows) text = {static_cast<char>(key == 13 ? '\r' : key)};
  second_code_follows = false;
  write_answer(text + "\n");
}

void stop_recording() {
  if (record) std::fclose(record);
  record = nullptr;
  second_code_follows = false;
}

}  // namespace detail
}  // namespace con
