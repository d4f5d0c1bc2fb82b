// Files of a run (create_run_files, note_created, clean_up).
//
// The report file (written as a draft, see state/created_files.cpp) and the scratch files of a run.
// The cleanup, like an interrupt, removes only the files this run has created; a file of the same
// name that was there before and that the run never wrote stays (a "tempora5" beside a project
// without directions). A leftover constraint list of an interrupted earlier run is removed first,
// so that the list always holds this run's constraints only; from then on the directory lock
// makes every "contest" there this run's own.
#include <cstdio>
#include <vector>

#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

void create_empty(const char* name, const char* mode) {
  std::FILE* file = std::fopen(name, mode);
  if (!file) throw Failure{std::string("The scratch file <") + name + "> cannot be created"};
  note_created(name);
  std::fclose(file);
}

}  // namespace

void create_run_files() {
  std::remove("contest");
  note_created("contest");  // created later by the first accepted constraint
  const std::string draft = draft_name(fname3);
  if (replaceable(fname3)) fptr6 = std::fopen(draft.c_str(), "w");
  if (!fptr6) throw Failure{"The report file <" + fname3 + "> cannot be created"};
  note_created(draft);
  keep_at_finish(fname3);
  create_empty("tempora1", "w");
  for (const char* name : {"tempora2", "tempora3", "tempora4"}) create_empty(name, "wb");
  std::FILE* c22 = std::fopen("c_____22", "w");
  if (!c22) throw Failure{"The scratch file <c_____22> cannot be created"};
  note_created("c_____22");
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
