// The fixed coordinates of a station (station_fixed_mask).
//
// Which coordinates of a station (its index) the datum holds fixed: the unknowns nfs[1 .. kct] of the
// fixed coordinates; none with inner constraints, whose kct counts the datum conditions instead.
#include <algorithm>

#include "formats/formats.h"
#include "state/globals.h"
#include "report/report.h"

namespace geofit {

int station_fixed_mask(int station) {
  if (icon != fixed_coordinates) return 0;
  const long count = std::min<long>(kct, static_cast<long>(nfs.size()) - 1);
  return fixed_mask(&nfs[1], count, station);
}

}  // namespace geofit
