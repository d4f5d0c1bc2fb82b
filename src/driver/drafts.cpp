// draft_name, replaceable, keep_at_finish, keep_results and discard_results: the report and the final file are
// written under a draft name beside them and take the place of the earlier files only when the
// run finishes, so that a run that does not finish (a failure, an interrupt, end of input before
// the report is complete) leaves the earlier results as they were.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/failure.h"
#include "driver/globals.h"
#include "driver/run.h"
#include "platform/console.h"

namespace geofit {
namespace {

std::vector<std::string> to_keep;  // final names whose complete drafts wait for the finish

}  // namespace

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
