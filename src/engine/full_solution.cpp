// full_solution: the run of a finished project repeated in-process, headless, in a private
// directory; its report checked against the printed one; its figures at full precision.
//
// The repetition is the program's own run: its steps (adjust_network) with the console in script
// mode, the dialogs answered from the report (run_answers), the scratch files and the report in
// a temporary directory that is the current directory for the time of the run and goes with
// everything in it afterwards. The project files there are the texts the companion read and
// checked against the report, so the run adjusts exactly the project the report is of.
#include <set>
#include <string>

#include "state/failure.h"
#include "platform/console.h"
#include "engine/engine.h"

namespace geofit::engine {

std::vector<SolutionFigures> full_solution(results::Run& run, const Pairs& pairs) {
  const std::string report_file = run.name + ".sl1";
  // The covariances of a pair are read by the stations' places in Q: both must be stations.
  std::set<int> codes;
  for (const results::StationResult& st : run.report.solutions.front().stations) codes.insert(st.code);
  for (const auto& [from, to] : pairs)
    if (!codes.count(from) || !codes.count(to) || from == to)
      throw results::Refused("the pair " + std::to_string(from) + " " + std::to_string(to) +
                             " is not a pair of two stations of the network");
  Repetition repetition;
  try {
    repetition = repeat_run(run.name, run.coordinate_text, run.observation_text, run_answers(run.report), pairs,
                            false, &run.report_text);
  } catch (const Failure& failure) {
    throw results::Refused("the adjustment of the report cannot be repeated: " + failure.message);
  } catch (const con::RunEnd&) {
    // The answers ran out: a dialog asked for something the report does not state.
    throw results::Refused(report_file + ": its adjustment cannot be repeated with its datum and constraints");
  }
  // A recomputed report that is the printed one byte for byte equals it at every printed digit;
  // only one that is not is read again and compared figure by figure.
  if (!repetition.same_text) {
    const results::Report again = results::read_report(repetition.report_text, report_file);
    if (const std::string difference = first_difference(run.report, again, report_file); !difference.empty())
      throw results::Refused(difference);
  }
  std::vector<SolutionFigures> figures;
  for (size_t k = 0; k < repetition.solutions.size(); ++k) {
    replace_figures(run.report.solutions[k], repetition.solutions[k].solution);
    figures.push_back(std::move(repetition.solutions[k].figures));
  }
  return figures;
}

}  // namespace geofit::engine
