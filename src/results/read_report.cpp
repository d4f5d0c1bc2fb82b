// read_report: the report NAME.sl1 of a finished run, read line by line against the layout its
// writers give it: the header with the reference frame, then for the first solution and for every
// constraint cycle the coordinate table, the adjusted data, the a-posteriori errors and the
// accuracy section. Anything that is not where it must be is refused with its line.
#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "results/results.h"

namespace geofit::results {
namespace {

const std::string rule85(85, '_'), rule78(78, '_'), rule69(69, '_');

// The report as a sequence of lines, consumed in order.
class Lines {
 public:
  Lines(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  bool at_end() const { return pos_ >= text_.size(); }
  int line() const { return consumed_ + 1; }  // number of the next line
  std::string_view peek() const {
    if (at_end()) return {};
    const size_t e = text_.find('\n', pos_);
    return text_.substr(pos_, (e == std::string_view::npos ? text_.size() : e) - pos_);
  }
  std::string_view take(const std::string& what) {
    // A text without a final line end ends on its last line, not on the one after it.
    if (at_end())
      refuse("the report ends where " + what + " must follow",
             text_.empty() || text_.back() == '\n' ? consumed_ + 1 : consumed_);
    const std::string_view l = peek();
    pos_ += l.size() + 1;
    ++consumed_;
    return l;
  }
  [[noreturn]] void refuse(const std::string& why, int line = 0) const {
    throw Refused(file_ + " line " + std::to_string(line ? line : consumed_ + 1) + ": " + why);
  }
  void literal(std::string_view expected) {
    const std::string what = quoted(expected);
    if (take(what) != expected) refuse(what + " expected", consumed_);
  }
  void blanks(int count) {
    for (int t = 0; t < count; ++t) {
      if (!take("an empty line").empty()) refuse("an empty line expected", consumed_);
    }
  }
  // The numbers of the next line, which must be in the form of `format`.
  std::vector<double> fields(std::string_view format, const std::string& what, std::string* word = nullptr) {
    std::vector<double> values;
    if (!match_line(take(what), format, values, word)) refuse(what + " expected", consumed_);
    return values;
  }
  // The numbers of the next line when it is in the form of `format`; it is consumed then.
  bool try_fields(std::string_view format, std::vector<double>& values) {
    if (at_end() || !match_line(peek(), format, values)) return false;
    take("");
    return true;
  }

 private:
  // A fixed text as a message shows it: without its trailing blanks, cut at 60 characters.
  static std::string quoted(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return "an empty line";
    std::string text(1, '"');
    if (s.size() > 60) return text.append(s.substr(0, 57)).append("...\"");
    return text.append(s).append(1, '"');
  }
  std::string_view text_;
  const std::string& file_;
  size_t pos_ = 0;
  int consumed_ = 0;
};

// A whole number of a %d field within lo .. hi.
int whole(const Lines& in, double v, int lo, int hi, const std::string& what, int line) {
  if (!(v >= lo && v <= hi)) in.refuse(what + " is outside " + std::to_string(lo) + " ... " + std::to_string(hi), line);
  return static_cast<int>(v);
}

// Fix-type letters of the header, three characters each, by the bits x 1, y 2, z 4.
const char* const fix_letters[8] = {"", "x  ", "y  ", "xy ", "z  ", "xz ", "yz ", "xyz"};

constexpr int fixed_line_head = 47, fixed_line_width = 104, max_fixed_points = 9;

void read_fixed_points(Lines& in, Report& r) {
  const int at = in.line();
  r.fixed_points_line = at;
  const std::string head = "                                 Fixed points: ";
  std::string_view l = in.take("the fixed points");
  if (l.substr(0, head.size()) != head) in.refuse("\"Fixed points:\" expected", at);
  l.remove_prefix(head.size());
  while (!l.empty() && l.find_first_not_of(' ') != std::string_view::npos &&
         static_cast<int>(r.fixed_points.size()) < max_fixed_points) {
    // "%3d" and three letters.
    size_t i = 0;
    while (i < l.size() && l[i] == ' ') ++i;
    const size_t digits = i;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i])) && i - digits < 6) ++i;
    const size_t length = i - digits;
    if (length == 0 || (length < 3 ? i != 3 : digits != 0)) in.refuse("a fixed point code expected", at);
    FixedPoint p;
    p.code = std::stoi(std::string(l.substr(digits, i - digits)));
    if (p.code < 1 || p.code > 32767) in.refuse("a fixed point code is outside 1 ... 32767", at);
    l.remove_prefix(i);
    for (int mask = 1; mask < 8; ++mask) {
      if (l.substr(0, 3) == fix_letters[mask]) p.fixed = mask;
    }
    if (p.fixed == 0) in.refuse("the fix type of point " + std::to_string(p.code) + " expected", at);
    p.letters = std::string(fix_letters[p.fixed]);
    while (p.letters.back() == ' ') p.letters.pop_back();
    l.remove_prefix(3);
    r.fixed_points.push_back(p);
  }
  const int count = static_cast<int>(r.fixed_points.size());
  if (count == 0) in.refuse("no fixed point is listed", at);
  // Two to nine points fill the line with blanks and end it; one point is ended by the line
  // feed that opens the rank-deficiency line.
  const size_t fill = count >= 2 ? fixed_line_width - fixed_line_head - 6 * count : 0;
  if (l != std::string(fill, ' ')) in.refuse("the fixed points line does not end as it must", at);
  if (count >= 2) in.blanks(1);
}

