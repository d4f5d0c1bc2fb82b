// html_page: NAME.html, one self-contained page: for every solution a plan of the network (X east,
// Y north, equal scale) with its observations (the weakly controlled and uncontrolled ones marked),
// stations, error ellipses and vertical standard errors, the relative ellipses of pairs, a north
// arrow, scale bars and a legend, the statistics beside it, and below it the panels of reliability,
// variance factors and relative precision and the station table. The solutions are tabs made of
// radio buttons and CSS, so the page needs no script; every station and observation carries its
// numbers as a tooltip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "view/page.h"

namespace geofit::view {
namespace {

// What every page of a plan says of its figures.
const char* const pre_analysis_mark = "pre-analysis: a-priori precision, no measurements";

using page::escaped;
using page::level;
using page::p_text;
using page::put;
using page::verdict;
using results::given;
using results::ObservationResult;

// The largest of 1, 2, 5 times a power of ten that is not above v (v > 0).
double nice_below(double v) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  for (double step : {5.0, 2.0, 1.0})
    if (step * decade <= v * (1 + 1e-12)) return step * decade;
  return decade;
}

std::string thousands(double m) {  // a magnification as "20 000"
  std::string digits = fixed(m, 0), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u2009";
    out += digits[i];
  }
  return out;
}

constexpr double width = 940;  // of the picture, px
constexpr double margin_left = 62, margin_right = 18, margin_top = 18, margin_bottom = 34;
constexpr double max_plan_height = 860;
constexpr double legend_height = 168;

// Plan coordinates: metres to px, X to the right, Y up.
struct Frame {
  double xmin = 0, ymax = 0, scale = 1, left = 0, top = 0, plan_width = 0, plan_height = 0;
  double px(double x) const { return left + (x - xmin) * scale; }
  double py(double y) const { return top + (ymax - y) * scale; }
};

Frame plan_frame(const Solution& s) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const StationResult& st : s.stations) {
    x0 = std::min(x0, st.adjusted[0]);
    x1 = std::max(x1, st.adjusted[0]);
    y0 = std::min(y0, st.adjusted[1]);
    y1 = std::max(y1, st.adjusted[1]);
  }
  double dx = x1 - x0, dy = y1 - y0;
  const double extent = std::max({dx, dy, 1.0});
  // Room around the stations for labels and ellipses: 8 % of the extent each side.
  const double pad = 0.08 * extent;
  x0 -= pad, x1 += pad, y0 -= pad, y1 += pad;
  dx = x1 - x0, dy = y1 - y0;
  Frame f;
  const double inner = width - margin_left - margin_right;
  f.scale = std::min(inner / dx, max_plan_height / dy);
  f.plan_width = inner;
  f.plan_height = dy * f.scale;
  f.left = margin_left;
  f.top = margin_top;
  // Centre the stations in the plan's width.
  f.xmin = (x0 + x1) / 2 - inner / f.scale / 2;
  f.ymax = y1;
  return f;
}

constexpr double bundle_gap = 2.4;  // px between parallel observations of one pair of stations, where there is room

// One drawn line of an observation: the stations (indices) and the offset across the line, px.
struct Segment {
  int from, to;
  double offset;
};

// The segments of every observation; an angle has one ray to each of its targets. The
// observations between one pair of stations lie side by side, in the order of the report.
std::vector<std::vector<Segment>> observation_segments(const Solution& s, const std::map<int, int>& index, double gap) {
  std::vector<std::vector<Segment>> segments(s.observations.size());
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> pairs;  // -> (observation, segment)
  for (size_t t = 0; t < s.observations.size(); ++t) {
    const ObservationResult& o = s.observations[t];
    std::vector<int> targets{o.to};
    if (o.type == horizontal_angle) targets.push_back(o.third);
    for (int target : targets) {
      const auto f = index.find(o.from), g = index.find(target);
      if (f == index.end() || g == index.end() || f->second == g->second) continue;
      segments[t].push_back({f->second, g->second, 0});
      pairs[{std::min(f->second, g->second), std::max(f->second, g->second)}].push_back(
          {static_cast<int>(t), static_cast<int>(segments[t].size()) - 1});
    }
  }
  for (auto& [pair, members] : pairs) {
    const double n = static_cast<double>(members.size());
    for (size_t m = 0; m < members.size(); ++m) {
      Segment& seg = segments[members[m].first][members[m].second];
      // Offsets are measured across the line from the lower to the higher station index.
      const double side = seg.from == pair.first ? 1 : -1;
      seg.offset = side * (static_cast<double>(m) - (n - 1) / 2) * gap;
    }
  }
  return segments;
}

struct Points {
  double x1, y1, x2, y2;
};

Points segment_points(const Segment& seg, const Solution& s, const Frame& f) {
  const StationResult &a = s.stations[seg.from], &b = s.stations[seg.to];
  Points p{f.px(a.adjusted[0]), f.py(a.adjusted[1]), f.px(b.adjusted[0]), f.py(b.adjusted[1])};
  const double dx = p.x2 - p.x1, dy = p.y2 - p.y1, length = std::hypot(dx, dy);
  if (length > 0 && seg.offset != 0) {
    const double ox = -dy / length * seg.offset, oy = dx / length * seg.offset;
    p.x1 += ox, p.x2 += ox, p.y1 += oy, p.y2 += oy;
  }
  return p;
}

// The reliability of an observation for its tooltip: r, w, the MDB and the station that an error
// of one MDB would move most; an uncontrolled or weakly controlled observation said to be one.
std::string reliability_text(const ObservationResult& o, const ObservationReliability& r) {
  const char* unit = results::error_unit(o.type);
  std::string text = "r " + page::redundancy_text(r.redundancy);
  if (r.uncontrolled) {
    text += ": uncontrolled, a blunder in it is invisible";
    if (given(r.mdb)) put(text, " (MDB %s %s)", fixed(r.mdb, 1).c_str(), unit);
    return text;
  }
  if (r.weak) text += " (weakly controlled)";
  put(text, ", w %s, MDB %s %s", fixed(r.w, 2).c_str(), fixed(r.mdb, 1).c_str(), unit);
  const std::string moved = fixed(r.external_mm, 1);
  if (moved == "0.0")
    text += "; one MDB moves no station";
  else
    put(text, "; one MDB moves %d by %s mm", r.external_station, moved.c_str());
  return text;
}

// The tooltip of observation t: what was observed, its error in every solution and its
// reliability (in a constraint solution only where its redundancy number differs as printed).
std::string observation_title(const Analysis& a, size_t t) {
  const SolutionAnalysis& first_analysis = a.solutions.front();
  const Solution& first = *first_analysis.solution;
  const ObservationResult& o = first.observations[t];
  const char* value = results::value_unit(o.type);
  const char* error = results::error_unit(o.type);
  std::string text;
  put(text, "%d: %s", o.number, page::observation_name(o).c_str());
  put(text, "\nobserved %s %s \u00b1 %.2f %s, error %s %s", fixed(o.observed, 4).c_str(), value, o.mse, error,
      fixed(o.error, 2).c_str(), error);
  if (given(o.ti)) put(text, "\nti %s, p %s", fixed(o.ti, 2).c_str(), p_text(first_analysis.snooping.p_values[t]).c_str());
  const std::vector<ObservationReliability>& reliability = first_analysis.reliability.observations;
  if (t < reliability.size()) text += "\n" + reliability_text(o, reliability[t]);
  for (size_t v = 1; v < a.solutions.size(); ++v) {
    const SolutionAnalysis& sa = a.solutions[v];
    put(text, "\nsolution %d: error %s %s", sa.solution->number, fixed(sa.solution->observations[t].error, 2).c_str(), error);
    if (t < sa.reliability.observations.size() && t < reliability.size() &&
        page::redundancy_text(sa.reliability.observations[t].redundancy) != page::redundancy_text(reliability[t].redundancy))
      text += ", " + reliability_text(sa.solution->observations[t], sa.reliability.observations[t]);
  }
  return text;
}

