// Files a run creates (note_created, remove_created_files) and the drafts of its results
// (draft_name, replaceable, keep_at_finish, keep_results, discard_results).
//
// Every file the run creates is noted, so that the cleanup and an interrupt remove those and no
// other file of the same name that was there before.
// The report and the final file are written under a draft name beside them and take the place
// of the earlier files only when the run finishes, so that a run that does not finish (a failure, an interrupt, end of input before
// the report is complete) leaves the earlier results as they were.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"

namespace geofit {
namespace {

std::vector<std::string> created;  // in the order of their creation
std::vector<std::string> to_keep;  // final names whose complete drafts wait for the finish

}  // namespace

void note_created(const std::string& name) {
  if (std::find(created.begin(), created.end(), name) != created.end()) return;
  created.push_back(name);
  con::remove_on_interrupt(name);
}

void remove_created_files() {
  for (const std::string& name : created) std::remove(name.c_str());  // a kept draft is gone
  created.clear();
  con::remove_nothing_on_interrupt();
}

std::string draft_name(const std::string& name) { return name + ".new"; }

// The rename that puts a draft in place would also replace a write-protected file, and cannot
// replace a directory: both are refused before the draft is written, as writing the file in place
// would have been.
bool replaceable(const std::string& name) {
  std::error_code ignored;
  if (!std::filesystem::exists(name, ignored)) return true;
  return !std::filesystem::is_directory(name, ignored) && access(name.c_str(), W_OK) == 0;
}

void keep_at_finish(const std::string& name) { to_keep.push_back(name); }

void keep_results() {
  const std::vector<std::string> names = std::move(to_keep);
  to_keep.clear();
  if (fptr6 && (std::fflush(fptr6) != 0 || std::ferror(fptr6)))
    throw Failure{"The report file <" + fname3 + "> cannot be written (disk full?)"};
  // An interrupt waits until every result is in place, so that none is kept without the others.
  con::hold_interrupts(true);
  std::string failed;
  for (const std::string& name : names)
    if (std::rename(draft_name(name).c_str(), name.c_str()) != 0 && failed.empty()) failed = name;
  con::hold_interrupts(false);
  if (!failed.empty()) throw Failure{"The file <" + failed + "> cannot be replaced"};
}

void discard_results() { to_keep.clear(); }

}  // namespace geofit
