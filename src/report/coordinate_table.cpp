// Coordinate table (wri_cor).
//
// Rows of the coordinate table; the adjusted coordinates of the last solution.
//
// Purpose
//   For every station, in the order of the coordinate file, forms the adjusted coordinates from
//   the approximate ones and the corrections, and writes an empty line, the approximate
//   coordinates and a second line with the adjusted coordinates and the corrections. The
//   correction of a fixed coordinate is left blank so that the others keep their columns; a
//   station fixed in all three coordinates has no second line.
// Globals read
//   fptr6       open report file, just after the table headings
//   n1, idst    number of stations; station code of each index
//   x, y, z     approximate coordinates, m
//   xs          corrections of the unknowns 3i-2 (x), 3i-1 (y), 3i (z), cm
//   icon, kct, nfs  the fixed coordinates (station_fixed_mask)
// Globals written
//   xf, yf, zf  adjusted coordinates, m, indices 1 .. n1 (the arrays hold n1 + 1 elements)
// Failure
//   None.
#include <cstdio>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "state/globals.h"
#include "report/report.h"

namespace geofit {

void wri_cor() {
  for (int st = 1; st <= n1; ++st) xf[st] = yf[st] = zf[st] = 0;
  for (int st = 1; st <= n1; ++st) {
    std::fprintf(fptr6, "\n");
    print_line(fptr6, report_text::approximate_row, idst[st], x[st], y[st], z[st]);
    xf[st] = x[st] + xs[3 * st - 2] / 100;
    yf[st] = y[st] + xs[3 * st - 1] / 100;
    zf[st] = z[st] + xs[3 * st] / 100;

    // A station fixed in all three coordinates has no second line.
    const int mask = station_fixed_mask(st);
    if (mask == 7) continue;
    // The free corrections move to the front; a format ignores the values it does not convert.
    real free[3] = {0, 0, 0};
    int count = 0;
    for (int c = 0; c < 3; ++c) {
      if ((mask & (1 << c)) == 0) free[count++] = xs[3 * st - 2 + c];
    }
    print_line(fptr6, report_text::adjusted_row[mask], xf[st], yf[st], zf[st], free[0], free[1], free[2]);
  }
}

}  // namespace geofit