void read_header(Lines& in, Report& r) {
  in.literal(rule85);
  in.blanks(1);
  in.literal(" ADJUSTMENT OF 3D SURVEYING NETWORK IN A LOCAL CARTESIAN (Oxyz) COORDINATE SYSTEM  ");
  in.blanks(1);
  in.literal("  - the z vertical axis concides with the direction of the local gravity vector             ");
  in.literal("  - the xy plane        concides with the local horizontal plane in the network area       ");
  in.literal("  - the instrument's levelling errors are not estimated through the math model       ");
  in.literal(rule85);
  in.blanks(1);
  r.project_line = in.line();
  in.fields(" (*) PROJECT NAME: %8s                                                     ", "the project name",
            &r.project);
  const int at = in.line();
  const std::string_view frame = in.take("the reference frame definition");
  if (frame == " (*) REFERENCE FRAME DEFINITION: Inner Constraints (FREE NETWORK)       ") {
    r.free_network = true;
    in.blanks(1);
  } else if (frame == " (*) REFERENCE FRAME DEFINITION: Fixed Coordinates                       ") {
    read_fixed_points(in, r);
  } else {
    in.refuse("the reference frame definition expected", at);
  }
  const int rank_line = in.line();
  const auto rank = in.fields("     The rank deficiency in this network is: %d", "the rank deficiency");
  r.rank_deficiency = whole(in, rank[0], 4, 7, "the rank deficiency", rank_line);
  in.literal(rule78);
  in.blanks(1);
  in.literal("  Internal code numbers for the identification of the observation type:");
  in.blanks(1);
  for (int t = 1; t <= observation_types; ++t)
    in.literal("   " + std::to_string(t) + ":  " + (t == 4 ? std::string("spatial (3d) distance")
                                                     : t == 6 ? std::string("height differences")
                                                              : std::string(type_name(t))));
  in.blanks(1);
  in.literal(rule78);
  in.blanks(1);
  in.literal(" 1. FIRST SOLUTION (No Geometrical constraint has been tested)");
  in.blanks(2);
  in.literal(" 1.1 SOLUTION OF THE NORMAL EQUATIONS:");
  in.blanks(1);
  in.literal("  Station          Approximate  Coordinates               Corrections");
  in.literal("                     Adjusted Coordinates");
  in.literal("                 X            Y            Z         dX      dY       dZ");
  in.literal("                (m)          (m)          (m)       (cm)    (cm)     (cm)");
  in.blanks(1);
}

// Second line of a station in the coordinate table by its fixed coordinates (bits x 1, y 2,
// z 4): the adjusted coordinates and the corrections of the free coordinates.
const char* const adjusted_line[7] = {
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf %8.2Lf %8.2Lf",  // none
    "       %13.3Lf%13.3Lf%13.3Lf           %8.2Lf %8.2Lf",  // x
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf          %8.2Lf",  // y
    "       %13.3Lf%13.3Lf%13.3Lf                    %8.2Lf",  // x and y
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf %8.2Lf",  // z
    "       %13.3Lf%13.3Lf%13.3Lf           %8.2Lf",  // x and z
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf",  // y and z
};

int fixed_mask(const Report& r, int code) {
  int mask = 0;
  if (r.free_network) return 0;
  for (const FixedPoint& p : r.fixed_points)
    if (p.code == code) mask |= p.fixed;
  return mask;
}

