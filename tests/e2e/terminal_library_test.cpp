// The terminal library is the interactive program's alone: ldd names ncursesw for geofit3 and
// neither ncurses nor tinfo for geofit3-view and geofit3-next, which repeat the adjustment with
// the console in script mode; nor does either hold a call of the library linked in statically
// (the names of its entry points initscr and newterm).
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "run_command.h"

namespace {

std::string libraries_of(const std::string& program) {
  TempDir here(false);
  const CommandRun ldd = run_command(here.path(), {"/usr/bin/ldd", built(program)});
  EXPECT_EQ(ldd.status, 0) << ldd.err;
  return ldd.out;
}

TEST(TerminalLibrary, OnlyTheInteractiveProgramLinksIt) {
  const std::string program = libraries_of("geofit3");
  EXPECT_NE(program.find("libncursesw"), std::string::npos) << program;
  EXPECT_NE(read_fixture(built("geofit3")).find("initscr"), std::string::npos);
  for (const char* companion : {"geofit3-view", "geofit3-next"}) {
    SCOPED_TRACE(companion);
    const std::string libraries = libraries_of(companion);
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("ncurses"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("tinfo"), std::string::npos) << libraries;
    const std::string image = read_fixture(built(companion));
    EXPECT_EQ(image.find("initscr"), std::string::npos);
    EXPECT_EQ(image.find("newterm"), std::string::npos);
  }
}

}  // namespace
