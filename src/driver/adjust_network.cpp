// The computation of a run (adjust_network): the steps from reading the project to the report of
// its last solution, which the program and its companions' recomputation share.
#include "state/globals.h"
#include "driver/run.h"
#include "quality/quality.h"
#include "report/report.h"
#include "solution/solution.h"

namespace geofit {

void adjust_network(const std::function<void()>& after_solution, VarianceFactor factor) {
  read_project();
  observation_pass();
  eliminate_orientations();
  constr3();
  complete_solution();
  first_label();
  for (;;) {
    wri_cor();
    if (nc == 0) snoop = mes_dasn();
    adjusted_observations();
    if (factor == VarianceFactor::a_priori) sa2 = 1;
    accuracy_section();
    if (after_solution) after_solution();
    if (nc > 0) pause_after_cycle();
    if (!next_constraint()) break;
  }
}

}  // namespace geofit
