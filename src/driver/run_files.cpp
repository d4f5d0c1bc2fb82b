// Files of a run (create_run_files, note_created, clean_up).
//
// The report file (written as a draft, see state/created_files.cpp) and the scratch files of a run.
// The cleanup, like an interrupt, removes only the files this run has created; a file of the same
// name that was there before and that the run never wrote stays (a "tempora5" beside a project
// without directions). A leftover constraint list of an interrupted earlier run is removed first,
// so that the list always holds this run's constraints only; from then on the directory lock
// makes every "contest" there this run's own. Every name the run will write is checked before the
// first file is made, so that a link or a special file in the way stops the run with nothing
// created.
#include <cstdio>
#include <vector>

#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

std::FILE* create_scratch(const char* name, const char* mode) {
  std::FILE* file = create_run_file(name, mode);
  if (!file) throw Failure{std::string("The scratch file <") + name + "> cannot be created"};
  return file;
}

}  // namespace

void create_run_files() {
  std::vector<std::string> names(std::begin(scratch_file_names), std::end(scratch_file_names));
  names.push_back(draft_name(fname3));
  names.push_back(draft_name(fname4));
  check_run_file_names(names);
  std::remove("contest");
  note_created("contest");  // created later by the first accepted constraint
  if (replaceable(fname3)) fptr6 = create_run_file(draft_name(fname3), "w");
  if (!fptr6) throw Failure{"The report file <" + fname3 + "> cannot be created"};
  keep_at_finish(fname3);
  std::fclose(create_scratch("tempora1", "w"));
  for (const char* name : {"tempora2", "tempora3", "tempora4"}) std::fclose(create_scratch(name, "wb"));
  std::FILE* c22 = create_scratch("c_____22", "w");
  std::fprintf(c22, "%s         ", fname3.c_str());
  std::fclose(c22);
}

void clean_up(bool finished) {
  if (finished)
    keep_results();
  else
    discard_results();
  if (fptr4) std::fclose(fptr4);
  if (fptr5) std::fclose(fptr5);
  if (fptr6) std::fclose(fptr6);
  fptr4 = fptr5 = fptr6 = nullptr;
  remove_created_files();
  reset_globals();
}

}  // namespace geofit