void read_table(Lines& in, const Report& r, Solution& s, const Solution* first) {
  for (;;) {
    in.blanks(1);
    if (in.peek().empty()) break;
    StationResult st;
    st.table_line = in.line();
    const auto a = in.fields(" %4d   %12.3Lf %12.3Lf %12.3Lf", "the approximate coordinates of a station");
    st.code = whole(in, a[0], 1, 32767, "the station code", st.table_line);
    st.fixed = fixed_mask(r, st.code);
    for (int c = 0; c < 3; ++c) st.approximate[c] = a[c + 1];
    const std::size_t index = s.stations.size();
    if (first) {
      if (index >= first->stations.size() || first->stations[index].code != st.code)
        in.refuse("station " + std::to_string(st.code) + " is not the next station of the first solution",
                  st.table_line);
      for (int c = 0; c < 3; ++c)
        if (first->stations[index].approximate[c] != st.approximate[c])
          in.refuse("the approximate coordinates differ from those of the first solution", st.table_line);
    } else {
      for (const StationResult& other : s.stations)
        if (other.code == st.code) in.refuse("station " + std::to_string(st.code) + " is listed twice", st.table_line);
    }
    if (st.fixed == 7) {
      for (int c = 0; c < 3; ++c) st.adjusted[c] = st.approximate[c];
    } else {
      const auto b = in.fields(adjusted_line[st.fixed], "the adjusted coordinates of station " + std::to_string(st.code));
      size_t next = 3;
      for (int c = 0; c < 3; ++c) {
        st.adjusted[c] = b[c];
        if ((st.fixed & (1 << c)) == 0) st.correction[c] = b[next++];
      }
    }
    s.stations.push_back(st);
  }
  if (s.stations.empty()) in.refuse("the coordinate table lists no station");
  if (first && s.stations.size() != first->stations.size())
    in.refuse("the coordinate table lists fewer stations than that of the first solution");
  for (const FixedPoint& p : r.fixed_points) {
    bool found = false;
    for (const StationResult& st : s.stations) found = found || st.code == p.code;
    if (!found) in.refuse("the fixed point " + std::to_string(p.code) + " is not in the coordinate table",
                          r.fixed_points_line);
  }
}

bool is_station(const Solution& s, int code) {
  for (const StationResult& st : s.stations)
    if (st.code == code) return true;
  return false;
}

void read_data(Lines& in, Solution& s, const Solution* first) {
  std::unordered_set<int> codes;
  for (const StationResult& st : s.stations) codes.insert(st.code);
  auto is_code = [&](int code) { return codes.count(code) > 0; };
  in.blanks(1);
  const int at = in.line();
  const auto k = in.fields(" %d.2 ADJUSTED DATA:", "\" " + std::to_string(s.number) + ".2 ADJUSTED DATA:\"");
  if (k[0] != s.number) in.refuse("\" " + std::to_string(s.number) + ".2 ADJUSTED DATA:\" expected", at);
  in.blanks(1);
  const int head = in.line();
  const std::string_view header = in.take("the header of the adjusted data");
  if (header == "  a/a   from  to   (to)    observed     m.s.e    error    adjusted   code   ti" && s.number == 1)
    s.snooping = true;
  else if (header != "  a/a   from  to   (to)    observed     m.s.e    error    adjusted     code")
    in.refuse("the header of the adjusted data expected", head);
  in.literal("                            value                          value");
  in.literal("                           (grad/m)    (cc/cm)  (cc/cm)   (grad/m)");
  in.blanks(1);
  const char* row = s.snooping ? "%3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%5d %6.2LD"
                               : " %3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%7d";
  while (!in.at_end() && !in.peek().empty()) {
    ObservationResult o;
    o.line = in.line();
    const std::string what = "the adjusted observation " + std::to_string(s.observations.size() + 1);
    const auto v = in.fields(row, what);
    o.number = whole(in, v[0], 1, 32767, "the observation number", o.line);
    if (o.number != static_cast<int>(s.observations.size()) + 1) in.refuse(what + " expected", o.line);
    o.from = whole(in, v[1], 1, 32767, "the from station", o.line);
    o.to = whole(in, v[2], 1, 32767, "the to station", o.line);
    o.third = whole(in, v[3], -32768, 32767, "the third field", o.line);
    o.observed = v[4];
    o.mse = v[5];
    o.error = v[6];
    o.adjusted = v[7];
    o.type = whole(in, v[8], 1, observation_types, "the observation type", o.line);
    if (s.snooping) o.ti = v[9];
    if (!is_code(o.from) || !is_code(o.to) || (o.type == 2 && !is_code(o.third)))
      in.refuse("the observation names a station that is not in the coordinate table", o.line);
    if (first) {
      const size_t t = s.observations.size();
      if (t >= first->observations.size()) in.refuse("more observations than in the first solution", o.line);
      const ObservationResult& f = first->observations[t];
      if (f.from != o.from || f.to != o.to || f.third != o.third || f.type != o.type || f.observed != o.observed ||
          f.mse != o.mse)
        in.refuse("the observation differs from observation " + std::to_string(o.number) + " of the first solution",
                  o.line);
    }
    s.observations.push_back(o);
  }
  if (s.observations.empty()) in.refuse("the adjusted data list no observation");
  if (first && s.observations.size() != first->observations.size())
    in.refuse("fewer observations than in the first solution");
}

