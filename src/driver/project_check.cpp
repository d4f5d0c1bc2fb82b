// Check of a project (check_project).
//
// Both input files read completely before anything is created, by the check that the companions
// run too (formats/project_check.cpp); a refused project ends the run with its file, line and
// fault. On return both files are rewound for the first pass.
#include "formats/formats.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"

namespace geofit {

void check_project() {
  try {
    check_project_files(fptr4, fname1, fptr5, fname2);
  } catch (const Refused& refused) {
    throw Failure{refused.what()};
  }
  std::rewind(fptr4);
  std::rewind(fptr5);
}

}  // namespace geofit
