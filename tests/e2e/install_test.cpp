// The install rules and the Debian package: `cmake --install` into a temporary DESTDIR puts
// every program in bin with its man page, and in the documentation the README and the changelog
// compressed as Debian has them, the copyright and the tracked files of the example project, and
// nothing that a run left in examples/; the installed programs answer --version and geofit3 runs
// the installed example; the package built by CPack holds exactly the installed files, declares
// the libraries, is signed in its changelog by its maintainer and passes lintian without errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "installed_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string doc = "usr/share/doc/geofit3/";
const std::string man1 = "usr/share/man/man1/";

// The files of a package of `programs`, by name: what a run leaves in examples/ is not among them.
std::set<std::string> package_files(const std::vector<std::string>& programs) {
  std::set<std::string> expected;
  for (const std::string& program : programs) {
    expected.insert("usr/bin/" + program);
    expected.insert(man1 + program + ".1.gz");
  }
  for (const char* name : {"README.md.gz", "changelog.gz", "copyright", "examples/HILLNET.cor", "examples/HILLNET.obn",
                           "examples/HILLNET-view.png", "examples/PLANNET.cor", "examples/PLANNET.obn",
                           "examples/PLANNET.cand", "examples/PLANNET-design.png", "examples/FIELDNET.cor",
                           "examples/FIELDNET.obn"})
    expected.insert(doc + name);
  return expected;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Installed : ::testing::Test {
  InstalledTree tree;
  const std::set<std::string>& files = tree.files;
  const std::vector<std::string>& programs = tree.programs;
  void SetUp() override { ASSERT_EQ(tree.status, 0) << tree.messages; }
};

TEST_F(Installed, EveryProgramWithItsManPageTheDocumentsAndTheExampleAndNothingElse) {
  ASSERT_NE(std::find(programs.begin(), programs.end(), "geofit3"), programs.end());
  EXPECT_EQ(files, package_files(programs));
}

// A file beside the example project, as a run there leaves one (run.log, NAME.sl1, a lock), is
// made in the source tree for the time of an install under a name no run uses, and removed after.
struct StrayExampleFile {
  std::string path = std::string(GEOFIT3_EXAMPLES) + "/install-test-stray-" + std::string(6, 'X');  // mkstemp's template
  bool made = false;
  StrayExampleFile() {
    const int fd = mkstemp(path.data());
    made = fd >= 0;
    if (made) close(fd);
  }
  ~StrayExampleFile() {
    if (made) unlink(path.c_str());
  }
};

TEST(InstalledExamples, AFileARunLeftBesideTheExampleIsNotInstalled) {
  StrayExampleFile stray;
  if (!stray.made) GTEST_SKIP() << "examples/ cannot be written: " << stray.path;
  InstalledTree tree;
  ASSERT_EQ(tree.status, 0) << tree.messages;
  EXPECT_EQ(tree.files.count(doc + "examples/" + fs::path(stray.path).filename().string()), 0u);
  EXPECT_EQ(tree.files, package_files(tree.programs));
}

// Debian compresses a document of more than 4 kB in /usr/share/doc with gzip -9n unless it is
// compressed already; a gzip header without a file name, with no time and with the flag of the
// slowest compression is what gzip -9n writes.
TEST_F(Installed, TheReadmeAndTheChangelogAreCompressedAsDebianHasThem) {
  for (const std::string& file : files) {
    if (file.rfind(doc, 0) != 0 || fs::file_size(tree.path(file)) <= 4096) continue;
    const std::string ext = fs::path(file).extension();
    EXPECT_TRUE(ext == ".gz" || ext == ".png") << file << " is larger than 4 kB and not compressed";
  }
  const std::pair<std::string, std::string> compressed[] = {
      {"README.md.gz", GEOFIT3_SOURCE_DIR "/README.md"},
      {"changelog.gz", GEOFIT3_SOURCE_DIR "/package/changelog"},
  };
  for (const auto& [name, source] : compressed) {
    const std::string gz = read_file(tree.path(doc + name));
    ASSERT_GE(gz.size(), 10u) << name;
    EXPECT_EQ(gz.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << name;
    EXPECT_EQ(gz[3] & 0x08, 0) << name << " carries its file name";
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << name << " carries a time";
    EXPECT_EQ(gz[8], 2) << name << " is not compressed with -9";
    EXPECT_EQ(command_output("gzip -dc '" + tree.path(doc + name) + "'"), read_file(source)) << name;
  }
}

// The machine-readable copyright format: the format line, then a paragraph for every file with
// its copyright and licence.
TEST_F(Installed, TheCopyrightIsInTheMachineReadableFormat) {
  const std::string copyright = read_file(tree.path(doc + "copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  const size_t files_paragraph = copyright.find("\n\nFiles: *\n");
  ASSERT_NE(files_paragraph, std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nCopyright: ", files_paragraph), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nLicense: ", files_paragraph), std::string::npos) << copyright;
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

// The Debian package that CPack builds from the build tree, in a temporary directory.
struct Package : Installed {
  TempDir out{false};
  std::string deb;
  void SetUp() override {
    Installed::SetUp();
    if (HasFatalFailure()) return;
    if (command_output("command -v dpkg-deb").empty()) GTEST_SKIP() << "dpkg-deb is not installed";
    CommandRun pack = run_command(
        out.path(), {GEOFIT3_CPACK, "-G", "DEB", "--config", build_tree() + "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    for (const auto& entry : fs::directory_iterator(out.path()))
      if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << pack.out;
  }
  std::string field(const std::string& name) const { return command_output("dpkg-deb -f '" + deb + "' " + name); }
};

TEST_F(Package, HoldsTheInstalledFilesAndDeclaresItsLibraries) {
  EXPECT_EQ(fs::path(deb).filename().string().rfind("geofit3_" GEOFIT3_VERSION "_", 0), 0u) << deb;

  // dpkg-deb -c lists "mode owner size date time ./path"; the regular files start with '-'.
  std::set<std::string> packed;
  std::istringstream listing(command_output("dpkg-deb -c '" + deb + "'"));
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] != '-') continue;
    packed.insert(line.substr(line.find("./") + 2));
  }
  EXPECT_EQ(packed, files);

  EXPECT_EQ(field("Package"), "geofit3\n");
  EXPECT_EQ(field("Version"), GEOFIT3_VERSION "\n");
  const std::string depends = field("Depends");
  for (const char* library : {"libc6", "libstdc++6", "libncursesw6"})
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
}

// dpkg's own reader of changelogs: the newest entry is the version of the package, signed by its
// maintainer.
TEST_F(Package, TheNewestChangelogEntryIsThisVersionSignedByTheMaintainer) {
  if (command_output("command -v dpkg-parsechangelog").empty()) GTEST_SKIP() << "dpkg-parsechangelog is not installed";
  const std::string changelog = GEOFIT3_SOURCE_DIR "/package/changelog";
  EXPECT_EQ(command_output("dpkg-parsechangelog -l '" + changelog + "' -S Version"), GEOFIT3_VERSION "\n");
  EXPECT_EQ(command_output("dpkg-parsechangelog -l '" + changelog + "' -S Maintainer"), field("Maintainer"));
}

TEST_F(Package, PassesLintianWithoutErrors) {
  if (command_output("command -v lintian").empty()) GTEST_SKIP() << "lintian is not installed (Debian: apt-get install lintian)";
  CommandRun lint = run_command(out.path(), {"/usr/bin/env", "lintian", "--fail-on", "error", deb});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
}

}  // namespace
