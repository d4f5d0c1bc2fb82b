// read_report: the report NAME.sl1 of a finished run, read line by line against the layout its
// writers give it: the header with the reference frame, then for the first solution and for every
// constraint cycle the coordinate table, the adjusted data, the a-posteriori errors and the
// accuracy section. Anything that is not where it must be is refused with its line.
#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "formats/report_texts.h"
#include "results/results.h"

namespace geofit::results {
namespace {

namespace text = report_text;

// Built once from the widths in report_text, so that literal() can compare a whole line of
// underscores with each of them.
const std::string rule85(text::banner_rule, '_'), rule78(text::legend_rule, '_'), rule69(text::constraints_rule, '_');

// A numbered heading of solution k, as the writers print it.
std::string heading(const char* layout, int k) {
  // A heading must fit in 159 characters; snprintf would cut a longer one, and the comparison with
  // the report's line would then fail.
  char line[160];
  std::snprintf(line, sizeof line, layout, k);
  return line;
}

// The same in quotes, as a message names it.
std::string quoted_heading(const char* layout, int k) {
  std::string quoted(1, '"');
  quoted += heading(layout, k);
  quoted += '"';
  return quoted;
}

// A layout of the writers in which a dash may stand for any figure (%W.PLf read as %W.PLD).
std::string dashes_allowed(std::string_view layout) {
  std::string out(layout);
  // The ++at steps from the L to the f, which becomes D: "%8.2Lf" turns into "%8.2LD". The length
  // stays the same, so the search can go on from that place.
  for (size_t at = out.find("Lf"); at != std::string::npos; at = out.find("Lf", at)) out[++at] = 'D';
  return out;
}

// The report as a sequence of lines, consumed in order.
class Lines {
 public:
  // Neither the text nor the file name is copied: both must outlive this object, so a temporary
  // must not be passed for either.
  Lines(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // Callers store this before they take a line, so that a later refusal can still name that line.
  int line() const { return consumed_ + 1; }  // number of the next line
  std::string_view peek() const {
    // The end of the text and an empty line look the same to the caller; where the difference
    // matters, at_end() must be asked first.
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
    // Steps over the line feed as well. After a last line without one, pos_ is one past the size,
    // which is why at_end() compares with >= and not ==.
    pos_ += l.size() + 1;
    ++consumed_;
    return l;
  }
  [[noreturn]] void refuse(const std::string& why, int line = 0) const {
    throw Refused(file_ + " line " + std::to_string(line ? line : consumed_ + 1) + ": " + why);
  }
  // The comparison covers trailing blanks too, although the message shows the expected text
  // without them.
  void literal(std::string_view expected) {
    const std::string what = quoted(expected);
    if (take(what) != expected) refuse(what + " expected", consumed_);
  }
  // Takes exactly `count` lines of length zero; a line that holds only blanks is refused.
  void blanks(int count) {
    for (int t = 0; t < count; ++t) {
      if (!take("an empty line").empty()) refuse("an empty line expected", consumed_);
    }
  }
  // The numbers of the next line, which must be in the form of `format`.
  std::vector<double> fields(std::string_view format, const std::string& what, std::string* word = nullptr) {
    // The line is consumed before it is matched, so the refusal names consumed_ and not the next
    // line.
    std::vector<double> values;
    if (!match_line(take(what), format, values, word)) refuse(what + " expected", consumed_);
    return values;
  }
  // The numbers of the next line when it is in the form of `format`; it is consumed then.
  bool try_fields(std::string_view format, std::vector<double>& values) {
    // On a mismatch the position does not move, so the caller can try another format on the same
    // line. The test for the end comes first because peek() would otherwise offer an empty line
    // there.
    if (at_end() || !match_line(peek(), format, values)) return false;
    // The label can stay empty: the end of the text is ruled out above, so take() has nothing to
    // report.
    take("");
    return true;
  }

 private:
  // A fixed text as a message shows it: without its trailing blanks, cut at 60 characters.
  static std::string quoted(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return "an empty line";
    std::string text(1, '"');
    // A text of exactly 60 characters is shown whole; a longer one keeps 57 and gets three dots,
    // again 60 between the quotes.
    if (s.size() > 60) return text.append(s.substr(0, 57)).append("...\"");
    return text.append(s).append(1, '"');
  }
  // A view of the caller's text; pos_ is the offset of the next line in it and consumed_ the
  // number of lines taken so far. Only take() changes these two, which keeps the line numbers in
  // messages right.
  std::string_view text_;
  const std::string& file_;
  size_t pos_ = 0;
  int consumed_ = 0;
};

// A whole number of a %d field within lo .. hi.
int whole(const Lines& in, double v, int lo, int hi, const std::string& what, int line) {
  // Written as a negated "inside" test so that a NaN is refused as well. A fraction is not looked
  // for: the cast relies on the value having come from a %d field.
  if (!(v >= lo && v <= hi)) in.refuse(what + " is outside " + std::to_string(lo) + " ... " + std::to_string(hi), line);
  return static_cast<int>(v);
}

// The fixed coordinates of a fix type's letters, as bits x 1, y 2, z 4.
int fixed_bits(std::string_view letters) {
  int bits = 0;
  // Only x, y, z and blanks may occur here, since the letter gives the shift: "xz" sets 1 << 0 and
  // 1 << 2, which makes 5.
  for (char c : letters)
    if (c != ' ') bits |= 1 << (c - 'x');
  return bits;
}

// Reads the list on the single line after a fixed frame definition. Later every table takes its
// stations' fixed coordinates from r.fixed_points, so a wrong entry here would change which lines
// are expected there.
void read_fixed_points(Lines& in, Report& r) {
  const int at = in.line();
  r.fixed_points_line = at;
  const std::string head = text::fixed_points;
  std::string_view l = in.take("the fixed points");
  if (l.substr(0, head.size()) != head) in.refuse("\"Fixed points:\" expected", at);
  l.remove_prefix(head.size());
  // Stops when only blanks remain or the list is full. Whatever is left in the line then has to
  // pass the comparison with the fill below, so a surplus point is refused.
  while (!l.empty() && l.find_first_not_of(' ') != std::string_view::npos &&
         static_cast<int>(r.fixed_points.size()) < text::max_fixed_points) {
    // "%3d" and three letters.
    size_t i = 0;
    while (i < l.size() && l[i] == ' ') ++i;
    const size_t digits = i;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i])) && i - digits < 6) ++i;
    const size_t length = i - digits;
    // The rule of a field of width 3: a short code ends at column 3, so "  7" has its digit at
    // index 2 and i is 3, while a code of three or more digits starts at index 0. The limit of six
    // digits above keeps stoi within the range of int.
    if (length == 0 || (length < 3 ? i != 3 : digits != 0)) in.refuse("a fixed point code expected", at);
    FixedPoint p;
    p.code = std::stoi(std::string(l.substr(digits, i - digits)));
    if (p.code < 1 || p.code > 32767) in.refuse("a fixed point code is outside 1 ... 32767", at);
    l.remove_prefix(i);
    for (int type = 1; type <= 7; ++type) {
      // The three characters must equal one of the seven fix types, blanks included; without a
      // match the letters stay empty, and that is what the refusal below tests.
      if (l.substr(0, 3) == text::fix_type_letters[type]) p.letters = text::fix_type_letters[type];
    }
    if (p.letters.empty()) in.refuse("the fix type of point " + std::to_string(p.code) + " expected", at);
    while (p.letters.back() == ' ') p.letters.pop_back();
    p.fixed = fixed_bits(p.letters);
    l.remove_prefix(3);
    r.fixed_points.push_back(p);
  }
  const int count = static_cast<int>(r.fixed_points.size());
  if (count == 0) in.refuse("no fixed point is listed", at);
  // Two to nine points fill the line with blanks and end it; one point is ended by the line
  // feed that opens the rank-deficiency line.
  const size_t fill = count >= 2 ? text::fixed_points_width - head.size() - 6 * count : 0;
  if (l != std::string(fill, ' ')) in.refuse("the fixed points line does not end as it must", at);
  if (count >= 2) in.blanks(1);
}

