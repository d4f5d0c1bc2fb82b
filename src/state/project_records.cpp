// The tokenizer and the record readers of the project files (project_records.h).
#include <climits>
#include <type_traits>

#include "state/project_records.h"

namespace geofit {
namespace {

bool separates(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The fields of one record, read in order with the reader of each; false as soon as one fails.
template <typename... Fields>
bool read_fields(std::FILE* file, Fields&... fields) {
  Tokens tokens(file);
  std::string token;
  int line = 0;
  auto one = [&](auto& field) {
    if (!tokens.next(token, line)) return false;
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, int>) {
      auto v = whole_number(token);
      if (!v || *v < INT_MIN || *v > INT_MAX) return false;
      field = static_cast<int>(*v);
    } else {
      auto v = real_number(token);
      if (!v) return false;
      field = *v;
    }
    return true;
  };
  return (one(fields) && ...);
}

}  // namespace

bool Tokens::next(std::string& token, int& line) {
  token.clear();
  int c;
  while ((c = std::fgetc(file_)) != EOF && separates(c))
    if (c == '\n') ++line_;
  if (c == EOF) return false;
  line = line_;
  do token += static_cast<char>(c);
  while ((c = std::fgetc(file_)) != EOF && !separates(c));
  if (c == '\n') ++line_;
  return true;
}

bool has_control_character(const std::string& token) {
  for (unsigned char c : token)
    if (c < 32 || c == 127) return true;
  return false;
}

bool read_obs_record(std::FILE* file, ObsRecord& o) {
  return read_fields(file, o.from, o.to, o.third, o.value, o.mse, o.code, o.hinstr, o.htarget);
}

bool read_station_record(std::FILE* file, int& code, real& xx, real& yy, real& zz) {
  return read_fields(file, code, xx, yy, zz);
}

}  // namespace geofit