// For every station of a solution, the observation (index) of the largest effect of one MDB among
// those that move that station most; -1 where none does.
std::vector<int> largest_effects(const SolutionAnalysis& sa, const std::map<int, int>& index) {
  std::vector<int> largest(sa.solution->stations.size(), -1);
  const std::vector<ObservationReliability>& r = sa.reliability.observations;
  for (size_t t = 0; t < r.size(); ++t) {
    const auto at = index.find(r[t].external_station);
    if (!given(r[t].external_mm) || at == index.end()) continue;
    int& l = largest[static_cast<size_t>(at->second)];
    if (l < 0 || r[t].external_mm > r[static_cast<size_t>(l)].external_mm) l = static_cast<int>(t);
  }
  return largest;
}

// The tooltip of a station: its coordinates, corrections, standard errors and ellipse, and the
// largest effect of an undetected error on it (observation `effect`, -1: none).
std::string station_title(const StationResult& st, bool instrument, const PlanEllipse& e, const SolutionAnalysis& sa,
                          int effect) {
  static const char* const axis[3] = {"x", "y", "z"};
  std::string t;
  put(t, "Station %d, %s", st.code, instrument ? "instrument station" : "target");
  if (st.fixed) t += ", fixed in " + axis_letters(st.fixed);
  put(t, "\nX %s  Y %s  Z %s m", fixed(st.adjusted[0], 3).c_str(), fixed(st.adjusted[1], 3).c_str(),
      fixed(st.adjusted[2], 3).c_str());
  t += "\ncorrections";
  for (int c = 0; c < 3; ++c)
    t += std::string(" d") + static_cast<char>('X' + c) + " " + (given(st.correction[c]) ? fixed(st.correction[c], 2) : "fixed");
  t += " cm\nstandard errors";
  for (int c = 0; c < 3; ++c)
    t += std::string(" s") + axis[c] + " " + (given(st.cov[c][c]) ? fixed(standard_error(st, c), 2) : "-");
  t += " mm";
  if (e.present) put(t, "\nellipse a %.2f  b %.2f mm, azimuth %.4f grad", e.a, e.b, e.azimuth);
  if (effect >= 0)
    put(t, "\none MDB in observation %d would move it %s mm", sa.solution->observations[effect].number,
        fixed(sa.reliability.observations[effect].external_mm, 1).c_str());
  return t;
}

// The largest ellipse semi-axis or vertical standard error of a solution as drawn, m.
double largest_figure(const SolutionAnalysis& sa) {
  double largest = 0;
  for (size_t i = 0; i < sa.ellipses.size(); ++i) {
    if (sa.ellipses[i].present) largest = std::max(largest, sa.ellipses[i].a * sa.ellipse_factor / 1000);
    const double czz = sa.solution->stations[i].cov[2][2];
    if (given(czz) && czz > 0) largest = std::max(largest, std::sqrt(czz) * sa.vertical_factor / 1000);
  }
  return largest;
}

// The scale of the ellipses and vertical bars: the largest of the first solution becomes about a
// third of the mean spacing of the stations, rounded down to 1, 2 or 5 times a power of ten, so
// that the solutions compare at one scale; a solution whose largest figure would then outgrow
// the spacing gets a scale of its own.
double ellipse_magnification(const Analysis& a, size_t view, double spacing) {
  auto fit = [&](double largest) { return largest > 0 ? nice_below(spacing / 3 / largest) : 1; };
  const double common = fit(largest_figure(a.solutions.front()));
  const double largest = largest_figure(a.solutions[view]);
  return largest * common > spacing ? fit(largest) : common;
}

// Shifts of the stations against the first solution, m in the plan.
std::vector<std::pair<double, double>> shifts(const Solution& s, const Solution& first) {
  std::vector<std::pair<double, double>> out;
  for (size_t i = 0; i < s.stations.size(); ++i) {
    double d[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      const double now = s.stations[i].correction[c], then = first.stations[i].correction[c];
      if (given(now) && given(then)) d[c] = (now - then) / 100;
    }
    out.push_back({d[0], d[1]});
  }
  return out;
}