// Goes from the top of the report to the column heads of the first coordinate table and stops
// where read_table begins, the same place at which read_cycle_heading leaves a later solution.
void read_header(Lines& in, Report& r) {
  in.literal(rule85);
  in.blanks(1);
  in.literal(text::title);
  in.blanks(1);
  for (const char* assumption : text::model) in.literal(assumption);
  in.literal(rule85);
  in.blanks(1);
  r.project_line = in.line();
  in.fields(text::project_name, "the project name", &r.project);
  const int at = in.line();
  const std::string_view frame = in.take("the reference frame definition");
  if (frame == std::string(text::frame_definition) + text::free_frame) {
    r.free_network = true;
    // A free network has a blank line here; with fixed points, read_fixed_points itself decides
    // whether one follows.
    in.blanks(1);
  } else if (frame == std::string(text::frame_definition) + text::fixed_frame) {
    read_fixed_points(in, r);
  } else {
    in.refuse("the reference frame definition expected", at);
  }
  const int rank_line = in.line();
  const auto rank = in.fields(text::rank_deficiency, "the rank deficiency");
  r.rank_deficiency = whole(in, rank[0], 4, 7, "the rank deficiency", rank_line);
  in.literal(rule78);
  in.blanks(1);
  in.literal(text::legend);
  in.blanks(1);
  for (int t = 1; t <= observation_types; ++t) in.literal(text::legend_codes[t]);
  in.blanks(1);
  in.literal(rule78);
  in.blanks(1);
  in.literal(text::first_solution);
  in.blanks(2);
  in.literal(heading(text::normal_equations, 1));
  in.blanks(1);
  in.literal(text::table_station);
  in.literal(text::table_adjusted);
  in.literal(text::first_table_axes);
  in.literal(text::first_table_units);
  in.blanks(1);
}

