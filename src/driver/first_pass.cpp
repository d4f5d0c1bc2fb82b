// First pass (search_files).
//
// The first pass over both input files. Counts the stations (n1) and finds the
// largest code (n1_max) in the coordinate file; counts the direction sets (nd), the largest set
// number (nd_max) and the instrument stations (nstp) in the observation file. On entry fptr4 and
// fptr5 are open (and checked); on return both are closed.
#include <vector>

#include "formats/formats.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

void search_files() {
  n1 = 0;
  n1_max = 0;
  int code;
  real xx, yy, zz;
  // The bounds hold for a checked file; a file changed since its check stops the count, and the
  // observation pass then tells the user.
  while (read_station_record(fptr4, code, xx, yy, zz) && code >= 1 && code <= 32767 && n1 < 32767) {
    ++n1;
    if (n1 == 1 || code > n1_max) n1_max = static_cast<int16>(code);
  }
  std::fclose(fptr4);
  fptr4 = nullptr;

  std::vector<char> has_directions(n1_max + 1, 0), is_instrument(n1_max + 1, 0);
  nd = 0;
  nd_max = 0;
  nstp = 0;
  ObservationRecord o;
  while (read_obs_record(fptr5, o) && o.from >= 1 && o.from <= n1_max && o.third <= 32767) {
    if (o.code == horizontal_direction && !has_directions[o.from]) {
      has_directions[o.from] = 1;
      ++nd;
      if (o.third > nd_max) nd_max = static_cast<int16>(o.third);
    }
    if (is_angle(o.code) && !is_instrument[o.from]) {
      is_instrument[o.from] = 1;
      ++nstp;
    }
  }
  std::fclose(fptr5);
  fptr5 = nullptr;
}

}  // namespace geofit
