// final_file: the file that a write to a path would write, the end of its chain of symbolic
// links, each relative link taken from the link's own directory; the outputs of the companions
// are judged (output_clash) and written (write_output) by it alike.
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "results/results.h"

namespace geofit::results {

bool final_file(const std::string& path, std::string& file) {
  std::filesystem::path at = path;
  for (int links = 0; links <= 40; ++links) {  // as many as the kernel follows in one path
    char target[4096];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) {
      file = at.string();
      return errno == EINVAL || errno == ENOENT;  // not a link: the file itself, or one to be made
    }
    const std::filesystem::path next(std::string(target, static_cast<size_t>(n)));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  errno = ELOOP;
  return false;
}

}  // namespace geofit::results
