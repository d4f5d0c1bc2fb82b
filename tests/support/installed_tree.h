// The tree that `make install DESTDIR=... PREFIX=/usr` leaves, made by `cmake --install` of the
// build tree into a temporary directory, for the tests of the installed programs and man pages.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

struct InstalledTree {
  TempDir root{false};
  int status = -1;
  std::string messages;            // what the install printed
  std::set<std::string> files;     // regular files, relative to root
  std::vector<std::string> programs;  // the names in usr/bin

  InstalledTree() {
    CommandRun install = run_command(root.path(), {"/usr/bin/env", "DESTDIR=" + root.path(), GEOFIT3_CMAKE,
                                                   "--install", build_tree(), "--prefix", "/usr"});
    status = install.status;
    messages = install.out + install.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
      if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), root.path()).string());
    for (const std::string& file : files)
      if (file.rfind("usr/bin/", 0) == 0) programs.push_back(file.substr(8));
  }
  std::string path(const std::string& relative) const { return root.path() + "/" + relative; }
};
