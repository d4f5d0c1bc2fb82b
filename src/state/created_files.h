// The files a run creates and the drafts of its results.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace geofit {

// The scratch files of a run, by their fixed names in the current directory.
inline constexpr const char* scratch_file_names[] = {"tempora1", "tempora2", "tempora3", "tempora4",
                                                     "tempora5", "c_____22", "contest"};

// The run's own files never follow a link and are regular files that the run made, so that no
// name in the directory can turn a write of the run into a write of another file, and no special
// file can stop it.
// create_run_file: makes the file anew for writing ("w" or "wb"): a stale regular file of the name
// is removed first and the new file is made exclusively, never through a link, so that no other
// file (a hard or a symbolic link to a project file) is truncated; the file is noted for the
// cleanup. Throws Failure when the name is taken by something that is not a regular file;
// nullptr when the file cannot be made.
// open_run_file: opens a file the run made for reading ("r", "rb") or appending ("a", made when
// absent), never through a link and never waiting on a special file; nullptr when it cannot be
// opened, is not a regular file, or (for appending) has other names.
// check_run_file_names: throws Failure naming the first of `names` that is taken by a link or by
// anything else that is not a regular file.
std::FILE* create_run_file(const std::string& name, const char* mode);
std::FILE* open_run_file(const std::string& name, const char* mode);
void check_run_file_names(const std::vector<std::string>& names);
// A project file opened for reading when it is a regular file (a link to one is followed: the
// user's own files may be links) or a directory (which the check refuses as a file that cannot
// be read); nullptr otherwise, without waiting on a FIFO.
std::FILE* open_project_file(const std::string& name);

// Every name a run of the project may create or use in the current directory: the scratch files,
// the lock, and, with a project name, its input files, its results and their drafts.
std::vector<std::string> run_file_names(const std::string& project);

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
