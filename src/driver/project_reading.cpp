// Reading of a project (read_project).
//
// The first pass over both input files, the working arrays sized from its counts,
// and the loading of the stations and of the list of instrument stations.
#include "driver/run.h"

namespace geofit {

void read_project() {
  search_files();
  allocate_arrays();
  load_stations();
  find_instrument_stations();
}

}  // namespace geofit