// `first` is null while the first solution is read. For a later one it is the first solution,
// whose stations must come back in the same order with the same approximate coordinates.
void read_table(Lines& in, const Report& r, Solution& s, const Solution* first) {
  // The unknowns of the header's fixed coordinates, each station numbered by its code, for the
  // writers' own rule of which lines a station has.
  std::vector<long> fixed;
  // Station code n owns the unknowns 3n-2, 3n-1 and 3n: for code 5 with x and z fixed, the list
  // gets 13 and 15.
  for (const FixedPoint& p : r.fixed_points)
    for (int c = 0; c < 3; ++c)
      if (p.fixed & (1 << c)) fixed.push_back(3L * p.code - 2 + c);
  for (;;) {
    // Every station is preceded by one blank line, so a second blank line ends the table. It is
    // only peeked at here; read_data takes it as its own first line.
    in.blanks(1);
    if (in.peek().empty()) break;
    StationResult st;
    st.table_line = in.line();
    const auto a = in.fields(text::approximate_row, "the approximate coordinates of a station");
    st.code = whole(in, a[0], 1, 32767, "the station code", st.table_line);
    st.fixed = fixed_mask(fixed.data(), static_cast<long>(fixed.size()), st.code);
    for (int c = 0; c < 3; ++c) st.approximate[c] = a[c + 1];
    const std::size_t index = s.stations.size();
    if (first) {
      // Comparing position by position also rules out duplicates in later tables, since the first
      // table has been checked for them. A surplus station is caught here, a missing one after the
      // loop.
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
    // A station with all three coordinates fixed has no second line. Its adjusted values are the
    // approximate ones, and its corrections stay `none`.
    if (st.fixed == 7) {
      for (int c = 0; c < 3; ++c) st.adjusted[c] = st.approximate[c];
    } else {
      const auto b = in.fields(text::adjusted_row[st.fixed], "the adjusted coordinates of station " + std::to_string(st.code));
      // The row gives three coordinates and then corrections for the free ones only. With y fixed
      // (mask 2), b holds x, y, z, dx, dz: b[3] goes to correction[0] and b[4] to correction[2].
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
  // Without this check a fixed point that no table line belongs to would go unnoticed, because the
  // masks are looked up by the codes of the table's stations. The fault lies in the header, so its
  // line is named.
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

// Needs s.stations from read_table, because each observation is checked against the codes listed
// there.
void read_data(Lines& in, Solution& s, const Solution* first) {
  std::unordered_set<int> codes;
  for (const StationResult& st : s.stations) codes.insert(st.code);
  auto is_code = [&](int code) { return codes.count(code) > 0; };
  in.blanks(1);
  const int at = in.line();
  const std::string title = quoted_heading(text::adjusted_data, s.number);
  const auto k = in.fields(text::adjusted_data, title);
  if (k[0] != s.number) in.refuse(title + " expected", at);
  in.blanks(1);
  const int head = in.line();
  const std::string_view header = in.take("the header of the adjusted data");
  // The heading with test values is accepted in the first solution only; a later one must carry
  // the plain heading.
  if (header == text::snooping_heading && s.number == 1)
    s.snooping = true;
  else if (header != text::data_heading)
    in.refuse("the header of the adjusted data expected", head);
  in.literal(text::data_values);
  in.literal(text::data_units);
  in.blanks(1);
  // The test value comes last in the row, so v[0] to v[8] mean the same with and without it, and
  // v[9] exists only with snooping.
  const std::string row = s.snooping ? text::snooping_row + dashes_allowed(text::test_value) : text::data_row;
  while (!in.at_end() && !in.peek().empty()) {
    ObservationResult o;
    o.line = in.line();
    const std::string what = "the adjusted observation " + std::to_string(s.observations.size() + 1);
    const auto v = in.fields(row, what);
    o.number = whole(in, v[0], 1, 32767, "the observation number", o.line);
    // Numbers must run 1, 2, 3 without a gap, so observation n is always at index n - 1.
    if (o.number != static_cast<int>(s.observations.size()) + 1) in.refuse(what + " expected", o.line);
    o.from = whole(in, v[1], 1, 32767, "the from station", o.line);
    o.to = whole(in, v[2], 1, 32767, "the to station", o.line);
    // The third field has to be a station only for a horizontal angle, as checked below; for other
    // types any 16-bit value passes, negative ones included.
    o.third = whole(in, v[3], -32768, 32767, "the third field", o.line);
    o.observed = v[4];
    o.mse = v[5];
    o.error = v[6];
    o.adjusted = v[7];
    o.type = whole(in, v[8], 1, observation_types, "the observation type", o.line);
    if (s.snooping) o.ti = v[9];
    if (!is_code(o.from) || !is_code(o.to) || (o.type == horizontal_angle && !is_code(o.third)))
      in.refuse("the observation names a station that is not in the coordinate table", o.line);
    if (first) {
      const size_t t = s.observations.size();
      if (t >= first->observations.size()) in.refuse("more observations than in the first solution", o.line);
      // What went into the adjustment must be the same in every solution. The error and the
      // adjusted value are left out of the comparison, since each solution has its own.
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
  const std::string title = quoted_heading(text::a_posteriori, s.number);
  const auto k = in.fields(text::a_posteriori, title);
  if (k[0] != s.number) in.refuse(title + " expected", at);
  Statistics& st = s.statistics;
  const int variance_line = in.line();
  st.line = variance_line;
  // A dash is let through here because the degrees of freedom that decide whether it is allowed
  // come two lines further on.
  st.variance = in.fields(dashes_allowed(text::variance), "the a-posteriori variance")[0];
  st.sigma0 = in.fields(dashes_allowed(text::deviation), "the a-posteriori st.deviation")[0];
  st.omega = in.fields(text::omega, "the sum of weighted error squares")[0];
  const int dof_line = in.line();
  st.dof = whole(in, in.fields(text::freedom, "the degrees of freedom")[0], -32768,
                 32767, "the degrees of freedom", dof_line);
  // Both figures must be dashes without redundancy and both must be numbers with it; a mixture is
  // refused at the variance's line.
  if (st.dof <= 0) {
    in.literal(text::no_redundancy);
    if (given(st.variance) || given(st.sigma0)) in.refuse("a variance without redundancy", variance_line);
  } else if (!given(st.variance) || !given(st.sigma0)) {
    in.refuse("the a-posteriori variance expected", variance_line);
  }
  if (s.number == 1) {
    in.blanks(6);
    return;
  }
  std::vector<double> f;
  // Set for either form of the line; when the fixed text stands in place of a number, f_statistic
  // stays `none`.
  st.f_line = in.line();
  if (in.try_fields(text::f_statistic, f))
    st.f_statistic = f[0];
  else
    in.literal(text::no_f_statistic);
  in.blanks(4);
}

void read_station_accuracy(Lines& in, StationResult& st) {
  const std::string name = "station " + std::to_string(st.code);
  in.blanks(1);
  st.accuracy_line = in.line();
  const auto p = in.fields(text::point, "\" Point:\" of " + name);
  if (p[0] != st.code) in.refuse("\" Point:\" of " + name + " expected", st.accuracy_line);
  // The fixed coordinates select the layout of the whole block: which "constant" lines appear,
  // which covariances are printed and whether ellipsoid and ellipses follow.
  const int mask = st.fixed;
  for (int c = 0; c < 3; ++c)
    if (mask & (1 << c)) in.literal(text::constant[c]);
  in.blanks(mask ? 2 : 1);
  in.literal(text::covariance_matrix);
  st.matrix_line = in.line();
  // All three matrix lines are read, even that of a fixed coordinate. Only entries with both
  // coordinates free are stored, and t counts those: with y fixed, the z row gives v[0] to C(x,z)
  // and v[1] to C(z,z).
  for (int r = 0; r < 3; ++r) {
    const auto v = in.fields(dashes_allowed(text::matrix_row[mask][r]), "the covariance matrix of " + name);
    size_t t = 0;
    for (int q = 0; q <= r; ++q) {
      if ((mask & ((1 << q) | (1 << r))) == 0) st.cov[q][r] = st.cov[r][q] = v[t++];
    }
  }
  if (mask == 0) {
    st.has_ellipsoid = true;
    in.blanks(1);
    in.literal(text::error_ellipsoid);
    in.blanks(1);
    for (const char* title : text::ellipsoid_heading) in.literal(title);
    for (int t = 0; t < 3; ++t) {
      const auto v = in.fields(dashes_allowed(text::ellipsoid_axis[t]), "the error ellipsoid of " + name);
      st.ellipsoid[t] = {v[0], v[1], v[2]};
    }
  }
  // An ellipse needs two free coordinates, so the section exists only with at most one fixed. The
  // masks 0, 1, 2 and 4 are packed into the variants 0 to 3 of the layout table.
  if (mask == 0 || mask == 1 || mask == 2 || mask == 4) {
    static const int plane[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const int variant = mask == 4 ? 3 : mask;
    in.blanks(2);
    in.literal(text::error_ellipses);
    in.literal(text::projection);
    in.blanks(1);
    in.literal(text::planes);
    in.literal(text::semiaxes);
    const auto a = in.fields(dashes_allowed(text::ellipse_row[variant][0]), "the error ellipses of " + name);
    const auto b = in.fields(dashes_allowed(text::ellipse_row[variant][1]), "the error ellipses of " + name);
    in.literal(text::azimuth);
    const auto g = in.fields(dashes_allowed(text::ellipse_row[variant][2]), "the error ellipses of " + name);
    size_t t = 0;
    // e runs over the planes and t over the printed columns. With x fixed (mask 1), xy and xz are
    // skipped, and the only column, t = 0, belongs to yz at e = 2.
    for (int e = 0; e < 3; ++e) {
      if ((mask & ((1 << plane[e][0]) | (1 << plane[e][1]))) != 0) continue;
      st.ellipses[e] = {a[t], b[t], g[t]};
      ++t;
    }
  }
}

// Depends on earlier steps: the masks set by read_table tell which stations have a block, and the
// degrees of freedom from read_statistics tell whether the line on the a-priori factor is there.
void read_accuracy(Lines& in, Solution& s) {
  const int at = in.line();
  const std::string title = quoted_heading(text::accuracy, s.number);
  const auto k = in.fields(text::accuracy, title);
  if (k[0] != s.number) in.refuse(title + " expected", at);
  if (s.statistics.dof <= 0) in.literal(text::a_priori_factor);
  for (StationResult& st : s.stations)
    if (st.fixed != 7) read_station_accuracy(in, st);
}

// `before` is the solution just finished. Its constraints must be repeated first and unchanged,
// and its stations serve to check the point codes, because the table of the new solution has not
// been read yet.
void read_cycle_heading(Lines& in, Solution& s, const Solution& before) {
  in.blanks(6);
  s.line = in.line();
  in.literal(rule69);
  in.blanks(1);
  std::string constrained = heading(text::constrained_solution, s.number);
  constrained = "\"" + constrained.substr(0, constrained.find_last_not_of(' ') + 1) + "\"";
  const auto k = in.fields(text::constrained_solution, constrained);
  // The heading is two lines below s.line, after the rule and a blank line.
  if (k[0] != s.number) in.refuse(constrained + " expected", s.line + 2);
  in.literal(rule69);
  in.blanks(1);
  // Solution k lists k - 1 constraints, so solution 3 must have exactly two lines here.
  for (int t = 0; t < s.number - 1; ++t) {
    const int at = in.line();
    Constraint c;
    std::vector<double> v;
    // The layouts are tried in turn on the same line until one fits; a failed try consumes
    // nothing.
    for (int type = plane_constraint; type <= horizontal_plane_constraint && c.type == 0; ++type) {
      if (in.try_fields(text::constraint[type], v)) c.type = type;
    }
    if (c.type == 0) in.refuse("constraint " + std::to_string(t + 1) + " of solution " + std::to_string(s.number) +
                                   " expected", at);
    const size_t points = c.type == plane_constraint ? 4 : 2;
    for (size_t p = 0; p < points; ++p) {
      c.points.push_back(whole(in, v[p], 1, 32767, "a point code", at));
      if (!is_station(before, c.points.back())) in.refuse("the constraint names a station that is not in the network", at);
    }
    if (c.type == horizontal_distance_constraint || c.type == spatial_distance_constraint) c.distance = v[2];
    // All but the newest constraint are compared: in solution 3 the first one is checked against
    // solution 2, and the second is new. The distance counts only where the old one is given,
    // because NaN differs from itself and would make every constraint without a distance look
    // changed.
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
  const std::string title = quoted_heading(text::normal_equations, s.number);
  const auto h = in.fields(text::normal_equations, title);
  if (h[0] != s.number) in.refuse(title + " expected", at);
  in.blanks(1);
  in.literal(text::table_station);
  in.literal(text::table_adjusted);
  in.literal(text::table_axes);
  in.literal(text::table_units);
  in.blanks(1);
}

std::string constraint_text(const Constraint& c) {
  // The + 1 skips the layout's leading blank. The namespace is spelled out because the local
  // `text` hides its short name.
  std::string text = report_text::constraint[c.type] + 1;
  char buffer[200];
  // The distance is a double, while the layout asks for a long double with %.3Lf; passing it
  // unchanged would be undefined, so those five characters are replaced by %.3f in a copy.
  if (c.type == plane_constraint)
    std::snprintf(buffer, sizeof buffer, text.c_str(), c.points[0], c.points[1], c.points[2], c.points[3]);
  else if (c.type == horizontal_plane_constraint)
    std::snprintf(buffer, sizeof buffer, text.c_str(), c.points[0], c.points[1]);
  else
    std::snprintf(buffer, sizeof buffer, std::string(text).replace(text.find("%.3Lf"), 5, "%.3f").c_str(), c.points[0],
                  c.points[1], c.distance);
  return buffer;
}

}  // namespace

// The first fault ends the reading with an exception, so a Report that is returned has been read
// to its last line. It holds no views into `text`.
Report read_report(std::string_view text, const std::string& file) {
  Lines in(text, file);
  Report r;
  read_header(in, r);
  for (int k = 1;; ++k) {
    Solution s;
    s.number = k;
    // Taken anew in each round, since push_back may move the solutions; the pointer must not be
    // used after the push_back below.
    const Solution* first = k == 1 ? nullptr : &r.solutions.front();
    if (k == 1) {
      s.line = 1;
    } else {
      read_cycle_heading(in, s, r.solutions.back());
    }
    // The order is that of the report and also a dependency: the table supplies stations and
    // masks, the statistics the degrees of freedom, and the accuracy section needs both.
    read_table(in, r, s, first);
    read_data(in, s, first);
    read_statistics(in, s);
    read_accuracy(in, s);
    for (Constraint& c : s.constraints) c.text = constraint_text(c);
    r.solutions.push_back(std::move(s));
    // Only the very end of the text finishes the report. Anything left over, even one blank line,
    // is read as the start of another cycle and refused if it is not one.
    if (in.at_end()) break;
  }
  return r;
}

}  // namespace geofit::results
