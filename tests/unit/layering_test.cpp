// The folders of src/ include one another in one order, lowest first; an include that runs back
// up fails with its file and line. driver/ is included only by engine/, the companions' repetition
// of a run, and terminal/ (the ncursesw console) only by driver/, so that no companion needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The rank of each folder: a file may include its own folder and folders of lower rank only.
// quality and report stand side by side.
const std::map<std::string, int> layer_rank = {
    {"formats", 0}, {"platform", 1}, {"state", 2},  {"console", 3}, {"model", 4},
    {"solution", 5}, {"quality", 6},  {"report", 6}, {"driver", 7},
};

// The companion programs stand on top: the reader of a finished run includes the formats of the
// files and the state's types only; the engine, the program's own run repeated headless, every
// folder of the program but the terminal; the companions themselves the reader and the engine.
const std::map<std::string, std::vector<std::string>> companion_reads = {
    {"results", {"formats", "state"}},
    {"engine", {"results", "formats", "platform", "state", "console", "model", "solution", "quality", "report", "driver"}},
    {"view", {"engine", "results", "formats", "state"}},
    {"next", {"view", "engine", "results", "formats", "state"}},
    {"design", {"view", "engine", "results", "formats", "state"}}};
// Folders that only the folders named may include.
const std::map<std::string, std::vector<std::string>> included_only_by = {{"terminal", {"driver"}}, {"driver", {"engine"}}};

// The includes of the tree that run against the order, as "file:line: include".
std::vector<std::string> upward_includes(const std::filesystem::path& src) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string folder = entry.path().parent_path().filename();
    const auto own = layer_rank.find(folder);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string prefix = "#include \"";
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string target = line.substr(prefix.size(), line.find('/', prefix.size()) - prefix.size());
      if (target == folder) continue;
      bool upward = false;
      if (const auto only = included_only_by.find(target); only != included_only_by.end())
        upward = std::find(only->second.begin(), only->second.end(), folder) == only->second.end();
      else if (const auto reads = companion_reads.find(folder); reads != companion_reads.end()) {
        upward = (layer_rank.count(target) || companion_reads.count(target)) &&
                 std::find(reads->second.begin(), reads->second.end(), target) == reads->second.end();
      } else if (const auto other = layer_rank.find(target); other != layer_rank.end() && own != layer_rank.end()) {
        upward = other->second >= own->second;
      } else if (companion_reads.count(target) && own != layer_rank.end()) {
        upward = true;  // the program never includes its companions
      }
      if (upward) found.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
    }
  }
  return found;
}

TEST(Layering, NoIncludeRunsBackUp) {
  for (const std::string& fault : upward_includes(GEOFIT3_SOURCE_TREE)) ADD_FAILURE() << fault;
}

TEST(Layering, AnIncludeAgainstTheOrderIsFound) {
  const std::filesystem::path tree = std::filesystem::temp_directory_path() / "geofit3-layering";
  std::filesystem::remove_all(tree);
  std::filesystem::create_directories(tree / "model");
  std::filesystem::create_directories(tree / "driver");
  std::ofstream(tree / "model" / "a.cpp") << "#include \"model/model.h\"\n#include \"state/globals.h\"\n"
                                          << "#include \"solution/solution.h\"\n";
  std::filesystem::create_directories(tree / "view");
  std::ofstream(tree / "driver" / "b.cpp") << "#include \"quality/quality.h\"\n";
  std::ofstream(tree / "view" / "c.cpp") << "#include \"results/report.h\"\n#include \"console/console.h\"\n";
  std::filesystem::create_directories(tree / "engine");
  std::ofstream(tree / "engine" / "d.cpp") << "#include \"driver/run.h\"\n#include \"terminal/terminal.h\"\n";
  std::ofstream(tree / "model" / "e.cpp") << "#include \"driver/run.h\"\n";
  std::vector<std::string> found = upward_includes(tree);
  std::sort(found.begin(), found.end());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_NE(found[0].find("engine/d.cpp:2: #include \"terminal/terminal.h\""), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("model/a.cpp:3: #include \"solution/solution.h\""), std::string::npos) << found[1];
  EXPECT_NE(found[2].find("model/e.cpp:1: #include \"driver/run.h\""), std::string::npos) << found[2];
  EXPECT_NE(found[3].find("view/c.cpp:2: #include \"console/console.h\""), std::string::npos) << found[3];
  std::filesystem::remove_all(tree);
}

}  // namespace
