// The man pages: every page of man/ renders without a warning through groff and man, has the
// sections a reader looks for and the version of the build; and every installed program says
// in --help the same options and exit statuses as its installed man page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "installed_tree.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pages() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(GEOFIT3_MAN_PAGES))
    if (entry.path().extension() == ".1") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool installed(const char* tool) { return !command_output(std::string("command -v ") + tool).empty(); }

// What a command prints on standard error, with its status appended when it fails.
std::string complaints(const std::string& command) {
  return command_output("{ " + command + " >/dev/null; } 2>&1 || echo \"status $?\"");
}

// The lines of section `name` of a man page source, up to the next section.
std::vector<std::string> section(const std::string& source, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::string collapse_blanks(std::string text) {
  text = std::regex_replace(text, std::regex("[ \t\n]+"), " ");
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A line of a man page source as it reads: the arguments of a font macro (".B", ".BI", ...)
// joined, with blanks for .B and .I and without for the alternating ones, the font escapes gone.
std::string as_read(const std::string& line) {
  std::string text = line;
  std::smatch macro;
  if (std::regex_match(line, macro, std::regex("\\.([BIR]{1,2}) (.*)"))) {
    std::vector<std::string> args;
    const std::regex arg("\"([^\"]*)\"|([^ \"]+)");
    const std::string rest = macro[2];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), arg); it != std::sregex_iterator(); ++it)
      args.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    const std::string glue = macro[1].length() == 1 ? " " : "";
    text.clear();
    for (size_t a = 0; a < args.size(); ++a) text += (a ? glue : "") + args[a];
  }
  text = std::regex_replace(text, std::regex("\\\\f[BIRP]"), "");
  text = std::regex_replace(text, std::regex("\\\\-"), "-");
  return collapse_blanks(text);
}

// The tags of the .TP paragraphs of a section, as they read: "-o, --output FILE", "0".
std::set<std::string> tags(const std::vector<std::string>& lines) {
  std::set<std::string> found;
  for (size_t at = 0; at + 1 < lines.size(); ++at)
    if (lines[at] == ".TP") found.insert(as_read(lines[at + 1]));
  return found;
}

// The options that --help lists: each line that starts with blanks and a '-', up to the gap
// before its meaning.
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> found;
  std::istringstream in(help);
  const std::regex option("^ +(-[^ ]*( [^ ]+)*?)(  .*)?$");
  std::smatch match;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, match, option)) found.insert(match[1]);
  return found;
}

// The exit statuses that --help names: "Exit status: 0 ..., 1 ..., 2 ..." (or with "; ").
std::set<std::string> help_statuses(const std::string& help) {
  std::set<std::string> found;
  const size_t from = help.find("Exit status:");
  if (from == std::string::npos) return found;
  const std::string sentence = collapse_blanks(help.substr(from, help.find("\n\n", from) - from));
  const std::regex status("(?:: |, |; )([0-9]+) ");
  for (auto it = std::sregex_iterator(sentence.begin(), sentence.end(), status); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

TEST(ManPages, RenderWithoutWarnings) {
  if (!installed("groff")) GTEST_SKIP() << "groff is not installed";
  ASSERT_FALSE(pages().empty());
  for (const fs::path& page : pages()) {
    EXPECT_EQ(complaints("groff -man -ww -z '" + page.string() + "'"), "") << page;
    if (installed("man")) {
      EXPECT_EQ(complaints("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l '" + page.string() + "'"), "")
          << page;
    }
  }
}

TEST(ManPages, HaveTheSectionsAReaderLooksForAndTheVersion) {
  std::set<std::string> names;
  for (const fs::path& page : pages()) {
    names.insert(page.stem().string());
    const std::string source = read(page);
    EXPECT_EQ(source.rfind(".TH ", 0), 0u) << page;
    EXPECT_NE(source.substr(0, source.find('\n')).find("\"geofit3 " GEOFIT3_VERSION "\""), std::string::npos) << page;
    for (const char* name : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILE FORMATS", "EXAMPLES", "EXIT STATUS",
                             "FILES", "SEE ALSO"})
      EXPECT_FALSE(section(source, name).empty()) << page << ": " << name;
    std::string files;
    for (const std::string& line : section(source, "FILES")) files += line + "\n";
    for (const char* scratch : {"tempora1", "tempora5", "c_____22", "contest"})
      EXPECT_NE(files.find(scratch), std::string::npos) << page << ": " << scratch;
  }
  EXPECT_EQ(names, (std::set<std::string>{"geofit3", "geofit3-design", "geofit3-next", "geofit3-view"}));
}

// A reading of the parsers on a page and a help text of their own, so that the comparison
// below cannot pass by finding nothing on either side.
TEST(ManPages, TheOptionsAndStatusesAreReadFromBothSides) {
  const std::string source =
      ".SH OPTIONS\n.TP\n.B \\-\\-help\nHelp.\n.TP\n.BI \\-o \" FILE\"\nOut.\n"
      ".TP\n\\fB\\-s\\fR, \\fB\\-\\-solution\\fR \\fIK\\fR\nOne.\n.TP\n.BR \\-f \", \" \\-\\-force\nAll.\n"
      ".SH \"EXIT STATUS\"\n.TP\n.B 0\nGood.\n.TP\n.B 130\nStopped.\n.SH FILES\n";
  EXPECT_EQ(tags(section(source, "OPTIONS")), (std::set<std::string>{"--help", "-o FILE", "-s, --solution K", "-f, --force"}));
  EXPECT_EQ(tags(section(source, "EXIT STATUS")), (std::set<std::string>{"0", "130"}));
  const std::string help = "Usage: x\n\nIt reads 80 x 25. Exit status: 0 done, 1 refused\ninput; 130 stopped.\n\n"
                           "Options:\n  --help         show this\n  -o FILE        write\n"
                           "  -s, --solution K  take\n                   more of it\n      --json  also\n";
  EXPECT_EQ(help_options(help), (std::set<std::string>{"--help", "-o FILE", "-s, --solution K", "--json"}));
  EXPECT_EQ(help_statuses(help), (std::set<std::string>{"0", "1", "130"}));
}

TEST(ManPages, EveryInstalledProgramSaysInHelpWhatItsManPageSays) {
  InstalledTree tree;
  ASSERT_EQ(tree.status, 0) << tree.messages;
  ASSERT_FALSE(tree.programs.empty());
  for (const std::string& program : tree.programs) {
    const std::string page = tree.path("usr/share/man/man1/" + program + ".1.gz");
    const std::string source = command_output("gzip -dc '" + page + "'");
    ASSERT_FALSE(source.empty()) << page;
    CommandRun help = run_command(tree.root.path(), {tree.path("usr/bin/" + program), "--help"});
    ASSERT_EQ(help.status, 0) << program;
    EXPECT_EQ(help_options(help.out), tags(section(source, "OPTIONS"))) << program;
    EXPECT_EQ(help_statuses(help.out), tags(section(source, "EXIT STATUS"))) << program;
    if (installed("man")) {
      EXPECT_EQ(complaints("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l '" + page + "'"), "") << page;
    }
  }
}

}  // namespace
