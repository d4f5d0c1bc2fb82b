// write_output: the files that the companions write, all or none. Each text is written to a
// draft beside its file, and the drafts take the places of the files only when every one is
// complete, so that an output that cannot be written (a directory in the way or not there, a
// full disk) leaves every file as it was. The rename that puts a draft in place cannot fail for
// want of room, as the draft is complete and in the file's own directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "results/results.h"

namespace geofit::results {
namespace {

bool write_all(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return true;
}

// The permissions a file newly made by the program would get.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The draft of `file`: a new file beside it with the permissions of the file it replaces,
// holding `text`. Its name, or "" with errno.
std::string write_draft(const std::string& file, const struct stat* existing, const std::string& text) {
  std::string draft = file + ".new." + std::string(6, 'X');  // mkstemp's template
  const int fd = ::mkstemp(draft.data());
  if (fd < 0) return "";
  const mode_t mode = existing ? existing->st_mode & 07777 : new_file_mode();
  const bool written = ::fchmod(fd, mode) == 0 && write_all(fd, text);
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = write_error;
    const int error = errno;
    ::unlink(draft.c_str());
    errno = error;
    return "";
  }
  return draft;
}

}  // namespace

bool write_output(const std::vector<Output>& outputs, const char* program) {
  // An interrupt waits until the drafts are in place or removed, so that none is left behind and
  // no output is kept without the others.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
  ::sigprocmask(SIG_SETMASK, nullptr, &before);
  struct Draft {
    std::string name, file;
    size_t output;
  };
  std::vector<Draft> drafts;
  const auto fail = [&](size_t k) {
    const int error = errno;
    for (const Draft& draft : drafts) ::unlink(draft.name.c_str());
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "%s: %s cannot be written (%s)\n", program, outputs[k].path.c_str(), std::strerror(error));
    return false;
  };
  // A device or a FIFO has no earlier text to keep: it is written first, in place, while an
  // interrupt can still end a write that waits on it.
  std::vector<bool> in_place(outputs.size(), false);
  for (size_t k = 0; k < outputs.size(); ++k) {
    struct stat st;
    std::string file;
    if (!final_file(outputs[k].path, file) || ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode) ||
        S_ISDIR(st.st_mode))
      continue;
    in_place[k] = true;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << outputs[k].text;
    out.close();
    if (!out) return fail(k);
  }
  ::sigprocmask(SIG_BLOCK, &interrupts, nullptr);
  for (size_t k = 0; k < outputs.size(); ++k) {
    if (in_place[k]) continue;
    std::string file;
    if (!final_file(outputs[k].path, file)) return fail(k);
    struct stat st;
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(k);
    // The rename would replace a write-protected file and cannot replace a directory: both are
    // refused, as a write in place would have been.
    if (exists && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return fail(k);
    }
    if (exists && ::access(file.c_str(), W_OK) != 0) return fail(k);
    const std::string draft = write_draft(file, exists ? &st : nullptr, outputs[k].text);
    if (draft.empty()) return fail(k);
    drafts.push_back({draft, file, k});
  }
  while (!drafts.empty()) {
    if (::rename(drafts.front().name.c_str(), drafts.front().file.c_str()) != 0) return fail(drafts.front().output);
    drafts.erase(drafts.begin());
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

bool write_and_name(const std::vector<Output>& outputs, const char* program) {
  if (!write_output(outputs, program)) return false;
  std::string written;
  for (const Output& output : outputs) written += (written.empty() ? "" : ", ") + output.path;
  std::printf("%s: wrote %s\n", program, written.c_str());
  return true;
}

int usage_error(const char* program, const char* usage, const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace geofit::results