// Grid lines with their coordinates along the frame, every `step` metres (at most max_grid_lines
// a direction, counted in whole steps so that a step below the resolution of far coordinates
// cannot stall the loop).
constexpr int max_grid_lines = 40;
void write_grid(std::string& out, const Frame& f, double step) {
  out += "<g class=\"grid\">";
  const double x_end = f.xmin + f.plan_width / f.scale, y_end = f.ymax - f.plan_height / f.scale;
  const double x_first = std::ceil(f.xmin / step), y_first = std::ceil(y_end / step);
  for (int i = 0; i < max_grid_lines && (x_first + i) * step <= x_end; ++i) {
    const double x = (x_first + i) * step;
    put(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", f.px(x), f.top, f.px(x), f.top + f.plan_height);
    put(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", f.px(x), f.top + f.plan_height + 14,
        fixed(x, 0).c_str());
  }
  for (int i = 0; i < max_grid_lines && (y_first + i) * step <= f.ymax; ++i) {
    const double y = (y_first + i) * step;
    put(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", f.left, f.py(y), f.left + f.plan_width, f.py(y));
    put(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>", f.left - 4, f.py(y) + 4, fixed(y, 0).c_str());
  }
  out += "</g>";
  put(out, "<text class=\"axis\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">X (east), m</text>", f.left + f.plan_width,
      f.top + f.plan_height + 28);
  put(out, "<text class=\"axis\" transform=\"translate(14 %.1f) rotate(-90)\" text-anchor=\"end\">Y (north), m</text>",
      f.top);
}

// The north arrow stands in the plan's upper right corner, its letter at (north_x, north_y).
double north_x(const Frame& f) { return f.left + f.plan_width - 28; }
double north_y(const Frame& f) { return f.top + 28; }

void write_north_arrow(std::string& out, const Frame& f) {
  put(out,
      "<g class=\"north\" transform=\"translate(%.1f %.1f)\"><text x=\"0\" y=\"0\" text-anchor=\"middle\">N</text>"
      "<path d=\"M0,4 L8,34 L0,27 L-8,34 Z\"/></g>",
      north_x(f), north_y(f));
}

// A bar of `length` (in its unit) drawn `px` long in four alternating parts, labelled.
void write_bar(std::string& out, double x, double y, double px, double length, const char* unit, int decimals) {
  out += "<g class=\"bar\">";
  for (int part = 0; part < 4; ++part)
    put(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.2f\" height=\"5\" class=\"%s\"/>", x + part * px / 4, y, px / 4,
        part % 2 ? "w" : "b");
  put(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">0</text>", x, y - 4);
  put(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.*f %s</text>", x + px, y - 4, decimals, length, unit);
  out += "</g>";
}

// The scale bar stands in the plan's lower left corner: a round length near a fifth of its width.
double scale_bar_length(const Frame& f) { return nice_below(f.plan_width / f.scale / 5); }
double scale_bar_x(const Frame& f) { return f.left + 14; }
double scale_bar_y(const Frame& f) { return f.top + f.plan_height - 16; }

void write_scale_bar(std::string& out, const Frame& f) {
  const double length = scale_bar_length(f);
  write_bar(out, scale_bar_x(f), scale_bar_y(f), length * f.scale, length, "m", 0);
}

struct Scales {
  double ellipse = 1;  // magnification of ellipses and vertical bars
  double shift = 0;    // magnification of the shift arrows; 0: none drawn
  bool labels = true;  // station codes beside the marks
};

// Whether the plan draws the relative ellipse of a pair: every pair where the plan has room for
// the station codes; in a denser plan only those that fail the tolerance.
bool pair_drawn(const PairPrecision& p, const Options& o, bool labels) { return labels || (o.tolerance_mm >= 0 && !p.passed); }

size_t drawn_pairs(const SolutionAnalysis& sa, const Options& o, bool labels) {
  return static_cast<size_t>(
      std::count_if(sa.pairs.begin(), sa.pairs.end(), [&](const PairPrecision& p) { return pair_drawn(p, o, labels); }));
}

std::string ellipse_caption(const SolutionAnalysis& sa, const Options& o) {
  std::string t;
  if (o.confidence > 0) {
    const int f = o.pre_analysis ? 0 : sa.solution->statistics.dof;
    put(t, "%s %% confidence ellipses, k = %.3f from ", fixed(o.confidence * 100, 1).c_str(), sa.ellipse_factor);
    if (f > 0)
      put(t, "F(%s; 2, %d)", fixed(o.confidence, 3).c_str(), f);
    else
      put(t, "\u03c7\u00b2(%s; 2)", fixed(o.confidence, 3).c_str());
  } else {
    t = "standard error ellipses (1 \u03c3)";
  }
  return t;
}

void write_legend(std::string& out, const Frame& f, const SolutionAnalysis& sa, const Analysis& a, const Scales& sc) {
  const double top = f.top + f.plan_height + margin_bottom + 6;
  put(out, "<g class=\"legend\" transform=\"translate(%.1f %.1f)\">", f.left, top);
  put(out, "<rect class=\"frame\" x=\"0\" y=\"0\" width=\"%.1f\" height=\"%.1f\"/>", f.plan_width, legend_height - 10);
  // Column 1: stations.
  out +=
      "<g transform=\"translate(14 20)\">"
      "<circle class=\"ins\" cx=\"6\" cy=\"0\" r=\"4.5\"/><text x=\"20\" y=\"4\">instrument station</text>"
      "<circle class=\"tgt\" cx=\"6\" cy=\"20\" r=\"4\"/><text x=\"20\" y=\"24\">target</text>"
      "<path class=\"fix\" d=\"M6,30 l8.7,15 h-17.4 z\"/><circle class=\"ins\" cx=\"6\" cy=\"40\" r=\"3\"/>"
      "<text x=\"20\" y=\"44\">fixed, with its fix type</text>";
  put(out, "<path class=\"vb\" d=\"M6,54 V74 M3,54 h6 M3,74 h6\"/><text x=\"20\" y=\"68\">vertical %s</text>",
      a.options.confidence > 0 ? "confidence interval" : "standard error");
  if (sa.snooping.defined)
    put(out,
        "<line class=\"flag\" x1=\"0\" y1=\"88\" x2=\"14\" y2=\"88\"/><text x=\"20\" y=\"92\">suspect: |ti| &gt; %.2f</text>",
        sa.snooping.critical);
  out += "</g>";
  // Column 2: observation types.
  out += "<g transform=\"translate(235 14)\">";
  for (int t = 1; t <= results::observation_types; ++t) {
    const double y = (t - 1) * 17.0;
    put(out, "<path class=\"o%d\" d=\"M0 %.0f 40 %.0f\"/><text x=\"48\" y=\"%.0f\">%s</text>", t, y, y, y + 4,
        results::type_name(t));
  }
  if (!sa.reliability.observations.empty())
    put(out,
        "<line class=\"weak\" x1=\"0\" y1=\"104\" x2=\"40\" y2=\"104\"/><text x=\"48\" y=\"108\">weakly controlled, "
        "r &lt; %s (%zu)</text><line class=\"unc\" x1=\"0\" y1=\"121\" x2=\"40\" y2=\"121\"/><text x=\"48\" "
        "y=\"125\">uncontrolled, r &lt; %s (%zu)</text>",
        level(a.options.weak).c_str(), sa.reliability.weak.size(), level(uncontrolled_below).c_str(),
        sa.reliability.uncontrolled.size());
  out += "</g>";
  // Column 3: ellipses, their scale, the shifts and the relative ellipses.
  out += "<g transform=\"translate(475 18)\">";
  put(out, "<text x=\"0\" y=\"0\">%s</text>", ellipse_caption(sa, a.options).c_str());
  put(out, "<text x=\"0\" y=\"17\">ellipses and vertical bars magnified \u00d7 %s</text>", thousands(sc.ellipse).c_str());
  // The ellipse bar: a round length near a fifth of the plan's mean spacing.
  const double bar_cm = nice_below(std::max(1e-6, 100 / (sc.ellipse * f.scale) * 100));
  write_bar(out, 0, 40, bar_cm / 100 * sc.ellipse * f.scale, bar_cm, "cm", bar_cm < 0.1 ? 3 : bar_cm < 1 ? 1 : 0);
  if (sc.shift > 0) {
    put(out,
        "<line class=\"shift\" x1=\"0\" y1=\"66\" x2=\"36\" y2=\"66\" marker-end=\"url(#arrow)\"/>"
        "<text class=\"shift\" x=\"46\" y=\"70\">shift against solution 1, \u00d7 %s</text>",
        thousands(sc.shift).c_str());
    const double shift_cm = nice_below(std::max(1e-6, 100 / (sc.shift * f.scale) * 100));
    write_bar(out, 0, 92, shift_cm / 100 * sc.shift * f.scale, shift_cm, "cm",
              shift_cm < 0.1 ? 3 : shift_cm < 1 ? 1 : 0);
  }
  if (const size_t pairs = drawn_pairs(sa, a.options, sc.labels); pairs > 0) {
    put(out,
        "<ellipse class=\"rel\" cx=\"18\" cy=\"112\" rx=\"16\" ry=\"6\"/><text x=\"46\" y=\"116\">%s</text>",
        sc.labels ? ("relative ellipses of the " + std::to_string(pairs) + " pairs, mid-line").c_str()
                  : ("relative ellipses of the " + std::to_string(pairs) + " failing pairs only").c_str());
    if (a.options.tolerance_mm >= 0) {
      const size_t failed = static_cast<size_t>(
          std::count_if(sa.pairs.begin(), sa.pairs.end(), [](const PairPrecision& p) { return !p.passed; }));
      put(out,
          "<ellipse class=\"rel fail\" cx=\"18\" cy=\"132\" rx=\"16\" ry=\"6\"/><text x=\"46\" y=\"136\">failing "
          "the tolerance (%zu of %zu)</text>",
          failed, sa.pairs.size());
    }
  }
  out += "</g></g>";
}

// A box on the plan, px: left, top, right, bottom.
struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// The sizes of the plan's texts as the style sheet sets them, px, and the width of a character
// in em: that of a digit of the bold fonts the style sheet names (DejaVu Sans 0.70, Verdana
// 0.71), the widest character of a code or a label.
constexpr double code_size = 13, letters_size = 11, flag_size = 11, bar_text_size = 10;
constexpr double char_width = 0.72;
// A station's code stands this far right of and above its mark.
constexpr double code_dx = 7, code_dy = -8;

// The box of a line of text `chars` characters wide at font size `size`, its baseline at y,
// beginning at x (or centred on it), with the white outline the style sheet draws around it.
Box text_box(double x, double y, double chars, double size, bool centred) {
  const double w = chars * size * char_width, x0 = centred ? x - w / 2 : x;
  return {x0 - 1.5, y - 0.8 * size - 1.5, x0 + w + 1.5, y + 0.25 * size + 1.5};
}

// What the plan of one solution has drawn, in cells of a grid so that a box is compared only
// with those near it.
class Occupied {
 public:
  explicit Occupied(const Frame& f)
      : f_(f),
        columns_(static_cast<int>(f.plan_width / cell) + 1),
        cells_(static_cast<size_t>(columns_) * static_cast<size_t>(f.plan_height / cell + 1)) {}
  void add(const Box& b) {
    for_cells(b, [&](std::vector<Box>& boxes) {
      boxes.push_back(b);
      return false;
    });
  }
  // Inside the plan and clear of everything drawn.
  bool free(const Box& b) {
    if (b.x0 < f_.left || b.y0 < f_.top || b.x1 > f_.left + f_.plan_width || b.y1 > f_.top + f_.plan_height) return false;
    return !for_cells(b, [&](std::vector<Box>& boxes) {
      return std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) { return o.overlaps(b); });
    });
  }

 private:
  static constexpr double cell = 32;
  // Calls `visit` on the cells that b covers (clipped to the plan) until it returns true.
  template <typename Visit>
  bool for_cells(const Box& b, Visit visit) {
    const int rows = static_cast<int>(cells_.size()) / columns_;
    auto column = [&](double x) { return std::clamp(static_cast<int>((x - f_.left) / cell), 0, columns_ - 1); };
    auto row = [&](double y) { return std::clamp(static_cast<int>((y - f_.top) / cell), 0, rows - 1); };
    for (int r = row(b.y0); r <= row(b.y1); ++r)
      for (int c = column(b.x0); c <= column(b.x1); ++c)
        if (visit(cells_[static_cast<size_t>(r * columns_ + c)])) return true;
    return false;
  }
  const Frame& f_;
  int columns_;
  std::vector<std::vector<Box>> cells_;
};

// The station marks, fix triangles and codes of a solution, and the north arrow and the scale
// bar: what a suspect's label must not cover.
Occupied drawn_plan(const Solution& s, const Frame& f, bool labels) {
  Occupied drawn(f);
  for (size_t i = 0; i < s.stations.size(); ++i) {
    const StationResult& st = s.stations[i];
    const double x = f.px(st.adjusted[0]), y = f.py(st.adjusted[1]);
    drawn.add({x - 5.5, y - 5.5, x + 5.5, y + 5.5});
    if (st.fixed) drawn.add({x - 9.5, y - 11, x + 9.5, y + 6});
    if (labels) {
      // The code and its fix letters, in characters of the code's size.
      const double chars = static_cast<double>(std::to_string(st.code).size()) +
                           static_cast<double>(axis_letters(st.fixed).size()) * letters_size / code_size;
      drawn.add(text_box(x + code_dx, y + code_dy, chars, code_size, false));
    }
  }
  // The letter N and the arrow below it, 8 px either side and 34 px down.
  drawn.add({north_x(f) - 10, north_y(f) - 13, north_x(f) + 10, north_y(f) + 36});
  // The bar, 5 px high, with its "0" and its length above its ends.
  const double bar = scale_bar_length(f), x = scale_bar_x(f), y = scale_bar_y(f);
  drawn.add({x, y, x + bar * f.scale, y + 5});
  drawn.add(text_box(x, y - 4, 1, bar_text_size, true));
  drawn.add(text_box(x + bar * f.scale, y - 4, static_cast<double>(fixed(bar, 0).size()) + 2, bar_text_size, true));
  return drawn;
}

// Where the label of a suspect goes: beside one of its lines, at its middle or towards either
// end, above or below it, else on the line, else a line's height further out; the first of these
// places that covers nothing drawn before, whose box is then added. False where none is free:
// the label is left to the line's tooltip and the list.
bool label_place(const std::vector<Segment>& lines, const Solution& s, const Frame& f, double chars, Occupied& drawn,
                 double& x, double& y) {
  static const double along[] = {0.5, 0.42, 0.58, 0.34, 0.66, 0.26, 0.74, 0.18, 0.82};
  const Box size = text_box(0, 0, chars, flag_size, true);
  const double half_width = (size.x1 - size.x0) / 2, half_height = (size.y1 - size.y0) / 2;
  for (double side : {1.0, -1.0, 0.0, 2.0, -2.0}) {
    for (double at : along) {
      for (const Segment& seg : lines) {
        const Points p = segment_points(seg, s, f);
        const double dx = p.x2 - p.x1, dy = p.y2 - p.y1, length = std::hypot(dx, dy);
        if (length == 0) continue;
        // The normal that points up the page, so that a label above its line comes first.
        double nx = -dy / length, ny = dx / length;
        if (ny > 0) nx = -nx, ny = -ny;
        const double clear = half_width * std::fabs(nx) + half_height * std::fabs(ny) + 2;
        // The box's centre beside the line, and the baseline that puts it there.
        const double cx = p.x1 + at * dx + side * nx * clear, cy = p.y1 + at * dy + side * ny * clear;
        const Box box = text_box(cx, cy - (size.y0 + size.y1) / 2, chars, flag_size, true);
        if (!drawn.free(box)) continue;
        drawn.add(box);
        x = cx;
        y = cy - (size.y0 + size.y1) / 2;
        return true;
      }
    }
  }
  return false;
}

// The suspect observations of data snooping, ranked, with their ti; the labels are placed in the
// order of rank, so that the largest test values get the places nearest their lines' middles.
void write_suspects(std::string& out, const Analysis& a, const SolutionAnalysis& sa, const Frame& f,
                    const std::vector<std::vector<Segment>>& segments, bool labels) {
  const Solution& s = *sa.solution;
  Occupied drawn = drawn_plan(s, f, labels);
  for (size_t rank = 0; rank < sa.snooping.flagged.size(); ++rank) {
    const int t = sa.snooping.flagged[rank];
    const ObservationResult& o = s.observations[t];
    put(out, "<g class=\"flagged\" data-obs=\"%d\"><title>", o.number);
    out += escaped("suspect " + std::to_string(rank + 1) + " of " + std::to_string(sa.snooping.flagged.size()) + "\n" +
                   observation_title(a, t));
    out += "</title>";
    for (const Segment& seg : segments[t]) {
      const Points p = segment_points(seg, s, f);
      put(out, "<line class=\"flag\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", p.x1, p.y1, p.x2, p.y2);
    }
    const std::string label = std::to_string(o.number) + ": ti " + fixed(o.ti, 2);
    double x = 0, y = 0;
    if (label_place(segments[t], s, f, static_cast<double>(label.size()), drawn, x, y))
      put(out, "<text class=\"fl\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", x, y, label.c_str());
    out += "</g>";
  }
}

// Shift arrows of a constraint solution against the first solution.
void write_shifts(std::string& out, const Solution& s, const Solution& first, const Frame& f, double magnification) {
  const auto d = shifts(s, first);
  out += "<g class=\"shift\">";
  for (size_t i = 0; i < s.stations.size(); ++i) {
    if (d[i].first == 0 && d[i].second == 0) continue;
    const double x = f.px(first.stations[i].adjusted[0]), y = f.py(first.stations[i].adjusted[1]);
    put(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" marker-end=\"url(#arrow)\"/>", x, y,
        x + d[i].first * magnification * f.scale, y - d[i].second * magnification * f.scale);
  }
  out += "</g>";
}

// The uncontrolled and the weakly controlled observations of a solution, each kind as one path
// of all their lines over the observations' own, which the pointer passes through to them.
void write_weak_observations(std::string& out, const SolutionAnalysis& sa, const Frame& f,
                             const std::vector<std::vector<Segment>>& segments) {
  const std::vector<ObservationReliability>& r = sa.reliability.observations;
  std::string weak, uncontrolled;
  for (size_t t = 0; t < r.size(); ++t) {
    if (!r[t].weak && !r[t].uncontrolled) continue;
    for (const Segment& seg : segments[t]) {
      const Points p = segment_points(seg, *sa.solution, f);
      put(r[t].uncontrolled ? uncontrolled : weak, "M%.1f %.1f %.1f %.1f", p.x1, p.y1, p.x2, p.y2);
    }
  }
  if (!weak.empty()) out += "<path class=\"weak\" d=\"" + weak + "\"/>";
  if (!uncontrolled.empty()) out += "<path class=\"unc\" d=\"" + uncontrolled + "\"/>";
}

// The relative ellipses of the pairs of a solution at the middles of their lines, at the scale of
// the stations' ellipses; those that fail the tolerance in red.
void write_pair_ellipses(std::string& out, const Analysis& a, const SolutionAnalysis& sa, const Frame& f, const Scales& sc,
                         const std::map<int, int>& index) {
  if (drawn_pairs(sa, a.options, sc.labels) == 0) return;
  const Solution& s = *sa.solution;
  const double k = sc.ellipse * f.scale / 1000;  // mm to px
  const std::string drawn =
      a.options.confidence > 0 ? fixed(a.options.confidence * 100, 1) + " % confidence" : "standard";
  out += "<g class=\"pairs\">";
  for (const PairPrecision& p : sa.pairs) {
    if (!pair_drawn(p, a.options, sc.labels)) continue;
    const StationResult &from = s.stations[static_cast<size_t>(index.at(p.from))],
                        &to = s.stations[static_cast<size_t>(index.at(p.to))];
    const double x = f.px((from.adjusted[0] + to.adjusted[0]) / 2), y = f.py((from.adjusted[1] + to.adjusted[1]) / 2);
    const bool failed = given(p.tolerance_mm) && !p.passed;
    put(out,
        "<ellipse class=\"rel%s\" cx=\"%.1f\" cy=\"%.1f\" rx=\"%.2f\" ry=\"%.2f\" transform=\"rotate(%s %.1f %.1f)\">"
        "<title>",
        failed ? " fail" : "", x, y, std::max(0.3, p.a_mm * k), std::max(0.3, p.b_mm * k),
        fixed(p.azimuth_grad * 0.9 - 90, 2).c_str(), x, y);
    std::string title;
    put(title, "Pair %d\u2013%d, %s m: relative %s ellipse a %.2f  b %.2f mm, azimuth %.4f grad; vertical %.2f mm", p.from,
        p.to, fixed(p.distance_m, 1).c_str(), drawn.c_str(), p.a_mm, p.b_mm, p.azimuth_grad, p.vertical_mm);
    if (given(p.tolerance_mm))
      put(title, "\na %.2f mm against the tolerance %.2f mm: %s", p.tested_a_mm, p.tolerance_mm, p.passed ? "passes" : "FAILS");
    out += escaped(title) + "</title></ellipse>";
  }
  out += "</g>";
}

// Stations of one solution: ellipse, vertical bar, mark and code, with their numbers as the tooltip.
void write_stations(std::string& out, const Analysis& a, const SolutionAnalysis& sa, const Frame& f, const Scales& sc,
                    const std::map<int, int>& index) {
  const Solution& s = *sa.solution;
  const std::vector<int> effects = largest_effects(sa, index);
  out += "<g class=\"stations\">";
  const double k = sc.ellipse * f.scale / 1000;  // mm to px
  for (size_t i = 0; i < s.stations.size(); ++i) {
    const StationResult& st = s.stations[i];
    const PlanEllipse& e = sa.ellipses[i];
    const double x = f.px(st.adjusted[0]), y = f.py(st.adjusted[1]);
    put(out, "<g class=\"station\" data-code=\"%d\"><title>", st.code);
    out += escaped(station_title(st, a.instrument[i], e, sa, effects[i]));
    out += "</title>";
    if (e.present) {
      const double rx = std::max(0.3, e.a * sa.ellipse_factor * k), ry = std::max(0.3, e.b * sa.ellipse_factor * k);
      put(out,
          "<ellipse class=\"ell\" cx=\"%.1f\" cy=\"%.1f\" rx=\"%.2f\" ry=\"%.2f\" transform=\"rotate(%s %.1f %.1f)\"/>",
          x, y, rx, ry, fixed(e.azimuth * 0.9 - 90, 2).c_str(), x, y);
    }
    const double czz = st.cov[2][2];
    if (given(czz) && czz > 0) {
      const double h = std::sqrt(czz) * sa.vertical_factor * k;
      if (h >= 0.5)
        put(out, "<path class=\"vb\" d=\"M%.1f,%.1f V%.1f M%.1f,%.1f h5 M%.1f,%.1f h5\"/>", x + 10, y - h, y + h, x + 7.5,
            y - h, x + 7.5, y + h);
    }
    if (st.fixed) put(out, "<path class=\"fix\" d=\"M%.1f,%.1f l8.7,15 h-17.4 z\"/>", x, y - 10);
    put(out, "<circle class=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"%s\"/>", a.instrument[i] ? "ins" : "tgt", x, y,
        sc.labels ? (a.instrument[i] ? "4.5" : "4") : "2.2");
    if (sc.labels) {
      put(out, "<text x=\"%.1f\" y=\"%.1f\">%d", x + code_dx, y + code_dy, st.code);
      if (st.fixed) put(out, "<tspan class=\"fixl\">%s</tspan>", axis_letters(st.fixed).c_str());
      out += "</text>";
    }
    out += "</g>";
  }
  out += "</g>";
}

// What an MDB means, said once in the tooltip of a line of observations that have one.
const char* const mdb_meaning = "An error smaller than an observation's MDB can pass data snooping unseen.";

// The observations under everything else: one line per observation (an angle: one per ray), the
// observations of a pair side by side. Where the plan is too dense for that (`side_by_side`
// false), they would lie on one another and only the top one could be pointed at: they are one
// line, in the style of the top one, whose tooltip holds them all.
void write_observations(std::string& out, const Analysis& a, const Frame& f, const std::vector<std::vector<Segment>>& segments,
                        bool side_by_side) {
  const SolutionAnalysis& first_analysis = a.solutions.front();
  const Solution& first = *first_analysis.solution;
  const std::vector<ObservationReliability>& reliability = first_analysis.reliability.observations;
  struct Line {
    Points p;
    int type;
    std::string title;
    bool mdb;  // an observation on it has an MDB
  };
  std::vector<Line> lines;
  std::map<std::pair<int, int>, size_t> pair_line;
  for (size_t t = 0; t < first.observations.size(); ++t) {
    if (segments[t].empty()) continue;
    const std::string title = observation_title(a, t);
    const bool mdb = t < reliability.size() && given(reliability[t].mdb);
    for (const Segment& seg : segments[t]) {
      const auto [at, fresh] =
          pair_line.emplace(std::make_pair(std::min(seg.from, seg.to), std::max(seg.from, seg.to)), lines.size());
      if (side_by_side || fresh) {
        lines.push_back({segment_points(seg, first, f), first.observations[t].type, title, mdb});
      } else {
        Line& l = lines[at->second];
        l.type = first.observations[t].type;
        l.title += "\n\n" + title;
        l.mdb = l.mdb || mdb;
      }
    }
  }
  out += "<g class=\"obs\">";
  for (const Line& l : lines) {
    put(out, "<path class=\"o%d\" d=\"M%.1f %.1f %.1f %.1f\"><title>", l.type, l.p.x1, l.p.y1, l.p.x2, l.p.y2);
    out += escaped(l.title);
    if (l.mdb) out += std::string("\n") + mdb_meaning;
    out += "</title></path>";
  }
  out += "</g>";
}

// The picture of every solution in one SVG: the observations once, under the layers of the
// solutions (weak observations, suspects, shifts, relative ellipses, stations, legend), of which
// the selected tab shows one.
void write_plan(std::string& out, const Analysis& a, const Frame& f, const std::vector<Scales>& scales,
                const std::vector<std::vector<Segment>>& segments, const std::map<int, int>& index) {
  const Solution& first = *a.solutions.front().solution;
  const double height = f.top + f.plan_height + margin_bottom + legend_height;
  put(out,
      "<svg class=\"plan\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f "
      "%.0f\">",
      width, height, width, height);
  out +=
      "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
      "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#0b7d3e\"/></marker></defs>";
  put(out, "<rect class=\"paper\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", f.left, f.top, f.plan_width,
      f.plan_height);
  const double extent = std::max(f.plan_width, f.plan_height) / f.scale;
  write_grid(out, f, nice_below(extent / 5));

  write_observations(out, a, f, segments, scales.front().labels);
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    const SolutionAnalysis& sa = a.solutions[v];
    put(out, "<g class=\"sol s%zu\">", v + 1);
    write_weak_observations(out, sa, f, segments);
    write_suspects(out, a, sa, f, segments, scales[v].labels);
    if (scales[v].shift > 0) write_shifts(out, *sa.solution, first, f, scales[v].shift);
    write_pair_ellipses(out, a, sa, f, scales[v], index);
    write_stations(out, a, sa, f, scales[v], index);
    write_legend(out, f, sa, a, scales[v]);
    out += "</g>";
  }
  write_north_arrow(out, f);
  write_scale_bar(out, f);
  out += "</svg>";
}

void write_statistics(std::string& out, const Analysis& a, int view) {
  const SolutionAnalysis& sa = a.solutions[view];
  const Solution& s = *sa.solution;
  const results::Statistics& st = s.statistics;
  const std::string alpha = level(a.options.alpha);
  if (a.options.pre_analysis) {
    put(out,
        "<div class=\"stats\"><h3>A-priori precision</h3><table><tr><th>variance factor \u03c3\u2080\u00b2</th>"
        "<td>1 (a priori)</td></tr><tr><th>degrees of freedom f</th><td>%d</td></tr></table><p class=\"note\">"
        "%s: the observations' values are computed from the planned coordinates; the figures follow from the "
        "geometry and the standard errors alone.</p></div>",
        st.dof, pre_analysis_mark);
    return;
  }
  out += "<div class=\"stats\"><h3>A-posteriori errors</h3><table>";
  put(out, "<tr><th>a-posteriori variance \u03c3\u2080\u00b2</th><td>%s</td></tr>",
      given(st.variance) ? fixed(st.variance, 4).c_str() : "-");
  put(out, "<tr><th>a-posteriori \u03c3\u2080</th><td>%s</td></tr>", given(st.sigma0) ? fixed(st.sigma0, 4).c_str() : "-");
  put(out, "<tr><th>sum of weighted error squares \u03a9</th><td>%.4f</td></tr>", st.omega);
  put(out, "<tr><th>degrees of freedom f</th><td>%d</td></tr></table>", st.dof);

  put(out, "<h3>Global test of the variance factor</h3>");
  if (sa.variance.defined) {
    put(out,
        "<p class=\"rule\">\u03a9 against \u03c7\u00b2 with f = %d, two-sided, \u03b1 = %s</p><table>"
        "<tr><th>\u03a9</th><td>%.4f</td></tr><tr><th>lower bound \u03c7\u00b2(%s; %d)</th><td>%.3f</td></tr>"
        "<tr><th>upper bound \u03c7\u00b2(%s; %d)</th><td>%.3f</td></tr><tr><th>p-value</th><td>%s</td></tr>"
        "<tr><th>verdict</th><td>%s</td></tr></table>",
        st.dof, alpha.c_str(), sa.variance.statistic, level(a.options.alpha / 2).c_str(), st.dof, sa.variance.lower,
        level(1 - a.options.alpha / 2).c_str(), st.dof, sa.variance.upper, escaped(p_text(sa.variance.p_value)).c_str(),
        verdict(sa.variance.accepted));
    if (!sa.variance.accepted)
      put(out, "<p class=\"note\">%s</p>",
          sa.variance.statistic < sa.variance.lower
              ? "The errors are smaller than the a-priori standard errors lead to expect: these are pessimistic."
              : "The errors are larger than the a-priori standard errors allow: a gross error, or optimistic "
                "standard errors.");
  } else {
    out += "<p>Not defined: the network has no redundancy.</p>";
  }

  if (sa.snooping.defined) {
    put(out,
        "<h3>Data snooping</h3><p class=\"rule\">Each ti against Student's t with f \u2212 1 = %d, two-sided, at the "
        "level of the \u0160id\u00e1k rule \u03b1\u2080 = 1 \u2212 (1 \u2212 \u03b1)<sup>1/n</sup> = %.6f "
        "(\u03b1 = %s, n = %d tested observations)</p><table><tr><th>critical value |ti|</th><td>%.3f</td></tr>"
        "<tr><th>observations above it</th><td>%zu</td></tr>",
        sa.snooping.dof, sa.snooping.alpha0, alpha.c_str(), sa.snooping.tested, sa.snooping.critical,
        sa.snooping.flagged.size());
    // The largest test value, so that a user sees how near the critical value the network comes.
    int largest = -1;
    for (size_t t = 0; t < s.observations.size(); ++t)
      if (given(s.observations[t].ti) && (largest < 0 || std::fabs(s.observations[t].ti) > std::fabs(s.observations[largest].ti)))
        largest = static_cast<int>(t);
    if (largest >= 0)
      put(out, "<tr><th>largest |ti|: observation %d</th><td>%.2f</td></tr><tr><th>its p-value</th><td>%s</td></tr>",
          s.observations[largest].number, std::fabs(s.observations[largest].ti),
          escaped(p_text(sa.snooping.p_values[largest])).c_str());
    out += "</table>";
    if (!sa.snooping.flagged.empty()) out += "<p class=\"rule\">They are listed below the plan, ranked.</p>";
  } else if (s.number == 1) {
    out += "<h3>Data snooping</h3><p>Not performed in this run.</p>";
  }

  if (s.number > 1) {
    out += "<h3>Test of the constraints</h3>";
    if (sa.constraint.defined) {
      put(out,
          "<p class=\"rule\">F = ((\u03a9 \u2212 \u03a9\u2080) / k) / (\u03a9\u2080 / f\u2080) against F(k, f\u2080), "
          "\u03b1 = %s</p><table><tr><th>F</th><td>%s</td></tr><tr><th>k, f\u2080</th><td>%d, %d</td></tr>"
          "<tr><th>critical value F(%s; %d, %d)</th><td>%.3f</td></tr><tr><th>p-value</th><td>%s</td></tr>"
          "<tr><th>verdict</th><td>%s</td></tr></table>",
          alpha.c_str(), fixed(sa.constraint.statistic, 2).c_str(), sa.constraint.k, sa.constraint.f0,
          level(1 - a.options.alpha).c_str(), sa.constraint.k, sa.constraint.f0, sa.constraint.critical,
          escaped(p_text(sa.constraint.p_value)).c_str(), verdict(sa.constraint.accepted));
    } else {
      out += "<p>Not defined: the first solution has no errors to compare with.</p>";
    }
  }
  out += "</div>";
}

// The observations above the critical value of data snooping, ranked, in a table as wide as its
// cells need: the page's width, not the statistics' column.
void write_suspect_list(std::string& out, const SolutionAnalysis& sa) {
  if (!sa.snooping.defined || sa.snooping.flagged.empty()) return;
  const Solution& s = *sa.solution;
  put(out,
      "<details open><summary>Suspect observations of this solution, ranked by |ti| (above %s)</summary>"
      "<table class=\"list\"><tr><th>#</th><th>a/a</th><th>from</th><th>to</th><th>type</th><th>error</th><th>ti</th>"
      "<th>p</th></tr>",
      fixed(sa.snooping.critical, 3).c_str());
  for (size_t rank = 0; rank < sa.snooping.flagged.size(); ++rank) {
    const int t = sa.snooping.flagged[rank];
    const ObservationResult& o = s.observations[t];
    put(out,
        "<tr class=\"suspect\" data-obs=\"%d\"><td>%zu</td><td>%d</td><td>%d</td><td>%d</td><td>%s</td>"
        "<td>%s\u00a0%s</td><td>%s</td><td>%s</td></tr>",
        o.number, rank + 1, o.number, o.from, o.to, results::type_name(o.type), fixed(o.error, 2).c_str(),
        results::error_unit(o.type), fixed(o.ti, 2).c_str(), escaped(p_text(sa.snooping.p_values[t])).c_str());
  }
  out += "</table></details>";
}

void write_station_table(std::string& out, const Analysis& a, int view) {
  const SolutionAnalysis& sa = a.solutions[view];
  const Solution& s = *sa.solution;
  out += "<details><summary>Stations of this solution</summary><table class=\"list\"><tr><th>code</th><th>X (m)</th>"
         "<th>Y (m)</th><th>Z (m)</th><th>dX (cm)</th><th>dY (cm)</th><th>dZ (cm)</th><th>\u03c3x (mm)</th>"
         "<th>\u03c3y (mm)</th><th>\u03c3z (mm)</th><th>a (mm)</th><th>b (mm)</th><th>azimuth (grad)</th></tr>";
  for (size_t i = 0; i < s.stations.size(); ++i) {
    const StationResult& st = s.stations[i];
    put(out, "<tr><td>%d</td><td>%s</td><td>%s</td><td>%s</td>", st.code, fixed(st.adjusted[0], 3).c_str(),
        fixed(st.adjusted[1], 3).c_str(), fixed(st.adjusted[2], 3).c_str());
    for (int c = 0; c < 3; ++c) put(out, "<td>%s</td>", given(st.correction[c]) ? fixed(st.correction[c], 2).c_str() : "fixed");
    for (int c = 0; c < 3; ++c)
      put(out, "<td>%s</td>", given(st.cov[c][c]) ? fixed(standard_error(st, c), 2).c_str() : "-");
    const PlanEllipse& e = sa.ellipses[i];
    if (e.present)
      put(out, "<td>%.2f</td><td>%.2f</td><td>%.4f</td></tr>", e.a, e.b, e.azimuth);
    else
      out += "<td>-</td><td>-</td><td>-</td></tr>";
  }
  out += "</table></details>";
}

std::string tab_label(const Solution& s) {
  static const char* const kind[5] = {"", "plane", "horizontal distance", "spatial distance", "horizontal plane"};
  if (s.number == 1) return "1 \u00b7 first adjustment";
  const results::Constraint& c = s.constraints.back();
  std::string points;
  for (size_t p = 0; p < c.points.size(); ++p) points += (p ? c.points.size() == 2 ? "\u2013" : ", " : "") + std::to_string(c.points[p]);
  return std::to_string(s.number) + " \u00b7 + " + kind[c.type] + " " + points;
}

const char* const style_sheet =
    "body{font:14px/1.45 'DejaVu Sans',Verdana,sans-serif;color:#1d1d1d;margin:18px 22px;background:#fff}"
    "h1{font-size:21px;margin:0 0 2px}h2{font-size:16px;margin:4px 0 8px}h3{font-size:14px;margin:14px 0 4px;"
    "border-bottom:1px solid #ccc}p{margin:4px 0}.sub{color:#444;margin-bottom:12px}.mark{color:#7a4b00;font-weight:bold}"
    "input.tab,input#shifts,input#relative{position:absolute;opacity:0;pointer-events:none}"
    "nav{margin-top:8px}nav label{display:inline-block;padding:5px 12px;border:1px solid #aaa;border-bottom:none;"
    "border-radius:5px 5px 0 0;background:#ececec;cursor:pointer;margin-right:3px}"
    "g.sol,div.sol{display:none}div.head{border-top:1px solid #aaa;padding-top:10px}"
    ".layout{display:flex;gap:22px;align-items:flex-start;flex-wrap:wrap}"
    "svg.plan{max-width:100%;height:auto;font-family:'DejaVu Sans',Verdana,sans-serif}"
    ".stats{width:360px;font-size:13px}.stats th{text-align:left;font-weight:normal;padding:1px 8px 1px 0}"
    ".stats td{text-align:right;padding:1px 0 1px 8px}.rule{color:#444;font-size:12px}.note{font-size:12px;color:#7a4b00}"
    "table.list{border-collapse:collapse;font-size:12px;margin-top:4px}table.list th,table.list td{border:1px solid #ccc;"
    "padding:1px 6px;text-align:right;white-space:nowrap}table.list th{background:#f2f2f2}tr.suspect td{color:#b00000}"
    "b.ok{color:#0b6b2a}b.no{color:#b00000}details{margin-top:10px}summary{cursor:pointer;font-weight:bold}"
    ".paper{fill:#fff;stroke:#777;stroke-width:1}.grid line{stroke:#e3e3e3;stroke-width:1}"
    ".grid text{font-size:10px;fill:#666}.axis{font-size:11px;fill:#444}"
    ".o1{stroke:#1f5fbf;stroke-width:1}.o2{stroke:#2e9e44;stroke-width:1;stroke-dasharray:7 3}"
    ".o3{stroke:#222;stroke-width:1.5}.o4{stroke:#8e44ad;stroke-width:1.3;stroke-dasharray:10 3 2 3}"
    ".o5{stroke:#e67e22;stroke-width:1.4;stroke-dasharray:2 2}.o6{stroke:#8b5a2b;stroke-width:1.3;"
    "stroke-dasharray:8 2 2 2 2 2}.obs path:hover{stroke-width:4}"
    ".flag{stroke:#ff1a1a;stroke-opacity:.38;stroke-width:9;stroke-linecap:round}"
    ".fl{font-size:11px;font-weight:bold;fill:#c00000;paint-order:stroke;stroke:#fff;stroke-width:3px}"
    ".shift line,line.shift{stroke:#0b7d3e;stroke-width:1.6}text.shift{fill:#1d1d1d;stroke:none}"
    ".ell{fill:#d01c1c;fill-opacity:.10;stroke:#d01c1c;stroke-width:1.3}.vb{stroke:#0a7f8f;stroke-width:2;fill:none}"
    ".ins{fill:#111;stroke:#fff;stroke-width:1}.tgt{fill:#fff;stroke:#111;stroke-width:1.5}"
    ".fix{fill:none;stroke:#c00000;stroke-width:1.6}"
    ".station text{font-size:13px;font-weight:bold;fill:#111;paint-order:stroke;stroke:#fff;stroke-width:3px;"
    "stroke-linejoin:round}.fixl{fill:#c00000;font-weight:normal;font-size:11px}"
    ".station:hover .ell{fill-opacity:.3}.north path{fill:#111}.north text{font-size:14px;font-weight:bold}"
    ".bar .b{fill:#111}.bar .w{fill:#fff;stroke:#111;stroke-width:.8}.bar text{font-size:10px;fill:#222}"
    ".legend text{font-size:12px;fill:#222}.legend .frame{fill:#fafafa;stroke:#bbb}"
    "#shifts:not(:checked)~* g.shift{display:none}@media print{nav,.toggle{display:none}}"
    ".weak{stroke:#f0a000;stroke-opacity:.5;stroke-width:6;fill:none;pointer-events:none}"
    ".unc{stroke:#7b1fa2;stroke-opacity:.6;stroke-width:6;stroke-dasharray:3 3;fill:none;pointer-events:none}"
    ".rel{fill:#3949ab;fill-opacity:.08;stroke:#3949ab;stroke-width:1.1;stroke-dasharray:4 2}"
    ".rel.fail{fill:#d01c1c;fill-opacity:.25;stroke:#b00000;stroke-width:2.2;stroke-dasharray:none}"
    "g.pairs ellipse:hover{fill-opacity:.4}#relative:not(:checked)~* g.pairs{display:none}"
    ".toggle label{cursor:pointer;margin-right:18px}#shifts:checked~* label[for=shifts]::before,"
    "#relative:checked~* label[for=relative]::before{content:'\\2611  '}#shifts:not(:checked)~* label[for=shifts]::before,"
    "#relative:not(:checked)~* label[for=relative]::before{content:'\\2610  '}"
    ".panels{display:flex;flex-wrap:wrap;gap:10px 28px;align-items:flex-start}.panel{max-width:620px;font-size:13px}"
    ".panel table{margin-top:2px}.panel th{text-align:left;font-weight:normal;padding:1px 8px 1px 0}"
    ".panel td{text-align:right}.panel th,.panel td{white-space:nowrap}table.list td.l{text-align:left}.warn{color:#b00000;font-weight:bold}.good{color:#006400;font-weight:bold}";

}  // namespace

