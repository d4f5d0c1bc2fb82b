// A project of the current directory adjusted in-process as the program adjusts it (every step
// from opening the files to the report of the last solution), the dialogs answered from a string,
// the report kept beside the project; then read back as the companions read a finished run, and
// solved again by the companions' engine.
#pragma once
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/globals.h"
#include "driver/run.h"
#include "engine/engine.h"
#include "platform/console.h"
#include "results/results.h"
#include "fixture.h"

// The project `stem` (its .cor and .obn) copied as NAME into the current directory.
inline void copy_network(const std::string& stem, const std::string& name) {
  for (const char* ext : {".cor", ".obn"}) std::ofstream(name + ext, std::ios::binary) << read_fixture(stem + ext);
}

// `answers`: the reference-frame dialog, the data-snooping question, then for every constraint
// "1\n", its type, its points (and distance) and the key after its solution, and "2\n" to stop.
inline geofit::results::Run adjusted_run(const std::string& name, const std::string& answers) {
  using namespace geofit;
  reset_globals();
  projectname = name;
  con::open_script(answers);
  try {
    if (!open_project_files()) throw std::runtime_error("no project " + name);
    check_project();
    create_run_files();
    adjust_network();
  } catch (...) {
    clean_up(false);
    con::close();
    throw;
  }
  clean_up(true);
  con::close();
  return results::read_run("", name);
}

// A finished run with its full solution: the report's figures are those at full precision.
struct SolvedRun {
  geofit::results::Run run;
  std::vector<geofit::engine::SolutionFigures> figures;
};

inline SolvedRun solved_run(const std::string& name, const std::string& answers, const geofit::engine::Pairs& pairs = {}) {
  SolvedRun solved{adjusted_run(name, answers), {}};
  solved.figures = geofit::engine::full_solution(solved.run, pairs);
  return solved;
}
