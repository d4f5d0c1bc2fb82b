// read_coordinates and read_observations: the project files NAME.cor and NAME.obn, records of
// whitespace-separated fields that may span lines, read as the adjustment reads them and refused
// with the file and the line where a record is malformed or incomplete.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "results/results.h"

namespace geofit::results {
namespace {

class Tokens {
 public:
  Tokens(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  // The next token, or false at the end of the text.
  bool next() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    begin_ = pos_;
    token_line_ = line_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return true;
  }
  // The next token, which a record must have.
  void need(const char* what) {
    if (!next()) refuse(std::string("the record ends before its ") + what, token_line_);
  }
  int integer(const char* what) {
    need(what);
    const std::string t = token();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < -32768 || v > 32767)
      refuse(std::string("the ") + what + " \"" + shown() + "\" is not a whole number", token_line_);
    return static_cast<int>(v);
  }
  // The token just taken, which starts a record, as a station code 1 ... 32767.
  int station(const char* what) const {
    const std::string t = token();
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || v < 1 || v > 32767)
      refuse(std::string("the ") + what + " is not a whole number 1 ... 32767", token_line_);
    return static_cast<int>(v);
  }
  long double real(const char* what) {
    need(what);
    const std::string t = token();
    char* end = nullptr;
    const long double v = std::strtold(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v))
      refuse(std::string("the ") + what + " \"" + shown() + "\" is not a number", token_line_);
    return v;
  }
  [[noreturn]] void refuse(const std::string& why, int line) const {
    throw Refused(file_ + " line " + std::to_string(line) + ": " + why);
  }
  int line() const { return token_line_; }
  size_t begin() const { return begin_; }
  size_t end() const { return pos_; }

 private:
  std::string token() const { return std::string(text_.substr(begin_, pos_ - begin_)); }
  // The token with printable characters only, cut at 16.
  std::string shown() const {
    std::string s;
    for (char c : text_.substr(begin_, std::min<size_t>(pos_ - begin_, 16)))
      s += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return s;
  }
  std::string_view text_;
  const std::string& file_;
  size_t pos_ = 0, begin_ = 0;
  int line_ = 1, token_line_ = 1;
};

}  // namespace

std::vector<CoordinateRecord> read_coordinates(std::string_view text, const std::string& file) {
  Tokens in(text, file);
  std::vector<CoordinateRecord> records;
  while (in.next()) {
    CoordinateRecord r;
    r.code = in.station("station code");
    r.line = in.line();
    static const char* const names[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) {
      r.xyz[c] = in.real(names[c]);
      r.begin[c] = in.begin();
      r.end[c] = in.end();
    }
    records.push_back(r);
  }
  if (records.empty()) throw Refused(file + ": the file holds no station");
  return records;
}

std::vector<ObservationRecord> read_observations(std::string_view text, const std::string& file) {
  Tokens in(text, file);
  std::vector<ObservationRecord> records;
  while (in.next()) {
    ObservationRecord r;
    r.begin = in.begin();
    r.line = in.line();
    r.from = in.station("from station");
    r.to = in.integer("to station");
    r.third = in.integer("third field");
    r.value = in.real("observed value");
    r.mse = in.real("m.s.e.");
    r.type = in.integer("observation type");
    r.instrument_height = in.real("instrument height");
    r.target_height = in.real("target height");
    r.end = in.end();
    records.push_back(r);
  }
  return records;
}

}  // namespace geofit::results
