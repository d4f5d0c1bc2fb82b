// write_output: the files that the companions write.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "results/results.h"

namespace geofit::results {

bool write_output(const std::string& path, const std::string& text, const char* program) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "%s: %s cannot be written (%s)\n", program, path.c_str(), std::strerror(errno));
  return static_cast<bool>(out);
}

}  // namespace geofit::results
