// The install rules and the Debian package: `cmake --install` into a temporary DESTDIR puts
// every program in bin with its man page, the README and the example project in the
// documentation; the installed programs answer --version and geofit3 runs the installed example;
// the package built by CPack holds exactly the installed files and declares the libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "installed_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string doc = "usr/share/doc/geofit3/";
const std::string man1 = "usr/share/man/man1/";

struct Installed : ::testing::Test {
  InstalledTree tree;
  const std::set<std::string>& files = tree.files;
  const std::vector<std::string>& programs = tree.programs;
  void SetUp() override { ASSERT_EQ(tree.status, 0) << tree.messages; }
};

TEST_F(Installed, EveryProgramWithItsManPageTheReadmeAndTheExampleAndNothingElse) {
  ASSERT_NE(std::find(programs.begin(), programs.end(), "geofit3"), programs.end());
  std::set<std::string> expected;
  for (const std::string& program : programs) {
    expected.insert("usr/bin/" + program);
    expected.insert(man1 + program + ".1.gz");
  }
  expected.insert(doc + "README.md");
  for (const auto& entry : fs::directory_iterator(GEOFIT3_EXAMPLES))
    expected.insert(doc + "examples/" + entry.path().filename().string());
  EXPECT_EQ(files, expected);
}

TEST_F(Installed, TheProgramsAnswerVersionAndGeofit3RunsTheInstalledExample) {
  for (const std::string& program : programs) {
    CommandRun version = run_command(tree.root.path(), {tree.path("usr/bin/" + program), "--version"});
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.out, program + " " GEOFIT3_VERSION "\n") << program;
    EXPECT_EQ(version.err, "") << program;
  }
  TempDir work(false);
  for (const char* ext : {".cor", ".obn"})
    fs::copy_file(tree.path(doc + "examples/HILLNET" + ext), work.path() + "/HILLNET" + ext);
  CommandRun run = run_command(work.path(), {tree.path("usr/bin/geofit3"), "HILLNET"},
                               "1\n1\n7\n5\n1\n0\ny\n1\n2\n1\n2\n858.955\n \n2\ny\n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(work.files(), (std::set<std::string>{"HILLNET.cor", "HILLNET.obn", "HILLNET.sl1", "HILLNET.st1"}));
}

TEST_F(Installed, ThePackageHoldsTheInstalledFilesAndDeclaresItsLibraries) {
  if (command_output("command -v dpkg-deb").empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir out(false);
  CommandRun pack = run_command(
      out.path(), {GEOFIT3_CPACK, "-G", "DEB", "--config", build_tree() + "/CPackConfig.cmake", "-B", out.path()});
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out.path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << pack.out;
  EXPECT_EQ(fs::path(deb).filename().string().rfind("geofit3_" GEOFIT3_VERSION "_", 0), 0u) << deb;

  // dpkg-deb -c lists "mode owner size date time ./path"; the regular files start with '-'.
  std::set<std::string> packed;
  std::istringstream listing(command_output("dpkg-deb -c '" + deb + "'"));
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] != '-') continue;
    packed.insert(line.substr(line.find("./") + 2));
  }
  EXPECT_EQ(packed, files);

  EXPECT_EQ(command_output("dpkg-deb -f '" + deb + "' Package"), "geofit3\n");
  EXPECT_EQ(command_output("dpkg-deb -f '" + deb + "' Version"), GEOFIT3_VERSION "\n");
  const std::string depends = command_output("dpkg-deb -f '" + deb + "' Depends");
  for (const char* library : {"libc6", "libstdc++6", "libncursesw6"})
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
}

}  // namespace
