// Project paths (project_path, in_dir): a project named on a companion's command line may carry
// the directory it lies in, and every file of the run, read or written, lies there beside it.
#include "results/results.h"

namespace geofit::results {

ProjectPath project_path(const std::string& given) {
  const size_t slash = given.rfind('/');
  if (slash == std::string::npos) return {"", given};
  return {given.substr(0, slash), given.substr(slash + 1)};
}

std::string in_dir(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace geofit::results
