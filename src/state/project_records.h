// Reading of the project files: one tokenizer and one strict reading of numbers, shared by the
// check of a project and by every later pass over its files, so that the passes read exactly the
// tokens that the check accepted.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "platform/console.h"
#include "state/real.h"

namespace geofit {

// Tokens of a text file, separated by blanks, tabs and line ends, each with the line it stands
// on. Every other byte, a control character too, belongs to a token, so that the check can
// refuse it instead of a pass stopping silently in the middle of a file.
class Tokens {
 public:
  explicit Tokens(std::FILE* file) : file_(file) {}
  bool next(std::string& token, int& line);

 private:
  std::FILE* file_;
  int line_ = 1;
};

// A control character other than tab, CR and LF (which separate tokens).
bool has_control_character(const std::string& token);

// The whole token as a decimal integer, or as a finite decimal real; nothing otherwise: the
// reading of a typed number.
using con::whole_number;
using con::real_number;

// One observation record: from, to, third integer, observed value (grad or m), m.s.e. (cc or cm),
// observation code, instrument and target height (m).
struct ObsRecord {
  int from, to, third;
  real value, mse;
  int code;
  real hinstr, htarget;
};

// Reads the next observation record; false at the end of the file or at a record that does not
// read as one (the file changed after it was checked).
bool read_obs_record(std::FILE* file, ObsRecord& o);

// Reads the next station record (code, X, Y, Z in m); false as read_obs_record.
bool read_station_record(std::FILE* file, int& code, real& xx, real& yy, real& zz);

}  // namespace geofit
