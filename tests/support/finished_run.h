// A finished run made in-process for the tests of the companion programs: the demonstration
// network adjusted with a datum and optionally data snooping, its report written and flushed.
// The globals of the adjustment stay for comparison until clean_up.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

#include "fixture.h"
#include "in_process.h"
#include "quality/quality.h"
#include "state/created_files.h"

// Adjusts the project NAME in the current directory with the datum that `answers` give, and
// optionally data snooping, and returns the report.
inline std::string finish_run(const std::string& name, const std::string& datum, bool snooping) {
  using namespace geofit;
  solve_project(name, datum);
  first_label();
  wri_cor();
  snoop = snooping ? 1 : 0;
  adjusted_observations();
  accuracy_section();
  // The report takes its place as at the end of a run; fptr6 stays open on it.
  keep_results();
  return read_fixture(name + ".sl1");
}

// Adjusts examples/HILLNET copied to NAME in the current directory and returns the report.
inline std::string finish_example_run(const std::string& name, const std::string& datum, bool snooping) {
  for (const char* ext : {".cor", ".obn"})
    std::ofstream(name + ext, std::ios::binary) << read_fixture(std::string(GEOFIT3_EXAMPLES) + "/HILLNET" + ext);
  return finish_run(name, datum, snooping);
}

// The datum answers of the demonstration: station 1 fixed in xyz and station 5 in x.
inline const char* const example_fixed_datum = "1\n1\n7\n5\n1\n0\n";
inline const char* const free_datum = "2\n";
