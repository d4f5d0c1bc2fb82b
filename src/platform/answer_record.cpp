// The record of a run's answers (record_answers, record_clash, start_record, drop_record): every
// answer read, one a line in the form a piped run reads, so that the file piped into the program
// repeats the run. A line is kept as it was typed when it holds an answer (a line of blanks is no
// answer: the field waits on); a key is its character and Enter an empty line, so that the line
// end after a key is the empty line that the next field passes over or, at a pause, the Enter it
// ignores; a cursor or function key is a NUL and its second code, as a piped run reads it (a
// second code 13, which reads as Enter, without a line end of its own).
//
// The file is opened at once, so that a record that cannot be made stops the run before it
// begins, but it is not emptied until the run knows its project and has made sure that the record
// is none of the run's own files (an input, the report, a scratch file, standard input): until
// then the answers wait in memory. A record that cannot be written ends the run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

namespace con {
namespace {

std::FILE* record = nullptr;
std::string record_path;
bool made_by_run = false;          // the file was not there before record_answers
bool record_started = false;       // emptied, and the answers go straight to it
std::string early_answers;         // the answers before start_record
bool second_code_follows = false;  // a NUL read from a pipe: the next key is its second code

// Writes the text to the file; false with errno when it does not take it.
bool put(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), record) == text.size();
  return std::fflush(record) == 0 && written;  // an interrupt leaves every answer so far
}

// Empties the file (only a regular file: a device or a FIFO has nothing to empty) and writes the
// answers that wait; false with errno when it cannot.
bool begin() {
  record_started = true;
  struct stat st;
  if (fstat(fileno(record), &st) != 0 || (S_ISREG(st.st_mode) && ftruncate(fileno(record), 0) != 0)) return false;
  const bool written = put(early_answers);
  early_answers.clear();
  return written;
}

// A record that does not take an answer ends the run; the cleanup's own reads record nothing.
[[noreturn]] void fail() {
  const RunEnd end{1, "", detail::record_failure()};
  detail::stop_recording();
  throw end;
}

void write_answer(const std::string& text) {
  if (!record) return;
  if (!record_started) early_answers += text;
  else if (!put(text)) fail();
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool record_answers(const std::string& path) {
  detail::stop_recording();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  made_by_run = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  record = fdopen(fd, "w");
  if (!record) {
    ::close(fd);
    return false;
  }
  record_path = path;
  return true;
}

std::optional<std::string> record_clash(const std::vector<std::string>& names) {
  struct stat rec, other;
  if (!record || fstat(fileno(record), &rec) != 0 || S_ISCHR(rec.st_mode)) return std::nullopt;
  if (fstat(STDIN_FILENO, &other) == 0 && same_file(rec, other)) return "standard input";
  if (fstat(STDOUT_FILENO, &other) == 0 && same_file(rec, other)) return "standard output";
  for (const std::string& name : names)
    if (stat(name.c_str(), &other) == 0 && same_file(rec, other)) return name;
  return std::nullopt;
}

void start_record() {
  if (record && !record_started && !begin()) fail();
}

void drop_record() {
  if (!record) return;
  struct stat opened, named;
  if (made_by_run && fstat(fileno(record), &opened) == 0 && stat(record_path.c_str(), &named) == 0 &&
      same_file(opened, named))
    ::unlink(record_path.c_str());
  early_answers.clear();
  record_started = true;  // nothing of it is to be written
  detail::stop_recording();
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
  // A second code 13 reads as Enter, which is its own line end: a line end after it would be
  // read as a second Enter by a pause, which waits for one more key after an Enter.
  const bool enter_as_second_code = key == 13 && second_code_follows;
  std::string text;
  if (key >= 0x100) text = {'\0', static_cast<char>(key & 0xFF)};
  else if (key != 13 || second_code_follows) text = {static_cast<char>(key == 13 ? '\r' : key)};
  second_code_follows = false;
  write_answer(enter_as_second_code ? text : text + "\n");
}

std::string record_failure() {
  const std::string why = std::strerror(errno);
  return "the record " + record_path + " cannot be written: " + why;
}

bool stop_recording() {
  bool kept = true;
  if (record) {
    if (!record_started) kept = begin();  // a run that ended before its project was known keeps its answers
    kept = std::fclose(record) == 0 && kept;
  }
  record = nullptr;
  early_answers.clear();
  record_started = false;
  second_code_follows = false;
  return kept;
}

}  // namespace detail
}  // namespace con
