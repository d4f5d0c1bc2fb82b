// A fresh temporary directory that a test works in: created and entered on construction, left
// and removed with its contents on destruction (the scratch files of a run have fixed names).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

class TempDir {
 public:
  explicit TempDir(bool enter = true) : previous_(std::filesystem::current_path()), entered_(enter) {
    // mkdtemp replaces the six trailing X of the template.
    std::string name = "/tmp/geofit3-test-" + std::string(6, 'X');
    if (!mkdtemp(name.data())) std::abort();
    path_ = name;
    if (entered_) std::filesystem::current_path(path_);
  }
  ~TempDir() {
    if (entered_) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) out.insert(entry.path().filename());
    return out;
  }

 private:
  std::filesystem::path previous_;
  std::string path_;
  bool entered_;
};
