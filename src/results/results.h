// The results of a finished run, read back from its files: the project NAME.cor / NAME.obn and
// the report NAME.sl1. The companion programs build on these readers only. Every reader is
// strict: what is not where the writer puts it is refused with the file, the line and the fault.
#pragma once
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"

namespace geofit::results {

// The project files' records, their check and the refusal of an input: the program's own
// (formats/formats.h), so that the companions refuse exactly what the program refuses.
using geofit::CoordinateRecord;
using geofit::ObservationRecord;
using geofit::ProjectRecords;
using geofit::Refused;
using geofit::check_project_files;

// A figure the report leaves out (a fixed coordinate, a "-"): NaN, tested with `given`.
inline constexpr double none = std::numeric_limits<double>::quiet_NaN();
inline bool given(double v) { return !std::isnan(v); }

// Observation types by their code 1 .. 6.
inline constexpr int observation_types = 6;
const char* type_name(int type);  // "horizontal direction", ...; "" outside 1 .. 6
const char* value_unit(int type);  // "grad" or "m"
const char* error_unit(int type);  // "cc" or "cm"

struct Axis {  // one semi-axis of the error ellipsoid
  double length = none;    // mm
  double azimuth = none;   // grad
  double vertical = none;  // grad
};

struct Ellipse {  // an error ellipse as the report prints it
  double a = none, b = none;  // major and minor semi-axis, mm
  double azimuth = none;      // orientation of the major axis, grad
};

struct StationResult {
  int code = 0;
  int fixed = 0;  // fixed coordinates: bit 0 x, bit 1 y, bit 2 z
  double approximate[3] = {none, none, none};  // m, as printed
  double adjusted[3] = {none, none, none};     // m, as printed
  double correction[3] = {none, none, none};   // cm; none for a fixed coordinate
  // Covariances in mm^2, cov[p][q] for p, q in x, y, z (symmetric); none where fixed.
  double cov[3][3] = {{none, none, none}, {none, none, none}, {none, none, none}};
  bool has_ellipsoid = false;
  Axis ellipsoid[3];
  Ellipse ellipses[3];  // planes xy, xz, yz; none where the report has none
  int table_line = 0;     // report line of the station's first table line
  int accuracy_line = 0;  // report line of its "Point:" line; 0 without accuracy block
  int matrix_line = 0;    // report line of C(x,x); 0 without accuracy block
};

struct ObservationResult {
  int number = 0, from = 0, to = 0, third = 0, type = 0;
  double observed = 0, mse = 0, error = 0, adjusted = 0;  // grad/m, cc/cm, cc/cm, grad/m
  double ti = none;  // test value of data snooping; none without snooping or where "-"
  int line = 0;
};

struct Constraint {
  int type = 0;             // 1 plane, 2 horizontal distance, 3 spatial distance, 4 horizontal plane
  std::vector<int> points;  // station codes
  double distance = none;   // m, types 2 and 3
  std::string text;         // the report's line, without its leading blank
};

struct Statistics {
  double variance = none;  // a-posteriori variance factor; none without redundancy
  double sigma0 = none;    // its square root
  double omega = 0;        // sum of weighted error squares
  int dof = 0;             // degrees of freedom
  double f_statistic = none;  // F of the constraints in force; none in the first solution or "-"
  int line = 0;    // report line of the a-posteriori variance; the root, Omega and f follow it
  int f_line = 0;  // report line of the F statistic; 0 in the first solution
};

struct Solution {
  int number = 0;                        // 1 for the first adjustment
  std::vector<Constraint> constraints;   // in force, oldest first (number - 1 of them)
  bool snooping = false;                 // the adjusted data carry the "ti" column
  std::vector<StationResult> stations;   // in the order of the coordinate file
  std::vector<ObservationResult> observations;
  Statistics statistics;
  int line = 0;  // report line of the solution's heading
};

struct FixedPoint {
  int code = 0;
  int fixed = 0;        // bits as in StationResult
  std::string letters;  // "xyz", "x", ...
};

struct Report {
  std::string project;   // the name in the header, its bytes as printed
  int project_line = 0;  // report line of the project name
  bool free_network = false;  // inner constraints; else fixed coordinates
  std::vector<FixedPoint> fixed_points;
  int fixed_points_line = 0;  // report line of the fixed points
  int rank_deficiency = 0;
  std::vector<Solution> solutions;  // at least the first
};

// The files of a finished run, read and checked against one another.
struct Run {
  std::string name;
  std::vector<CoordinateRecord> coordinates;
  std::vector<ObservationRecord> observations;
  std::string coordinate_text;   // NAME.cor as read
  std::string observation_text;  // NAME.obn as read
  std::string report_text;       // NAME.sl1 as read
  Report report;
};

// ---------------------------------------------------------------------------------------------
// Operations

// Matches one line against a format of the report writer: literal characters are equal; %Wd,
// %W.PLf and %Ws are right-aligned fields of at least W characters (a fixed-point field has
// exactly P decimals): a field with blanks before it ends at its column, one without them fills
// its column or is wider, and the next field may follow it without a blank; %W.PLD is %W.PLf
// that may also be a "-", read as `none`. The numbers go to `values`, a word to `word`. False
// when the line is not in that form.
bool match_line(std::string_view line, std::string_view format, std::vector<double>& values,
                std::string* word = nullptr);

Report read_report(std::string_view text, const std::string& file);
// Refuses a report that is not of this project: another project's name in its header (the bytes
// of `name`, as the adjustment prints them), other stations or observations, or other approximate
// coordinates or observed values than the files have now.
void check_report(const Report& report, const std::vector<CoordinateRecord>& coordinates,
                  const std::vector<ObservationRecord>& observations, const std::string& name);
// A project as named on a command line: NAME and the directory it carries ("" for the current
// one); in_dir is the path of a file of that directory.
struct ProjectPath {
  std::string dir, name;
};
ProjectPath project_path(const std::string& given);
std::string in_dir(const std::string& dir, const std::string& name);
// The bytes of the file `path`, read whole; refused as `shown` (a name as the user knows it)
// when it is a directory or cannot be read.
std::string file_text(const std::string& path, const std::string& shown);
// Reads and checks NAME.cor, NAME.obn and NAME.sl1 in the directory `dir`.
Run read_run(const std::string& dir, const std::string& name);
// The file that a write to `path` would write: the end of its chain of symbolic links (a relative
// link taken from the link's own directory), existing or to be made. False, with errno, when the
// chain is a loop or longer than the kernel follows in one path, or a link cannot be read.
bool final_file(const std::string& path, std::string& file);
// The observation file `text` (its records as its check read them) without the records numbered
// in `dropped` (1-based, in file order): a record alone on its lines goes with its lines, one that
// shares a line with another goes alone; every other byte is kept.
std::string without_records(const std::string& text, const std::vector<ObservationRecord>& records,
                            const std::set<int>& dropped);

// One file of a companion's output: where it goes and its text.
struct Output {
  std::string path, text;
};
// Writes a companion's outputs, all or none: each text goes to a draft beside its file (beside
// the file a symlink leads to), and only when every draft is complete do the drafts take the
// places of the files. A file that is not a regular file (a device, a FIFO) is written in place
// once the drafts are complete. False, with "PROGRAM: PATH cannot be written (reason)" on
// standard error, no file changed and no draft left, when one cannot be written.
bool write_output(const std::vector<Output>& outputs, const char* program);
// write_output, then one line on standard output that names the files: "PROGRAM: wrote A, B".
bool write_and_name(const std::vector<Output>& outputs, const char* program);
// A companion's usage error: "PROGRAM: why" (where there is one) and the usage on standard
// error; returns the exit status 2.
int usage_error(const char* program, const char* usage, const std::string& why);
// Fixed-point text of v with `decimals` decimals, without a minus sign where it rounds to zero
// ("0.00", never "-0.00"); "" for a figure that is not given (NaN).
std::string fixed(long double v, int decimals);
// Checks a companion's outputs before anything is written: "" when each is a file of its own,
// else "the output P is the input Q" (Q one of NAME.cor, NAME.obn, NAME.sl1 in `dir`), "the
// output P is the run's final coordinate file Q" (NAME.st1) or "the outputs P and Q are one
// file". Files are compared, not names: through symlinks, hard links and
// every spelling of a path.
std::string output_clash(const std::string& dir, const std::string& name, const std::vector<std::string>& outputs);
// The bytes of a name as valid UTF-8 text: each byte outside well-formed UTF-8, each control
// character and the backslash written as \xHH (hex, upper case); the rest as it is.
std::string readable_name(std::string_view bytes);

}  // namespace geofit::results
