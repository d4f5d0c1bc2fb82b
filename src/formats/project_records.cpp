// The tokenizer and the record readers of the project files (formats.h).
#include <climits>
#include <cstdio>

#include "formats/formats.h"

namespace geofit {
namespace {

bool separates(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A record of a checked file, read again: false where it does not read (the file changed).
bool read_again(std::FILE* file, const char* layout, Field* fields) {
  // A fresh tokenizer for each record loses nothing: next() consumes just the one separator after
  // the last field, so the following call on the same file starts at the next record.
  Tokens tokens(file);
  int line = 0;
  try {
    // The empty file name is never seen, since the refusal is caught here. End of file before the
    // first field also gives false.
    return read_record(tokens, "", layout, fields, line);
  } catch (const Refused&) {
    return false;
  }
}

// A long may be wider than an int, so the range is tested before the cast; on failure value is
// left as it was.
bool whole_int(const Field& field, int& value) {
  if (field.whole < INT_MIN || field.whole > INT_MAX) return false;
  value = static_cast<int>(field.whole);
  return true;
}

}  // namespace

[[noreturn]] void refuse_line(const std::string& file, int line, const std::string& fault) {
  throw Refused(file + " line " + std::to_string(line) + ": " + fault);
}

std::string shown_token(const std::string& token) {
  std::string out;
  for (char c : token.substr(0, 16)) out += (c >= 32 && c < 127) ? c : '?';
  return token.size() > 16 ? out + "..." : out;
}

// A file is read by the one thread that opened it: getc_unlocked spares the lock of every byte,
// which the threads of the kernels otherwise make stdio take.
int Tokens::get() {
  // Without the unsigned cast a byte 0xFF in the text could equal EOF and end the reading early.
  const int c =
      file_ ? getc_unlocked(file_) : offset_ < text_.size() ? static_cast<unsigned char>(text_[offset_]) : EOF;
  if (c != EOF) ++offset_;
  return c;
}

bool Tokens::next(std::string& token, int& line) {
  token.clear();
  int c;
  while ((c = get()) != EOF && separates(c))
    if (c == '\n') ++line_;
  if (c == EOF) return false;
  line = line_;
  // get() has already counted the first byte. For "AB " at the start of the input, begin_ is 0 and
  // end_ is 2, one past the token; at end of input no separator was counted, so end_ is offset_
  // itself.
  begin_ = offset_ - 1;
  do token += static_cast<char>(c);
  while ((c = get()) != EOF && !separates(c));
  end_ = c == EOF ? offset_ : offset_ - 1;
  // The line end that closes a token is counted after its line was stored, so the token keeps its
  // own line.
  if (c == '\n') ++line_;
  return true;
}

bool has_control_character(const std::string& token) {
  for (unsigned char c : token)
    if (c < 32 || c == 127) return true;
  return false;
}

bool read_record(Tokens& tokens, const std::string& file, const char* layout, Field* fields, int& record_line) {
  std::string token;
  for (int f = 0; layout[f]; ++f) {
    int line = 0;
    if (!tokens.next(token, line)) {
      // Running out before the first field is the normal end; later it is a cut-off record. A line
      // end is a mere separator, so a record may span lines and each field keeps its own.
      if (f == 0) return false;
      refuse_line(file, record_line, "the record ends before its field " + std::to_string(f + 1));
    }
    if (f == 0) record_line = line;
    fields[f].line = line;
    fields[f].token = token;
    fields[f].begin = tokens.begin();
    fields[f].end = tokens.end();
    if (has_control_character(token)) refuse_line(file, line, "a control character");
    if (layout[f] == 'i') {
      auto v = whole_number(token);
      if (!v) refuse_line(file, line, "field " + std::to_string(f + 1) + " \"" + shown_token(token) + "\" is not a whole number");
      fields[f].whole = *v;
    } else {
      auto v = real_number(token);
      if (!v) refuse_line(file, line, "field " + std::to_string(f + 1) + " \"" + shown_token(token) + "\" is not a number");
      fields[f].value = *v;
    }
  }
  return true;
}

bool read_obs_record(std::FILE* file, ObservationRecord& o) {
  Field f[8];
  if (!read_again(file, "iiirrirr", f)) return false;
  // On false, o may already hold some of the new integers.
  if (!whole_int(f[0], o.from) || !whole_int(f[1], o.to) || !whole_int(f[2], o.third) || !whole_int(f[5], o.code))
    return false;
  o.value = f[3].value;
  o.mse = f[4].value;
  o.hinstr = f[6].value;
  o.htarget = f[7].value;
  return true;
}

bool read_station_record(std::FILE* file, int& code, long double& xx, long double& yy, long double& zz) {
  Field f[4];
  if (!read_again(file, "irrr", f) || !whole_int(f[0], code)) return false;
  xx = f[1].value;
  yy = f[2].value;
  zz = f[3].value;
  return true;
}

}  // namespace geofit