PlanScale plan_scale(const Analysis& a) {
  const Solution& first = *a.solutions.front().solution;
  const Frame frame = plan_frame(first);
  const double area = frame.plan_width * frame.plan_height / (frame.scale * frame.scale);
  PlanScale p;
  p.spacing = std::sqrt(area / static_cast<double>(first.stations.size()));
  for (size_t v = 0; v < a.solutions.size(); ++v) p.ellipse.push_back(ellipse_magnification(a, v, p.spacing));
  return p;
}

std::string html_page(const Analysis& a, const std::string& more) {
  const results::Report& r = a.run->report;
  const Solution& first = *a.solutions.front().solution;
  std::string out;
  out.reserve(1 << 20);
  std::map<int, int> index;
  for (size_t i = 0; i < first.stations.size(); ++i) index[first.stations[i].code] = static_cast<int>(i);
  const Frame frame = plan_frame(first);
  const PlanScale plan = plan_scale(a);
  const double spacing = plan.spacing;
  Scales scales;
  // Where the stations stand closer than about 30 px, their codes are left to the tooltips.
  scales.labels = spacing * frame.scale >= 30;
  const auto segments = observation_segments(first, index, scales.labels ? bundle_gap : 0);

  const std::string name = escaped(results::readable_name(r.project));
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  out += name + " \u2013 GEOFIT3 network</title><style>";
  out += style_sheet;
  // One rule per solution shows its layers and blocks and marks its tab.
  for (size_t v = 1; v <= a.solutions.size(); ++v)
    put(out,
        "#t%zu:checked~* g.s%zu{display:inline}#t%zu:checked~div.s%zu,#t%zu:checked~* div.s%zu{display:block}"
        "#t%zu:checked~nav label[for=t%zu]{background:#fff;font-weight:bold}",
        v, v, v, v, v, v, v, v);
  out += "</style></head><body>\n";
  put(out, a.options.pre_analysis ? "<h1>%s \u2013 pre-analysis of the planned 3-D network</h1>"
                                  : "<h1>%s \u2013 adjustment of the 3-D network</h1>",
      name.c_str());
  if (a.options.pre_analysis) put(out, "<p class=\"mark\">%s</p>", pre_analysis_mark);
  std::string frame_text;
  if (r.free_network) {
    frame_text = "inner constraints (free network)";
  } else {
    frame_text = "fixed coordinates:";
    for (const results::FixedPoint& p : r.fixed_points) frame_text.append(1, ' ').append(std::to_string(p.code)).append(p.letters);
  }
  put(out,
      "<p class=\"sub\">Reference frame: %s \u00b7 rank deficiency %d \u00b7 %zu stations, %zu observations \u00b7 "
      "%zu solution%s \u00b7 tests at \u03b1 = %s</p>\n",
      frame_text.c_str(), r.rank_deficiency, first.stations.size(), first.observations.size(), a.solutions.size(),
      a.solutions.size() == 1 ? "" : "s", level(a.options.alpha).c_str());
  for (size_t v = 1; v <= a.solutions.size(); ++v)
    put(out, "<input type=\"radio\" class=\"tab\" name=\"view\" id=\"t%zu\"%s>", v, v == 1 ? " checked" : "");
  out += "<input type=\"checkbox\" id=\"shifts\" checked><input type=\"checkbox\" id=\"relative\" checked><nav>";
  for (size_t v = 1; v <= a.solutions.size(); ++v)
    put(out, "<label for=\"t%zu\">%s</label>", v, escaped(tab_label(*a.solutions[v - 1].solution)).c_str());
  out += "</nav>\n";

  std::vector<Scales> view_scales(a.solutions.size(), scales);
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    const Solution& s = *a.solutions[v].solution;
    view_scales[v].ellipse = plan.ellipse[v];
    if (s.number > 1) {
      double largest = 0;
      for (const auto& d : shifts(s, first)) largest = std::max(largest, std::hypot(d.first, d.second));
      view_scales[v].shift = largest > 0 ? nice_below(spacing / 3 / largest) : 0;
    }
    put(out, "<div class=\"sol s%zu head\" data-solution=\"%d\">", v + 1, s.number);
    if (s.number == 1) {
      out += "<h2>Solution 1: the first adjustment, no constraint</h2>";
    } else {
      put(out, "<h2>Solution %d: the constraints in force</h2><ol>", s.number);
      for (const results::Constraint& c : s.constraints) out += "<li>" + escaped(c.text) + "</li>";
      out += "</ol>";
    }
    const bool pairs = drawn_pairs(a.solutions[v], a.options, view_scales[v].labels) > 0;
    if (view_scales[v].shift > 0 || pairs) {
      out += "<p class=\"toggle\">";
      if (view_scales[v].shift > 0) out += "<label for=\"shifts\">show or hide the shift arrows</label>";
      if (pairs) out += "<label for=\"relative\">show or hide the relative ellipses of the pairs</label>";
      out += "</p>";
    }
    out += "</div>";
  }
  out += "<div class=\"layout\">";
  write_plan(out, a, frame, view_scales, segments, index);
  out += "<div class=\"statsbox\">";
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    put(out, "<div class=\"sol s%zu\">", v + 1);
    write_statistics(out, a, static_cast<int>(v));
    out += "</div>";
  }
  out += "</div></div>\n";
  out += more;
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    put(out, "<div class=\"sol s%zu\">", v + 1);
    write_suspect_list(out, a.solutions[v]);
    // Reliability in one column, the variance factors and the pairs in the other.
    out += "<div class=\"panels\">";
    page::write_reliability_panel(out, a, static_cast<int>(v));
    out += "<div>";
    page::write_variance_factor_panel(out, a, static_cast<int>(v));
    page::write_pair_panel(out, a, static_cast<int>(v));
    out += "</div></div>";
    write_station_table(out, a, static_cast<int>(v));
    out += "</div>\n";
  }
  if (a.options.pre_analysis)
    put(out,
        "<p class=\"rule\">Written by geofit3-design from %s.cor and %s.obn. Hover over a station or an observation "
        "for its numbers.</p>\n</body></html>\n",
        name.c_str(), name.c_str());
  else
    put(out,
        "<p class=\"rule\">Written by geofit3-view from %s.sl1, %s.cor and %s.obn. Hover over a station or an "
        "observation for its numbers.</p>\n</body></html>\n",
        name.c_str(), name.c_str(), name.c_str());
  return out;
}

}  // namespace geofit::view
