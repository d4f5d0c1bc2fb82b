// Loading of the stations (load_stations).
//
// Reads the coordinate file again into x, y, z by station index (the order of the
// file) and fills the code-index tables idst and idinv.
#include "formats/formats.h"
#include "state/created_files.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

void load_stations() {
  std::FILE* file = open_project_file(fname1);
  int code;
  for (int16 index = 1; file && index <= n1 && read_station_record(file, code, x[index], y[index], z[index]); ++index) {
    if (code < 1 || code > n1_max) break;  // the file changed since it was checked
    idst[index] = static_cast<int16>(code);
    idinv[code] = index;
  }
  if (file) std::fclose(file);
}

}  // namespace geofit