void read_statistics(Lines& in, Solution& s) {
  in.blanks(2);
  const int at = in.line();
  const auto k = in.fields(" %d.3 A-POSTERIORI ERRORS:", "\" " + std::to_string(s.number) + ".3 A-POSTERIORI ERRORS:\"");
  if (k[0] != s.number) in.refuse("\" " + std::to_string(s.number) + ".3 A-POSTERIORI ERRORS:\" expected", at);
  Statistics& st = s.statistics;
  const int variance_line = in.line();
  st.variance = in.fields("     - a-posteriori variance           =%9.4LD", "the a-posteriori variance")[0];
  st.sigma0 = in.fields("     - a-posteriori st.deviation       =%9.4LD", "the a-posteriori st.deviation")[0];
  st.omega = in.fields("     - sum of weighted error squares   =%10.4Lf", "the sum of weighted error squares")[0];
  const int dof_line = in.line();
  st.dof = whole(in, in.fields("     - degrees of freedom              =%7d", "the degrees of freedom")[0], -32768,
                 32767, "the degrees of freedom", dof_line);
  if (st.dof <= 0) {
    in.literal("       (no redundancy: the a-posteriori variance is not defined)");
    if (given(st.variance) || given(st.sigma0)) in.refuse("a variance without redundancy", variance_line);
  } else if (!given(st.variance) || !given(st.sigma0)) {
    in.refuse("the a-posteriori variance expected", variance_line);
  }
  if (s.number == 1) {
    in.blanks(6);
    return;
  }
  std::vector<double> f;
  if (in.try_fields("     - statistic for F-test            =%.2Lf  (used for statistical testing of the "
                    "additional geometrical constraints)",
                    f))
    st.f_statistic = f[0];
  else
    in.literal("     - statistic for F-test            =-  (not defined: the first solution has no errors)");
  in.blanks(4);
}

// Matrix lines by the fixed coordinates (bits x 1, y 2, z 4); "-" for a covariance of a fixed
// coordinate, %D where the writer may put a dash for a figure that does not exist.
const char* const matrix_line[7][3] = {
    {"              C(x,x)= %9.3LD", "              C(x,y)= %9.3LD    C(y,y)= %9.3LD",
     "              C(x,z)= %9.3LD    C(y,z)= %9.3LD    C(z,z)= %9.3LD"},
    {"              C(x,x)=   -   ", "              C(x,y)=   -       C(y,y)= %9.3LD",
     "              C(x,z)=   -       C(y,z)= %9.3LD     C(z,z)= %9.3LD"},
    {"              C(x,x)= %9.3LD", "              C(x,y)=      -       C(y,y)=    -   ",
     "              C(x,z)= %9.3LD    C(y,z)=    -        C(z,z)= %9.3LD"},
    {"              C(x,x)=   -   ", "              C(x,y)=   -       C(y,y)=   -   ",
     "              C(x,z)=   -       C(y,z)=   -       C(z,z)= %9.3LD"},
    {"              C(x,x)= %9.3LD", "              C(x,y)= %9.3LD    C(y,y)= %9.3LD",
     "              C(x,z)=      -       C(y,z)=      -        C(z,z)=   -   "},
    {"              C(x,x)=   -   ", "              C(x,y)=   -       C(y,y)= %9.3LD",
     "              C(x,z)=   -       C(y,z)=      -       C(z,z)=   -   "},
    {"              C(x,x)= %9.3LD", "              C(x,y)=      -       C(y,y)=   -   ",
     "              C(x,z)=      -       C(y,z)=   -       C(z,z)=   -   "},
};
// Ellipse lines (major, minor, orientation) for no fixed coordinate and a fixed x, y or z.
const char* const ellipse_line[4][3] = {
    {"                     a              %5.2LD         %5.2LD         %5.2LD",
     "                     b              %5.2LD         %5.2LD         %5.2LD",
     "                     G             %8.4LD      %8.4LD      %8.4LD"},
    {"                     a                                            %5.2LD",
     "                     b                                            %5.2LD",
     "                     G                                           %8.4LD"},
    {"                     a                             %5.2LD               ",
     "                     b                             %5.2LD               ",
     "                     G                            %8.4LD            "},
    {"                     a              %5.2LD                              ",
     "                     b              %5.2LD                              ",
     "                     G             %8.4LD                        "},
};

