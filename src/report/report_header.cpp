// Report header (first_label).
//
// Beginning of the report file, up to the column headings of the coordinate table.
//
// Purpose
//   Writes the banner with the model assumptions, the project name, the reference-frame
//   definition, the rank deficiency of the network, the legend of the observation-type codes,
//   the heading of the first solution and the headings of the coordinate table, whose rows
//   wri_cor writes next.
// Globals read
//   fptr6        open, empty report file; written, neither flushed nor closed
//   projectname  project name, at most 8 characters
//   icon         1 fixed coordinates, 2 inner constraints; any other value writes no definition
//   total_number_of_fix_points, fix_point, fix_cor
//                fixed points (station codes) and their fix types 1 .. 7, for icon = 1
//   iflag        rank deficiency of the network itself (4 .. 7), printed for both options
// Failure
//   None. A fix type outside 1 .. 7 writes its point code without letters.
#include <cstdio>
#include <string>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "state/globals.h"
#include "report/report.h"

namespace geofit {

namespace text = report_text;

static void write_fixed_points() {
  print_line(fptr6, text::fixed_frame);
  std::fprintf(fptr6, "%s", text::fixed_points);
  // The lists hold nine points; a larger count cannot name any further point.
  const int count = total_number_of_fix_points;
  for (int t = 1; t <= count && t <= text::max_fixed_points; ++t) {
    std::fprintf(fptr6, text::fixed_point, fix_point[t]);
    const int type = fix_cor[t];
    if (type >= 1 && type <= 7) std::fprintf(fptr6, "%s", text::fix_type_letters[type]);
  }
  // A single point is ended by the newline that opens the rank-deficiency line; the entry form
  // never lets a tenth point in, so no fill is defined beyond nine.
  const int head = static_cast<int>(sizeof text::fixed_points) - 1;
  if (count >= 2 && count <= text::max_fixed_points) {
    std::fprintf(fptr6, "%*s\n", text::fixed_points_width - head - 6 * count, "");
  }
}

void first_label() {
  const std::string rule85(text::banner_rule, '_');
  const std::string rule78(text::legend_rule, '_');
  print_line(fptr6, rule85.c_str());
  print_line(fptr6, "");
  print_line(fptr6, text::title);
  print_line(fptr6, "");
  for (const char* assumption : text::model) print_line(fptr6, assumption);
  print_line(fptr6, rule85.c_str());
  print_line(fptr6, "");
  print_line(fptr6, text::project_name, projectname.c_str());

  std::fprintf(fptr6, "%s", text::frame_definition);
  if (icon == fixed_coordinates) write_fixed_points();
  if (icon == inner_constraints) print_line(fptr6, text::free_frame);
  std::fprintf(fptr6, "\n");
  print_line(fptr6, text::rank_deficiency, iflag);

  print_line(fptr6, rule78.c_str());
  print_line(fptr6, "");
  print_line(fptr6, text::legend);
  print_line(fptr6, "");
  for (int code = 1; code <= 6; ++code) print_line(fptr6, text::legend_codes[code]);
  print_line(fptr6, "");
  print_line(fptr6, rule78.c_str());
  print_line(fptr6, "");

  print_line(fptr6, text::first_solution);
  print_line(fptr6, "");
  print_line(fptr6, "");
  print_line(fptr6, text::normal_equations, 1);
  print_line(fptr6, "");
  print_line(fptr6, text::table_station);
  print_line(fptr6, text::table_adjusted);
  print_line(fptr6, text::first_table_axes);
  print_line(fptr6, text::first_table_units);
  print_line(fptr6, "");
}

}  // namespace geofit
