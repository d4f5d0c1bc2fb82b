// The outputs of a companion are written all or none: an output that cannot be written leaves
// every file as it was and no draft behind; a written one keeps the permissions of the file it
// replaces, a symlink stays a link to the file it names, and a device is written in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"
#include "results/results.h"

namespace {

namespace fs = std::filesystem;
namespace rs = geofit::results;

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(WriteOutput, EveryOutputOrNone) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;  // in the directory; "-" a directory is in the way
    const char* message;             // on standard error; "" when all are written
  };
  const Case cases[] = {
      {"two new files", {"NET.html", "NET.json"}, ""},
      {"an existing file and a new one", {"OLD.html", "NET.csv"}, ""},
      {"the last in a directory that is not there", {"OLD.html", "NET.json", "none/NET.csv"},
       "prog: none/NET.csv cannot be written (No such file or directory)\n"},
      {"the first is a directory", {"sub", "OLD.html"}, "prog: sub cannot be written (Is a directory)\n"},
      {"the second is a directory", {"OLD.html", "sub", "NET.json"}, "prog: sub cannot be written (Is a directory)\n"},
      {"a path through a file", {"NET.html", "OLD.html/x"}, "prog: OLD.html/x cannot be written (Not a directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("OLD.html", "old page\n");
    fs::create_directory("sub");
    const std::set<std::string> before = dir.files();
    std::vector<rs::Output> outputs;
    for (const std::string& path : c.paths) outputs.push_back({path, "text of " + path + "\n"});
    testing::internal::CaptureStderr();
    const bool written = rs::write_output(outputs, "prog");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(written, std::string(c.message).empty());
    if (written) {
      for (const std::string& path : c.paths) EXPECT_EQ(dir.read(path), "text of " + path + "\n") << path;
      std::set<std::string> expected = before;
      expected.insert(c.paths.begin(), c.paths.end());
      EXPECT_EQ(dir.files(), expected) << "a draft is left";
    } else {
      EXPECT_EQ(dir.read("OLD.html"), "old page\n");
      EXPECT_EQ(dir.files(), before) << "an output or a draft was written";
      EXPECT_TRUE(fs::is_empty("sub"));
    }
  }
}

TEST(WriteOutput, PermissionsLinksAndDevices) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  dir.write("private.html", "old\n");
  ::chmod("private.html", 0600);
  fs::create_directory("pages");
  fs::create_symlink("pages/NET.html", "link.html");   // dangling: the page is made where it leads
  dir.write("pages/kept.json", "old\n");
  fs::create_symlink("pages/kept.json", "kept.json");  // to an existing file
  ASSERT_TRUE(rs::write_output({{"private.html", "new\n"}, {"new.csv", "csv\n"}, {"link.html", "page\n"},
                                {"kept.json", "json\n"}, {"/dev/null", "nothing\n"}},
                               "prog"));
  ::umask(mask);
  EXPECT_EQ(dir.read("private.html"), "new\n");
  EXPECT_EQ(mode_of("private.html"), 0600u);
  EXPECT_EQ(dir.read("new.csv"), "csv\n");
  EXPECT_EQ(mode_of("new.csv"), 0644u);  // 0666 less the umask
  EXPECT_TRUE(fs::is_symlink("link.html"));
  EXPECT_EQ(dir.read("pages/NET.html"), "page\n");
  EXPECT_TRUE(fs::is_symlink("kept.json"));
  EXPECT_EQ(dir.read("pages/kept.json"), "json\n");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(dir.files(), (std::set<std::string>{"private.html", "new.csv", "link.html", "kept.json", "pages"}));
  std::set<std::string> in_pages;
  for (const auto& entry : fs::directory_iterator("pages")) in_pages.insert(entry.path().filename());
  EXPECT_EQ(in_pages, (std::set<std::string>{"NET.html", "kept.json"}));
}

}  // namespace