void read_station_accuracy(Lines& in, StationResult& st) {
  static const char* const constant[3] = {"(the coordinate x remains constant)", "(the coordinate y remains constant)",
                                          "(the coordinate z remains constant)"};
  const std::string name = "station " + std::to_string(st.code);
  in.blanks(1);
  st.accuracy_line = in.line();
  const auto p = in.fields(" Point: %2d", "\" Point:\" of " + name);
  if (p[0] != st.code) in.refuse("\" Point:\" of " + name + " expected", st.accuracy_line);
  const int mask = st.fixed;
  for (int c = 0; c < 3; ++c)
    if (mask & (1 << c)) in.literal(constant[c]);
  in.blanks(mask ? 2 : 1);
  in.literal("              COVARIANCE MATRIX (mm**2)");
  for (int r = 0; r < 3; ++r) {
    const auto v = in.fields(matrix_line[mask][r], "the covariance matrix of " + name);
    size_t t = 0;
    for (int q = 0; q <= r; ++q) {
      if ((mask & ((1 << q) | (1 << r))) == 0) st.cov[q][r] = st.cov[r][q] = v[t++];
    }
  }
  if (mask == 0) {
    st.has_ellipsoid = true;
    in.blanks(1);
    in.literal("              ERROR ELLIPSOID");
    in.blanks(1);
    in.literal("                  semiaxes         length             orientation");
    in.literal("                                    (mm)                 (grad)");
    in.literal("                                                azimuth      vertical angle");
    static const char* const axis_line[3] = {"                     a %17.2LD       %8.4LD         %8.4LD",
                                             "                     b %17.2LD       %8.4LD         %8.4LD",
                                             "                     c %17.2LD       %8.4LD         %8.4LD"};
    for (int t = 0; t < 3; ++t) {
      const auto v = in.fields(axis_line[t], "the error ellipsoid of " + name);
      st.ellipsoid[t] = {v[0], v[1], v[2]};
    }
  }
  if (mask == 0 || mask == 1 || mask == 2 || mask == 4) {
    static const int plane[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const int variant = mask == 4 ? 3 : mask;
    in.blanks(2);
    in.literal("              ERROR ELLIPSES");
    in.literal("              (projection of the ellipsoid on the 3 planes - xy,xz,yz)");
    in.blanks(1);
    in.literal("                                      xy            xz            yz");
    in.literal("                semiaxes(mm)");
    const auto a = in.fields(ellipse_line[variant][0], "the error ellipses of " + name);
    const auto b = in.fields(ellipse_line[variant][1], "the error ellipses of " + name);
    in.literal("               azimuth(grad)");
    const auto g = in.fields(ellipse_line[variant][2], "the error ellipses of " + name);
    size_t t = 0;
    for (int e = 0; e < 3; ++e) {
      if ((mask & ((1 << plane[e][0]) | (1 << plane[e][1]))) != 0) continue;
      st.ellipses[e] = {a[t], b[t], g[t]};
      ++t;
    }
  }
}

void read_accuracy(Lines& in, Solution& s) {
  const int at = in.line();
  const auto k = in.fields(" %d.4 ACCURACY ESTIMATION:", "\" " + std::to_string(s.number) + ".4 ACCURACY ESTIMATION:\"");
  if (k[0] != s.number) in.refuse("\" " + std::to_string(s.number) + ".4 ACCURACY ESTIMATION:\" expected", at);
  if (s.statistics.dof <= 0) in.literal("     (no redundancy: the a-priori variance factor 1 is used)");
  for (StationResult& st : s.stations)
    if (st.fixed != 7) read_station_accuracy(in, st);
}

const char* const constraint_line[5] = {
    "", " the points: (%d, %d, %d, %d) on the same planar surface",
    " the HORIZONTAL distance between the points (%d, %d) is fixed to %.3Lf(m)",
    " the SPATIAL distance between the points (%d, %d) is fixed to %.3Lf(m)",
    " the points: (%d, %d) on the same Horizontal plane"};

void read_cycle_heading(Lines& in, Solution& s, const Solution& before) {
  in.blanks(6);
  s.line = in.line();
  in.literal(rule69);
  in.blanks(1);
  const std::string heading = std::string(1, ' ').append(std::to_string(s.number)).append(". THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS");
  const auto k = in.fields(" %d. THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS     ", "\"" + heading + "\"");
  if (k[0] != s.number) in.refuse("\"" + heading + "\" expected", s.line + 2);
  in.literal(rule69);
  in.blanks(1);
  for (int t = 0; t < s.number - 1; ++t) {
    const int at = in.line();
    Constraint c;
    std::vector<double> v;
    for (int type = 1; type <= 4 && c.type == 0; ++type) {
      if (in.try_fields(constraint_line[type], v)) c.type = type;
    }
    if (c.type == 0) in.refuse("constraint " + std::to_string(t + 1) + " of solution " + std::to_string(s.number) +
                                   " expected", at);
    const size_t points = c.type == 1 ? 4 : 2;
    for (size_t p = 0; p < points; ++p) {
      c.points.push_back(whole(in, v[p], 1, 32767, "a point code", at));
      if (!is_station(before, c.points.back())) in.refuse("the constraint names a station that is not in the network", at);
    }
    if (c.type == 2 || c.type == 3) c.distance = v[2];
    if (static_cast<size_t>(t) < before.constraints.size()) {
      const Constraint& old = before.constraints[t];
      if (old.type != c.type || old.points != c.points ||
          (given(old.distance) && old.distance != c.distance))
        in.refuse("the constraint differs from constraint " + std::to_string(t + 1) + " of solution " +
                      std::to_string(before.number), at);
    }
    s.constraints.push_back(c);
  }
  in.blanks(4);
  const int at = in.line();
  const auto h = in.fields(" %d.1 SOLUTION OF THE NORMAL EQUATIONS:", "\" " + std::to_string(s.number) + ".1 SOLUTION OF THE NORMAL EQUATIONS:\"");
  if (h[0] != s.number) in.refuse("\" " + std::to_string(s.number) + ".1 SOLUTION OF THE NORMAL EQUATIONS:\" expected", at);
  in.blanks(1);
  in.literal("  Station          Approximate  Coordinates               Corrections");
  in.literal("                     Adjusted Coordinates");
  in.literal("                  X           Y            Z          dX      dY      dZ");
  in.literal("                 (m)         (m)          (m)        (cm)    (cm)    (cm)");
  in.blanks(1);
}

std::string constraint_text(const Constraint& c) {
  std::string text = constraint_line[c.type] + 1;
  char buffer[200];
  if (c.type == 1)
    std::snprintf(buffer, sizeof buffer, text.c_str(), c.points[0], c.points[1], c.points[2], c.points[3]);
  else if (c.type == 4)
    std::snprintf(buffer, sizeof buffer, text.c_str(), c.points[0], c.points[1]);
  else
    std::snprintf(buffer, sizeof buffer, std::string(text).replace(text.find("%.3Lf"), 5, "%.3f").c_str(), c.points[0],
                  c.points[1], c.distance);
  return buffer;
}

}  // namespace

Report read_report(std::string_view text, const std::string& file) {
  Lines in(text, file);
  Report r;
  read_header(in, r);
  for (int k = 1;; ++k) {
    Solution s;
    s.number = k;
    const Solution* first = k == 1 ? nullptr : &r.solutions.front();
    if (k == 1) {
      s.line = 1;
    } else {
      read_cycle_heading(in, s, r.solutions.back());
    }
    read_table(in, r, s, first);
    read_data(in, s, first);
    read_statistics(in, s);
    read_accuracy(in, s);
    for (Constraint& c : s.constraints) c.text = constraint_text(c);
    r.solutions.push_back(std::move(s));
    if (in.at_end()) break;
  }
  return r;
}

}  // namespace geofit::results
