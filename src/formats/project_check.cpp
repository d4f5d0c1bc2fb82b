// The check of a project (check_project_files).
//
// Reads both input files completely and refuses a project that breaks a rule of the file
// formats, naming the file, the line and the fault: the program before anything is created, the
// companions before they read a report.
//
// Refused: a malformed or incomplete record; a station code that is duplicated, not positive,
// above 32767 or (in the observation file) not in the coordinate file; an observation code outside
// 1 to 6; a station with two set numbers or two stations sharing one; an empty coordinate or
// observation file, or one that cannot be read (a directory); a m.s.e. that is not positive; a
// number outside the range of its field (below); stations closer than min_separation
// horizontally in a direction, angle, horizontal distance or zenith angle (in space for a spatial
// distance), an observation from a station to itself, an angle with one target twice; a project
// beyond the 16-bit limits (32767 unknowns, 32767 observations); a station that no observation
// reaches; a control character (any but tab, CR and LF) anywhere in either file.
#include <map>
#include <string>
#include <unordered_map>

#include "formats/formats.h"

namespace geofit {
namespace {

constexpr long max_16bit = 32767;
// The smallest third integer of codes 3 to 6 that its "(to)" column holds with a blank before it.
constexpr long min_third = -9999;

// The ranges of the numbers: what a local network can hold and its arithmetic carries. Square
// roots and arc tangents go through double, and a coordinate of 1e200 or an observed value of
// 1e154 overflows there; within these ranges every square and product of the model stays far
// inside it, the folding of an angular misclosure takes a turn or two, and an m.s.e., written to
// the scratch file with 6 decimals, comes back within 0.05 % (exactly when it has at most 6).
// The values that the report prints keep a blank before them in their columns: an observed
// value of "%13.4Lf" at most 12 characters (9999999.9999, -999999.9999), the largest m.s.e.
// 9 of "%10.2Lf", a third integer 5 of "%6d".
struct Range {
  long double low, high;
  const char* text;  // for the message
};
constexpr Range coordinate_range{-1e7L, 1e7L, "-10000000 to 10000000 m"};
constexpr Range angle_range{-400, 400, "-400 to 400 grad"};
constexpr Range distance_range{0.001L, 9999999.9999L, "0.001 to 9999999.9999 m"};
constexpr Range height_difference_range{-999999.9999L, 9999999.9999L, "-999999.9999 to 9999999.9999 m"};
constexpr Range angle_mse_range{0.001L, 1e5L, "0.001 to 100000 cc"};
constexpr Range length_mse_range{0.001L, 1e5L, "0.001 to 100000 cm"};
constexpr Range height_range{-1000, 1000, "-1000 to 1000 m"};
// Two stations of one observation closer than this are taken as one position: the report gives
// coordinates to 0.1 mm, and a direction over a shorter line says nothing about a network.
constexpr long double min_separation = 0.001L;

void check_range(const std::string& file, const Field& field, const char* what, const Range& range) {
  if (field.value < range.low || field.value > range.high)
    refuse_line(file, field.line, std::string(what) + " \"" + shown_token(field.token) + "\" is outside " + range.text);
}

struct Station {
  long double x, y, z;
  int line;  // of its record in the coordinate file
  bool observed = false;
};

using Stations = std::unordered_map<long, Station>;

Stations check_coordinates(Tokens& tokens, const std::string& cor_name, std::vector<CoordinateRecord>& records) {
  Stations stations;
  Field f[4];
  int line = 0;
  while (read_record(tokens, cor_name, "irrr", f, line)) {
    long code = f[0].whole;
    check_range(cor_name, f[1], "X", coordinate_range);
    check_range(cor_name, f[2], "Y", coordinate_range);
    check_range(cor_name, f[3], "Z", coordinate_range);
    if (code <= 0) refuse_line(cor_name, f[0].line, "station code " + std::to_string(code) + " is not positive");
    if (code > max_16bit) refuse_line(cor_name, f[0].line, "station code " + std::to_string(code) + " is above 32767");
    if (!stations.emplace(code, Station{f[1].value, f[2].value, f[3].value, f[0].line}).second)
      refuse_line(cor_name, f[0].line, "station " + std::to_string(code) + " appears twice");
    CoordinateRecord& r = records.emplace_back();
    r.code = static_cast<int>(code);
    r.line = f[0].line;
    for (int c = 0; c < 3; ++c) {
      r.xyz[c] = f[c + 1].value;
      r.begin[c] = f[c + 1].begin;
      r.end[c] = f[c + 1].end;
    }
  }
  // A directory opens for reading but gives no byte: it is no file of a project.
  if (tokens.failed()) throw Refused(cor_name + " cannot be read");
  if (stations.empty()) throw Refused(cor_name + " holds no station");
  return stations;
}

void check_observations(Stations& stations, const std::string& cor_name, Tokens& tokens, const std::string& obn_name,
                        std::vector<ObservationRecord>& records, const CheckRules& rules) {
  Field f[8];
  int line = 0;
  long count = 0;
  std::map<long, long> set_of_station, station_of_set;
  auto station = [&](const Field& field) -> const Station& {
    auto it = stations.find(field.whole);
    if (it == stations.end())
      refuse_line(obn_name, field.line, "station " + std::to_string(field.whole) + " is not in " + cor_name);
    it->second.observed = true;
    return it->second;
  };
  auto apart = [&](const Field& from, const Field& to, bool spatial) {
    const Station& p = station(from);
    const Station& q = station(to);
    if (from.whole == to.whole) refuse_line(obn_name, to.line, "the observation goes from station " + std::to_string(from.whole) + " to itself");
    const long double dx = p.x - q.x, dy = p.y - q.y, dz = spatial ? p.z - q.z : 0;
    if (dx * dx + dy * dy + dz * dz < min_separation * min_separation)
      refuse_line(obn_name, to.line, "stations " + std::to_string(from.whole) + " and " + std::to_string(to.whole) +
                                  (spatial ? " are closer than 0.001 m" : " are closer than 0.001 m horizontally"));
  };
  while (read_record(tokens, obn_name, "iiirrirr", f, line)) {
    if (++count > max_16bit) refuse_line(obn_name, line, "more than 32767 observations");
    long code = f[5].whole;
    if (code < horizontal_direction || code > height_difference)
      refuse_line(obn_name, f[5].line, "observation code " + std::to_string(code) + " is not 1 to 6");
    const bool angular = is_angle(static_cast<int>(code));
    if (rules.values)
      check_range(obn_name, f[3], "the observed value",
                  angular ? angle_range : code == height_difference ? height_difference_range : distance_range);
    if (f[4].value <= 0) refuse_line(obn_name, f[4].line, "the m.s.e. is not positive");
    check_range(obn_name, f[4], "the m.s.e.", angular ? angle_mse_range : length_mse_range);
    check_range(obn_name, f[6], "the instrument height", height_range);
    check_range(obn_name, f[7], "the target height", height_range);
    // The third integer is carried to the report of the other codes, in its "(to)" column.
    if (code != horizontal_direction && code != horizontal_angle && (f[2].whole < min_third || f[2].whole > max_16bit))
      refuse_line(obn_name, f[2].line, "field 3 \"" + shown_token(f[2].token) + "\" is outside -9999 to 32767");
    switch (code) {
      case horizontal_direction: {
        apart(f[0], f[1], false);
        long set = f[2].whole;
        if (set <= 0) refuse_line(obn_name, f[2].line, "set number " + std::to_string(set) + " is not positive");
        if (set > max_16bit) refuse_line(obn_name, f[2].line, "set number " + std::to_string(set) + " is above 32767");
        auto [s_it, new_station] = set_of_station.emplace(f[0].whole, set);
        if (!new_station && s_it->second != set)
          refuse_line(obn_name, f[2].line, "station " + std::to_string(f[0].whole) + " has the set numbers " +
                                        std::to_string(s_it->second) + " and " + std::to_string(set));
        auto [t_it, new_set] = station_of_set.emplace(set, f[0].whole);
        if (!new_set && t_it->second != f[0].whole)
          refuse_line(obn_name, f[2].line, "set " + std::to_string(set) + " is used at stations " +
                                        std::to_string(t_it->second) + " and " + std::to_string(f[0].whole));
        break;
      }
      case horizontal_angle:
        apart(f[0], f[1], false);
        apart(f[0], f[2], false);
        if (f[1].whole == f[2].whole) refuse_line(obn_name, f[2].line, "the two targets of the angle are one station");
        break;
      case horizontal_distance:
      case zenith_angle:
        apart(f[0], f[1], false);
        break;
      case spatial_distance:
        apart(f[0], f[1], true);
        break;
      case height_difference:
        station(f[0]);
        station(f[1]);
        if (f[0].whole == f[1].whole) refuse_line(obn_name, f[1].line, "the observation goes from station " + std::to_string(f[0].whole) + " to itself");
        break;
    }
    ObservationRecord& r = records.emplace_back();
    r.from = static_cast<int>(f[0].whole);
    r.to = static_cast<int>(f[1].whole);
    r.third = static_cast<int>(f[2].whole);
    r.value = f[3].value;
    r.mse = f[4].value;
    r.code = static_cast<int>(code);
    r.hinstr = f[6].value;
    r.htarget = f[7].value;
    r.line = line;
    r.begin = f[0].begin;
    r.end = f[7].end;
  }
  if (tokens.failed()) throw Refused(obn_name + " cannot be read");
  if (count == 0) throw Refused(obn_name + " holds no observation");
  long unknowns = 3 * static_cast<long>(stations.size()) + static_cast<long>(set_of_station.size());
  if (unknowns > max_16bit)
    throw Refused(cor_name + ", " + obn_name + ": " + std::to_string(unknowns) + " unknowns, more than 32767");
  // A station that no observation reaches leaves its three unknowns without equations: the normal
  // equations would be singular whatever the datum.
  const Station* lone = nullptr;
  long lone_code = 0;
  for (const auto& [code, st] : stations)
    if (!st.observed && (!lone || st.line < lone->line)) {
      lone = &st;
      lone_code = code;
    }
  if (lone && rules.every_station_observed) refuse_line(cor_name, lone->line, "station " + std::to_string(lone_code) + " has no observation");
}

ProjectRecords check(Tokens& cor, const std::string& cor_name, Tokens& obn, const std::string& obn_name,
                     const CheckRules& rules = {}) {
  ProjectRecords records;
  Stations stations = check_coordinates(cor, cor_name, records.coordinates);
  check_observations(stations, cor_name, obn, obn_name, records.observations, rules);
  return records;
}

}  // namespace

ProjectRecords check_project_files(std::FILE* cor, const std::string& cor_name, std::FILE* obn,
                                   const std::string& obn_name) {
  Tokens c(cor), o(obn);
  return check(c, cor_name, o, obn_name);
}

ProjectRecords check_project_files(std::string_view cor, const std::string& cor_name, std::string_view obn,
                                   const std::string& obn_name, const CheckRules& rules) {
  Tokens c(cor), o(obn);
  return check(c, cor_name, o, obn_name, rules);
}

}  // namespace geofit
