// Instrument stations (find_instrument_stations).
//
// Lists in stat_ins the stations from which directions, angles or zenith
// angles were observed, in the order of their first such record.
#include <vector>

#include "formats/formats.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

void find_instrument_stations() {
  std::vector<int16> temp(n1_max + 1, 0);
  std::FILE* file = open_project_file(fname2);
  ObservationRecord o;
  int16 count = 0;
  while (file && read_obs_record(file, o)) {
    if (is_angle(o.code) && o.from >= 1 && o.from <= n1_max && temp[o.from] == 0 && count < nstp) {
      temp[o.from] = 1;
      stat_ins[++count] = static_cast<int16>(o.from);
    }
  }
  if (file) std::fclose(file);
}

}  // namespace geofit
