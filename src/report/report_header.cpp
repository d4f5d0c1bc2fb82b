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

#include "state/globals.h"
#include "report/report.h"

namespace geofit {

// Fixed-points line: R9 (47 characters), 6 per point, filled to 104 characters.
static constexpr int fixed_line_head = 47;
static constexpr int fixed_line_width = 104;
static constexpr int max_fixed_points = 9;

static void write_fixed_points() {
  static const char* const letters[8] = {"", "x  ", "y  ", "z  ", "xy ", "xz ", "yz ", "xyz"};
  std::fprintf(fptr6, " Fixed Coordinates                       \n");
  std::fprintf(fptr6, "                                 Fixed points: ");
  // The lists hold nine points; a larger count cannot name any further point.
  const int count = total_number_of_fix_points;
  for (int t = 1; t <= count && t <= max_fixed_points; ++t) {
    std::fprintf(fptr6, "%3d", fix_point[t]);
    const int type = fix_cor[t];
    if (type >= 1 && type <= 7) std::fprintf(fptr6, "%s", letters[type]);
  }
  // A single point is ended by the newline that opens the rank-deficiency line; the entry form
  // never lets a tenth point in, so no fill is defined beyond nine.
  if (count >= 2 && count <= max_fixed_points) {
    std::fprintf(fptr6, "%*s\n", fixed_line_width - fixed_line_head - 6 * count, "");
  }
}

void first_label() {
  const std::string rule85(85, '_');
  const std::string rule78(78, '_');
  std::fprintf(fptr6, "%s\n\n", rule85.c_str());
  std::fprintf(fptr6,
               " ADJUSTMENT OF 3D SURVEYING NETWORK IN A LOCAL CARTESIAN (Oxyz) COORDINATE SYSTEM  \n\n");
  std::fprintf(fptr6,
               "  - the z vertical axis concides with the direction of the local gravity vector             \n");
  std::fprintf(fptr6,
               "  - the xy plane        concides with the local horizontal plane in the network area       \n");
  std::fprintf(fptr6,
               "  - the instrument's levelling errors are not estimated through the math model       \n");
  std::fprintf(fptr6, "%s\n\n", rule85.c_str());
  std::fprintf(fptr6, " (*) PROJECT NAME: %8s                                                     \n",
               projectname.c_str());

  std::fprintf(fptr6, " (*) REFERENCE FRAME DEFINITION:");
  if (icon == 1) write_fixed_points();
  if (icon == 2) std::fprintf(fptr6, " Inner Constraints (FREE NETWORK)       \n");
  std::fprintf(fptr6, "\n     The rank deficiency in this network is: %d\n", iflag);

  std::fprintf(fptr6, "%s\n\n", rule78.c_str());
  std::fprintf(fptr6, "  Internal code numbers for the identification of the observation type:\n\n");
  std::fprintf(fptr6, "   1:  horizontal direction\n");
  std::fprintf(fptr6, "   2:  horizontal angle\n");
  std::fprintf(fptr6, "   3:  horizontal distance\n");
  std::fprintf(fptr6, "   4:  spatial (3d) distance\n");
  std::fprintf(fptr6, "   5:  zenith angle\n");
  std::fprintf(fptr6, "   6:  height differences\n");
  std::fprintf(fptr6, "\n");
  std::fprintf(fptr6, "%s\n\n", rule78.c_str());

  std::fprintf(fptr6, " 1. FIRST SOLUTION (No Geometrical constraint has been tested)\n\n\n");
  std::fprintf(fptr6, " 1.1 SOLUTION OF THE NORMAL EQUATIONS:\n\n");
  std::fprintf(fptr6,
               "  Station          Approximate  Coordinates               Corrections\n"
               "                     Adjusted Coordinates\n");
  std::fprintf(fptr6, "                 X            Y            Z         dX      dY       dZ\n");
  std::fprintf(fptr6, "                (m)          (m)          (m)       (cm)    (cm)     (cm)\n\n");
}

}  // namespace geofit
