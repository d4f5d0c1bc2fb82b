// run_answers: the report's datum, data snooping and constraints as the answers of the dialogs.
#include <string>

#include "engine/engine.h"

namespace geofit::engine {
namespace {

// The fix type of the entry form for the fixed coordinates of a point (bits x 1, y 2, z 4):
// 1 X, 2 Y, 3 Z, 4 X,Y, 5 X,Z, 6 Y,Z, 7 X,Y,Z.
constexpr int fix_type[8] = {0, 1, 2, 4, 3, 5, 6, 7};

}  // namespace

std::string datum_answers(const results::Report& report) {
  std::string in;
  if (report.free_network) {
    in += "2\n";
  } else {
    in += "1\n";
    for (const results::FixedPoint& point : report.fixed_points)
      in += std::to_string(point.code) + "\n" + std::to_string(fix_type[point.fixed & 7]) + "\n";
    in += "0\n";
  }
  return in;
}

std::string run_answers(const results::Report& report) {
  std::string in = datum_answers(report);
  in += !report.solutions.empty() && report.solutions[0].snooping ? "y\n" : "n\n";
  for (size_t k = 1; k < report.solutions.size(); ++k) {
    const results::Constraint& c = report.solutions[k].constraints.back();
    in += "1\n" + std::to_string(c.type) + "\n";
    for (int point : c.points) in += std::to_string(point) + "\n";
    if (results::given(c.distance)) in += results::fixed(c.distance, 3) + "\n";
    in += " ";  // the key that ends the pause after the constraint's solution
  }
  in += "2\n";
  return in;
}

}  // namespace geofit::engine
