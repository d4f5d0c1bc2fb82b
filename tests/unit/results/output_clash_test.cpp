// The outputs of a companion against the files of the run (the final coordinate file too) and one
// another, in a directory with links: the same file is found under every name (a symlink, a hard
// link, a directory symlink, "sub/../"), also a file still to be made (two spellings of one new
// file, a dangling symlink to another output); distinct files pass, and so does an output that
// could only fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "results/results.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct OutputClash : ::testing::Test {
  TempDir dir;  // entered
  void SetUp() override {
    for (const char* file : {"NET.cor", "NET.obn", "NET.sl1", "NET.st1", "other.html"}) dir.write(file, file);
    fs::create_directory("sub");
    fs::create_symlink("NET.sl1", "report.html");
    fs::create_hard_link("NET.obn", "copy.html");
    fs::create_symlink("NET.st1", "final.dxf");
    fs::create_directory_symlink(".", "here");
    fs::create_symlink("NET.json", "dangling.html");
    fs::create_symlink("loop.html", "loop.html");
  }
};

TEST_F(OutputClash, TheSameFileUnderAnyNameIsFound) {
  struct Case {
    std::string dir, name;
    std::vector<std::string> outputs;
    std::string fault;
  };
  const std::string cwd = fs::current_path().string();
  const Case cases[] = {
      {"", "NET", {"NET.html", "NET.json", "NET.csv"}, ""},
      {"", "NET", {"other.html"}, ""},  // exists, but is none of the run's files
      {"", "NET", {"NET.cor"}, "the output NET.cor is the input NET.cor"},
      {"", "NET", {"NET.html", "sub/../NET.obn"}, "the output sub/../NET.obn is the input NET.obn"},
      {"", "NET", {"report.html"}, "the output report.html is the input NET.sl1"},
      {"", "NET", {"copy.html"}, "the output copy.html is the input NET.obn"},
      {"", "NET", {"NET.st1"}, "the output NET.st1 is the run's final coordinate file NET.st1"},
      {"", "NET", {"NET.html", "final.dxf"}, "the output final.dxf is the run's final coordinate file NET.st1"},
      {"", "NET", {cwd + "/here/here/NET.cor"}, "the output " + cwd + "/here/here/NET.cor is the input NET.cor"},
      {"here", "NET", {"NET.sl1"}, "the output NET.sl1 is the input here/NET.sl1"},
      {"sub/..", "NET", {"./NET.cor"}, "the output ./NET.cor is the input sub/../NET.cor"},
      {"", "NET", {"NET.json", "./NET.json"}, "the outputs NET.json and ./NET.json are one file"},
      {"", "NET", {"sub/x.html", "here/sub/../sub/x.html"}, "the outputs sub/x.html and here/sub/../sub/x.html are one file"},
      {"", "NET", {"dangling.html", "NET.json"}, "the outputs dangling.html and NET.json are one file"},
      {"", "NET", {"other.html", "here/other.html"}, "the outputs other.html and here/other.html are one file"},
      // Outputs that cannot be written are left to fail when they are written.
      {"", "NET", {"missing/NET.cor", "loop.html", "loop.html", "NET.cor/x"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(geofit::results::output_clash(c.dir, c.name, c.outputs), c.fault) << c.outputs.back();
}

}  // namespace
