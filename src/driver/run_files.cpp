// Files of a run (create_run_files, clean_up).
//
// create_run_files and clean_up: the report file and the scratch files of a run. A leftover
// constraint list of an interrupted earlier run is removed first, so that the list always holds
// this run's constraints only.
#include <cstdio>

#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

const char* const scratch_files[] = {"tempora1", "tempora2", "tempora3", "tempora4", "c_____22"};
bool report_created = false;

void create_empty(const char* name, const char* mode) {
  std::FILE* file = std::fopen(name, mode);
  if (!file) throw Failure{std::string("The scratch file <") + name + "> cannot be created"};
  std::fclose(file);
}

}  // namespace

void create_run_files() {
  std::remove("contest");
  fptr6 = std::fopen(fname3.c_str(), "w");
  if (!fptr6) throw Failure{"The report file <" + fname3 + "> cannot be created"};
  report_created = true;
  con::remove_on_interrupt({"tempora1", "tempora2", "tempora3", "tempora4", "tempora5", "c_____22", "contest", fname3});
  create_empty("tempora1", "w");
  for (const char* name : {"tempora2", "tempora3", "tempora4"}) create_empty(name, "wb");
  std::FILE* c22 = std::fopen("c_____22", "w");
  if (!c22) throw Failure{"The scratch file <c_____22> cannot be created"};
  std::fprintf(c22, "%s         ", fname3.c_str());
  std::fclose(c22);
}

void clean_up(bool finished) {
  bool had_directions = l[1] != 0;
  if (fptr4) std::fclose(fptr4);
  if (fptr5) std::fclose(fptr5);
  if (fptr6) std::fclose(fptr6);
  fptr4 = fptr5 = fptr6 = nullptr;
  if (report_created) {
    for (const char* name : scratch_files) std::remove(name);
    if (had_directions) std::remove("tempora5");
    std::remove("contest");
    if (!finished) std::remove(fname3.c_str());
  }
  report_created = false;
  con::remove_on_interrupt({});
  reset_globals();
}

}  // namespace geofit
