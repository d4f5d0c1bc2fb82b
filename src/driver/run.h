// The steps of a run, in the order main calls them.
#pragma once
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
void set_up_screen();          // step 1
bool enter_project_name();     // steps 2-4; false when the user leaves with ESC
bool open_project_files();     // steps 6-8; false after the missing-file box
void check_project();          // both input files checked completely; throws Failure
void create_run_files();       // step 10: report (its draft) and scratch files
void read_project();           // steps 11-13: the four below, in order
void search_files();           // step 11: first pass
void allocate_arrays();        // step 12
void load_stations();          // step 13: coordinates and the code-index tables
void find_instrument_stations();  // step 13: stat_ins
void observation_pass();       // step 14: equations, normal equations, iflag
void eliminate_orientations(); // step 14: the orientation unknowns leave the normal equations
void complete_solution();      // step 16: xs = Q u for fixed coordinates
void adjusted_observations();  // step 20: residual pass, adjusted data, a-posteriori section
void accuracy_section();       // step 20: heading and contents of the accuracy section
void pause_after_cycle();      // step 21
int16 continuation_menu();     // step 22: the answer; 1 adds a constraint
// Step 23: one constraint and the heading of its solution; false when the constraint is refused.
bool constraint_cycle();
// Steps 22-23 until a constraint is added (true) or the user stops (false); a refused constraint
// brings the continuation menu back.
bool next_constraint();
void show_completion();        // step 25
// Step 26: releases the arrays, closes the report and removes the files the run created; when the
// run finished, its results first take their place (keep_results), else their drafts go too.
void clean_up(bool finished);
// Step 27, then the directory's lock is released and each note goes to standard error as a line;
// returns the exit status.
int closing_sequence(int status, const std::vector<std::string>& notes = {});

}  // namespace geofit
