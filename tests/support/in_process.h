// The steps of a run called in-process on a project in the current directory, with the answers
// of the dialogs scripted, so that a test can look at the globals and the report afterwards.
#pragma once
#include <stdexcept>
#include <string>

#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"
#include "report/report.h"
#include "solution/solution.h"

// Loads NAME and forms its normal equations, the orientation unknowns eliminated. The report
// file and the scratch files exist afterwards.
inline void prepare_project(const std::string& name) {
  using namespace geofit;
  reset_globals();
  projectname = name;
  if (!open_project_files()) throw std::runtime_error("no project " + name);
  check_project();
  create_run_files();
  read_project();
  observation_pass();
  eliminate_orientations();
}

// prepare_project, then the solution with the datum that `answers` give to the reference-frame
// dialog.
inline void solve_project(const std::string& name, const std::string& answers) {
  using namespace geofit;
  prepare_project(name);
  con::open_script(answers);
  constr3();
  complete_solution();
}

// The first adjustment's report, up to and with the accuracy section (no data snooping).
inline void write_first_report() {
  using namespace geofit;
  first_label();
  wri_cor();
  snoop = 0;
  adjusted_observations();
  accuracy_section();
}
