// The steps of a run, in the order main calls them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/real.h"

namespace geofit {

// The command line: the exit status when it is answered by itself (--help, --version, a usage
// error), otherwise nothing, with the project name, if given, typed ahead into the name box.
std::optional<int> take_command_line(int argc, char* argv[]);
// The record of the answers (--record), once the project name is accepted: started, or, when it is
// one of the project's files, refused in a box; the exit status then (2, a usage error).
std::optional<int> start_answer_record();
void set_up_screen();          // the whole screen black
bool enter_project_name();     // false when the user leaves with ESC
bool open_project_files();     // false after the missing-file box
void check_project();          // both input files checked completely; throws Failure
void create_run_files();       // report (its draft) and scratch files
void read_project();           // the four below, in order
void search_files();           // first pass
void allocate_arrays();        // the working arrays, from the counts of the first pass
void load_stations();          // coordinates and the code-index tables
void find_instrument_stations();  // stat_ins
void observation_pass();       // equations, normal equations, iflag
void eliminate_orientations(); // the orientation unknowns leave the normal equations
void complete_solution();      // xs = Q u for fixed coordinates
// The computation and the report of a run, from reading the project to the last solution: the
// normal equations, the datum, then for the first adjustment and each constraint the user adds
// its report sections, after which `after_solution` (when given) sees the globals of that
// solution. The covariances take the a-posteriori variance factor; a pre-analysis of a planned
// network, whose values are computed and leave no residuals, takes the a-priori 1 instead.
enum class VarianceFactor { a_posteriori, a_priori };
void adjust_network(const std::function<void()>& after_solution = {},
                    VarianceFactor factor = VarianceFactor::a_posteriori);
void adjusted_observations();  // residual pass, adjusted data, a-posteriori section
void accuracy_section();       // heading and contents of the accuracy section
void pause_after_cycle();      // "Press any key to continue" below a constraint's window
int16 continuation_menu();     // the answer; 1 adds a constraint
// One constraint and the heading of its solution; false when the constraint is refused.
bool constraint_cycle();
// The continuation menu and a constraint, until one is added (true) or the user stops (false): a
// refused constraint brings the menu back.
bool next_constraint();
void show_completion();        // the completion box and its key
// The cleanup: releases the arrays, closes the report and removes the files the run created; when
// the run finished, its results first take their place (keep_results), else their drafts go too.
void clean_up(bool finished);
// The closing sequence of every end (cursor parked, black background, white text, screen
// cleared); then the directory's lock is released and each note goes to standard error as a
// line. Returns the exit status.
int closing_sequence(int status, const std::vector<std::string>& notes = {});

}  // namespace geofit
