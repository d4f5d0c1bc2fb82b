// The files a run creates and the drafts of its results.
#pragma once
#include <string>

namespace geofit {

// A file the run has created: the cleanup and an interrupt remove it.
void note_created(const std::string& name);
// Removes every file noted so far (the cleanup).
void remove_created_files();

// The report and the final file are written under draft_name(NAME) beside NAME and take its place
// only when the run finishes. replaceable: NAME may be replaced (not a directory, not protected);
// keep_at_finish: the complete draft of NAME is to take its place; keep_results: every such draft
// takes its place, all together (throws Failure when one cannot); discard_results: none does (the
// cleanup removes the drafts with the other files of the run).
std::string draft_name(const std::string& name);
bool replaceable(const std::string& name);
void keep_at_finish(const std::string& name);
void keep_results();
void discard_results();

}  // namespace geofit
