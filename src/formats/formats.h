// The formats of the files: the one reading of the project files NAME.cor and NAME.obn (one
// tokenizer, one strict reading of numbers, one check of their records), shared by the program,
// its later passes over the files and the companions, so that all of them read exactly the tokens
// and refuse exactly the projects that the check refuses; the writing of the report's lines,
// whose texts are in report_texts.h. Below every other folder: it needs the standard library only.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace geofit {

// A refused input; the message names the file and, where the fault has one, the line:
// "FILE line N: fault".
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Refuses an input: "FILE line N: fault".
[[noreturn]] void refuse_line(const std::string& file, int line, const std::string& fault);
// A token as it may stand in a message: printable characters only, at most 16 of them (and
// "..." behind them), so that a binary or garbled file cannot put control sequences on the
// screen or widen the box.
std::string shown_token(const std::string& token);

// The whole token as a number in decimal notation: an optional sign and digits; for a real also
// a point and an exponent, the value finite (no hexadecimal, nan or inf). Nothing otherwise, also
// when the value lies beyond the type. The reading of typed numbers and of the project files.
std::optional<long> whole_number(std::string_view token);
std::optional<long double> real_number(std::string_view token);

// Tokens of a project file, read from an open file or from its text, separated by blanks, tabs
// and line ends, each with the line it stands on. Every other byte, a control character too,
// belongs to a token, so that the check can refuse it instead of a pass stopping silently in the
// middle of a file.
class Tokens {
 public:
  explicit Tokens(std::FILE* file) : file_(file) {}
  explicit Tokens(std::string_view text) : text_(text) {}
  bool next(std::string& token, int& line);
  // The last token's first byte and the byte behind it, counted from where the reading began.
  std::size_t begin() const { return begin_; }
  std::size_t end() const { return end_; }
  // The file could not be read (a directory opens for reading but gives no byte).
  bool failed() const { return file_ && std::ferror(file_); }

 private:
  int get();
  std::FILE* file_ = nullptr;
  std::string_view text_;
  std::size_t offset_ = 0, begin_ = 0, end_ = 0;
  int line_ = 1;
};

// A control character other than tab, CR and LF (which separate tokens).
bool has_control_character(const std::string& token);

// One field of a record as read: a whole number or a real, its line, its token and its place.
struct Field {
  long whole = 0;
  long double value = 0;
  int line = 0;
  std::string token;
  std::size_t begin = 0, end = 0;
};
// Reads one record of the layout ('i' a whole number, 'r' a real, one letter a field) into
// fields; false at a clean end of the file. A malformed or incomplete record is refused with the
// file, the line and the field.
bool read_record(Tokens& tokens, const std::string& file, const char* layout, Field* fields, int& record_line);

// One record of NAME.cor: station code, X, Y, Z in m. begin/end locate the X, Y, Z tokens in the
// file's text, so that a copy can replace them and keep the file's layout.
struct CoordinateRecord {
  int code = 0;
  long double xyz[3] = {0, 0, 0};
  int line = 0;
  std::size_t begin[3] = {0, 0, 0}, end[3] = {0, 0, 0};
};

// The observation codes of NAME.obn (the legend of the report).
enum ObservationCode : int {
  horizontal_direction = 1,
  horizontal_angle = 2,
  horizontal_distance = 3,
  spatial_distance = 4,
  zenith_angle = 5,
  height_difference = 6,
};
// An angle (grad, its error in cc), observed at an instrument station: directions, angles and
// zenith angles; a length (m, its error in cm): distances and height differences.
inline bool is_angle(int code) { return code == horizontal_direction || code == horizontal_angle || code == zenith_angle; }
inline bool is_length(int code) {
  return code == horizontal_distance || code == spatial_distance || code == height_difference;
}

// The types of the added geometric constraints, as the type menu and the report number them.
enum ConstraintType : int {
  plane_constraint = 1,                // four points on one plane
  horizontal_distance_constraint = 2,  // a fixed horizontal distance
  spatial_distance_constraint = 3,     // a fixed spatial distance
  horizontal_plane_constraint = 4,     // two points on one horizontal plane
};

// One record of NAME.obn: from, to, third integer, observed value (grad or m), m.s.e. (cc or
// cm), observation code, instrument and target height (m); its line and the span of its text
// (from its first token to the end of its last).
struct ObservationRecord {
  int from = 0, to = 0, third = 0;
  long double value = 0, mse = 0;
  int code = 0;
  long double hinstr = 0, htarget = 0;
  int line = 0;
  std::size_t begin = 0, end = 0;
};

// Reads the next observation record of a checked file; false at the end of the file or at a
// record that does not read as one (the file changed after it was checked).
bool read_obs_record(std::FILE* file, ObservationRecord& o);
// Reads the next station record (code, X, Y, Z in m); false as read_obs_record.
bool read_station_record(std::FILE* file, int& code, long double& xx, long double& yy, long double& zz);

// Both files of a project, checked completely: their records in the order of the files.
struct ProjectRecords {
  std::vector<CoordinateRecord> coordinates;
  std::vector<ObservationRecord> observations;
};
// The check of a project: both files read completely and a project that breaks a rule of the file
// formats refused (Refused) with the file, the line and the fault; the files are named
// cor_name and obn_name in the messages. From open files (read to their end) or from their texts.
ProjectRecords check_project_files(std::FILE* cor, const std::string& cor_name, std::FILE* obn,
                                   const std::string& obn_name);
// The rules a planned project is spared: its observed values are placeholders (any number), and a
// list of candidate observations need not reach every station.
struct CheckRules {
  bool values = true;                  // the observed values within their ranges
  bool every_station_observed = true;  // no station without an observation
};
ProjectRecords check_project_files(std::string_view cor, const std::string& cor_name, std::string_view obn,
                                   const std::string& obn_name, const CheckRules& rules = {});

// Which coordinates of station `station` are held fixed, as bits x 1, y 2, z 4: those whose
// unknowns 3 station - 2, 3 station - 1, 3 station are among the `count` fixed unknowns from
// `fixed` on. It decides which lines and columns of the report a station has. The program numbers
// a station by its index, the reader of the report by its code.
template <typename Unknown>
int fixed_mask(const Unknown* fixed, long count, long station) {
  int mask = 0;
  for (long t = 0; t < count; ++t)
    for (int c = 0; c < 3; ++c)
      if (fixed[t] == 3 * station - 2 + c) mask |= 1 << c;
  return mask;
}

// Writes one line of the report (formats/report_texts.h): a text, or a layout with its figures,
// and the line end.
template <typename... Figures>
void print_line(std::FILE* file, const char* layout, Figures... figures) {
  if constexpr (sizeof...(Figures) == 0)
    std::fputs(layout, file);
  else
    std::fprintf(file, layout, figures...);
  std::fputc('\n', file);
}
// Writes one line of a layout whose conversions are all %W.PLf, with up to three figures, and
// the line end. A figure that does not exist (not finite) is written as a dash right-aligned in
// the width of its conversion.
void print_figures(std::FILE* file, const char* layout, long double v0 = 0, long double v1 = 0, long double v2 = 0);

}  // namespace geofit
