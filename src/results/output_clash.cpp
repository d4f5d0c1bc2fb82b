// output_clash: before a companion writes anything, each of its outputs must be a file of its
// own, neither one of the run's files (the three it reads and the final coordinate file NAME.st1)
// nor another output. Names do not tell: a symlink, a hard link or "dir/../NAME.cor" is the same
// file under another name. So an existing file is known by
// its device and inode, found through every link; a file that a write would create is known by
// the canonical path of its directory and its name, after the dangling symlinks that lead to it.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "results/results.h"

namespace geofit::results {
namespace {

namespace fs = std::filesystem;

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // of a file still to be made
};

bool same(const FileIdentity& a, const FileIdentity& b) {
  return a.exists == b.exists && (a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path);
}

// The file that writing to `path` would write; none when the path leads nowhere that can be
// written (a directory that is not there, a loop of links), since such an output only fails.
std::optional<FileIdentity> identity(const std::string& given) {
  std::string file;
  if (!final_file(given, file)) return std::nullopt;
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return FileIdentity{true, st.st_dev, st.st_ino, ""};
  const fs::path path = file;
  std::error_code error;
  const fs::path directory = fs::canonical(path.parent_path().empty() ? "." : path.parent_path(), error);
  if (error || !fs::is_directory(directory, error) || path.filename().empty()) return std::nullopt;
  return FileIdentity{false, 0, 0, (directory / path.filename()).string()};
}

}  // namespace

std::string output_clash(const std::string& dir, const std::string& name, const std::vector<std::string>& outputs) {
  const std::string base = in_dir(dir, name);
  // The files read, and the final coordinate file that the run wrote beside them.
  struct RunFile {
    std::string path, what;
    std::optional<FileIdentity> file;
  };
  std::vector<RunFile> run_files;
  for (const char* ext : {".cor", ".obn", ".sl1"}) run_files.push_back({base + ext, "the input", identity(base + ext)});
  run_files.push_back({base + ".st1", "the run's final coordinate file", identity(base + ".st1")});
  for (size_t k = 0; k < outputs.size(); ++k) {
    const std::optional<FileIdentity> output = identity(outputs[k]);
    if (!output) continue;
    for (const RunFile& r : run_files)
      if (r.file && same(*output, *r.file)) return "the output " + outputs[k] + " is " + r.what + " " + r.path;
    for (size_t j = 0; j < k; ++j) {
      const std::optional<FileIdentity> earlier = identity(outputs[j]);
      if (earlier && same(*output, *earlier)) return "the outputs " + outputs[j] + " and " + outputs[k] + " are one file";
    }
  }
  return "";
}

}  // namespace geofit::results
