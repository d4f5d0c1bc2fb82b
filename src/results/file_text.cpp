// file_text: the bytes of one file of a run, read whole.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "results/results.h"

namespace geofit::results {

std::string file_text(const std::string& path, const std::string& shown) {
  // A directory opens for reading but gives no byte: it is no file of a run.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw Refused(shown + ": cannot be read (" + std::strerror(EISDIR) + ")");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused(shown + ": cannot be read (" + std::strerror(errno) + ")");
  // Reserved at the file's size, so that a report of many megabytes is one allocation, not a
  // string grown by doubling and copied once more.
  std::string text;
  if (const auto size = std::filesystem::file_size(path, error); !error) text.reserve(size);
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, in.gcount());
  if (in.bad()) throw Refused(shown + ": cannot be read (" + std::strerror(errno) + ")");
  return text;
}

}  // namespace geofit::results
