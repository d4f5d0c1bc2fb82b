// The demonstration project with a planted gross error, adjusted by the built geofit3 (piped),
// with data snooping and one constraint, and drawn by the built geofit3-view.
#pragma once
#include <string>

#include "fixture.h"
#include "run_command.h"
#include "temp_dir.h"

// Observation 32, the horizontal distance 7-8, is observed 5 cm (ten standard errors) too long.
inline constexpr int planted_observation = 32;

// Station 1 fixed in xyz and 5 in x, data snooping, the spatial distance 7-1 held at
// 951.921 m, and the final coordinate file.
inline CommandRun adjust_planted_example(const TempDir& dir) {
  const std::string stem = std::string(GEOFIT3_EXAMPLES) + "/HILLNET";
  dir.write("NET.cor", read_fixture(stem + ".cor"));
  std::string obn = read_fixture(stem + ".obn");
  obn.replace(obn.find("7 8 0 574.5297"), 14, "7 8 0 574.5797");
  dir.write("NET.obn", obn);
  return run_command(dir.path(), {built("geofit3")}, "NET\n1\n1\n7\n5\n1\n0\ny\n1\n3\n7\n1\n951.921\n \n2\ny\n\n");
}
