// Files a run creates (create_run_file, open_run_file, check_run_file_names, run_file_names,
// note_created, remove_created_files) and the drafts of its results (draft_name, replaceable,
// keep_at_finish, keep_results, discard_results).
//
// Every file the run creates is noted, so that the cleanup and an interrupt remove those and no
// other file of the same name that was there before.
// The report and the final file are written under a draft name beside them and take the place
// of the earlier files only when the run finishes, so that a run that does not finish (a failure, an interrupt, end of input before
// the report is complete) leaves the earlier results as they were.
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

// The open flags of an fopen mode of the run's files.
int open_flags(const char* mode) {
  return mode[0] == 'r' ? O_RDONLY : mode[0] == 'a' ? O_WRONLY | O_APPEND | O_CREAT : O_WRONLY | O_CREAT | O_EXCL;
}

// The descriptor as a stream, once it is known to be a regular file (with one name, for a file
// the run appends to), or a directory where `directory_too` (the check of a project names it as a
// file that cannot be read); the descriptor is closed otherwise.
std::FILE* regular_stream(int fd, const char* mode, bool directory_too = false) {
  if (fd < 0) return nullptr;
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 &&
                       ((S_ISREG(st.st_mode) && (mode[0] != 'a' || st.st_nlink == 1)) ||
                        (directory_too && S_ISDIR(st.st_mode)));
  // Opened without waiting (a FIFO would block the open); the reads and writes may wait again.
  if (!regular || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

int open_unfollowed(const std::string& name, const char* mode) {
  return ::open(name.c_str(), open_flags(mode) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
}

// True when the name is there and is not a regular file: a symbolic link (lstat does not follow
// it) or a special file. A hard link is a regular file.
bool taken_otherwise(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

Failure taken(const std::string& name) {
  return Failure{"The name <" + name + "> is taken by a link or a special file: remove it"};
}

}  // namespace

void check_run_file_names(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (taken_otherwise(name)) throw taken(name);
}

std::FILE* create_run_file(const std::string& name, const char* mode) {
  check_run_file_names({name});
  ::unlink(name.c_str());  // a stale regular file of the name: another name of it stays intact
  // An interrupt between the making of the file and its note would leave the file behind.
  con::hold_interrupts(true);
  std::FILE* file = regular_stream(open_unfollowed(name, mode), mode);
  if (file) note_created(name);
  con::hold_interrupts(false);
  if (!file && taken_otherwise(name)) throw taken(name);  // put there since the check
  return file;
}

std::FILE* open_run_file(const std::string& name, const char* mode) {
  return regular_stream(open_unfollowed(name, mode), mode);
}

std::FILE* open_project_file(const std::string& name) {
  return regular_stream(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), "r", true);
}

std::vector<std::string> run_file_names(const std::string& project) {
  std::vector<std::string> names(std::begin(scratch_file_names), std::end(scratch_file_names));
  names.push_back(con::lock_file);
  if (project.empty()) return names;
  for (const char* input : {".cor", ".obn"}) names.push_back(project + input);
  for (const char* result : {".sl1", ".st1"}) {
    names.push_back(project + result);
    names.push_back(draft_name(project + result));
  }
  return names;
}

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
