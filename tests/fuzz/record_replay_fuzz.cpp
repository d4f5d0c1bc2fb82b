// Fuzz target: the record of the answers. An input is the stream of answers typed to a whole run
// of the program (its own main, with --record) on the demonstration network NET; the record it
// leaves, piped into a second run, must repeat the first: the same exit status, the same report
// and final coordinate file byte for byte, the same files left in the directory. Both runs go
// through every dialog the stream reaches (the name box, the reference frame, snooping,
// constraints of every type and their refusals, the final file, the ends of input in each).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fuzz_directory.h"

int geofit3_main(int argc, char* argv[]);  // the program's main, renamed (record_replay_main.cpp)

namespace {

// The directory the fuzzer was started in, and the one each input runs in.
std::filesystem::path started_in, work_dir;

// A broken expectation is a finding: said on standard error, then the abort that the fuzzer
// records (from the directory it was started in, where it writes the input).
void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "record_replay fuzz target: %s\n", what.c_str());
  std::error_code ignored;
  std::filesystem::current_path(started_in, ignored);
  std::abort();
}

struct Run {
  int status;
  std::map<std::string, std::string> files;  // every file of the directory but the record
};

// The program run with `arguments`, its standard input the file `input` and its frames dropped.
Run run_program(const std::string& input, std::vector<std::string> arguments) {
  std::fflush(stdout);
  const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
  const int in = open(input.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
  expect(saved_in >= 0 && saved_out >= 0 && in >= 0 && out >= 0, "the standard streams cannot be set");
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  close(in);
  close(out);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  Run run{geofit3_main(static_cast<int>(argv.size()) - 1, argv.data()), {}};
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    if (name != "rec" && name != "answers") run.files[name] = read_fixture(name);
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  work_dir = fuzz_directory("geofit3-record-fuzz");
  std::ofstream(work_dir / "NET.cor") << read_fixture(GEOFIT3_EXAMPLES "/HILLNET.cor");
  std::ofstream(work_dir / "NET.obn") << read_fixture(GEOFIT3_EXAMPLES "/HILLNET.obn");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  started_in = std::filesystem::current_path();
  std::filesystem::current_path(work_dir);
  std::ofstream("answers", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  const Run recorded = run_program("answers", {"geofit3", "--record", "rec"});
  for (const char* result : {"NET.sl1", "NET.st1"}) std::remove(result);
  const Run replayed = run_program("rec", {"geofit3"});
  expect(replayed.status == recorded.status, "the replay ends with another status");
  expect(replayed.files == recorded.files, "the replay leaves other files or other results");
  for (const auto& [name, text] : recorded.files)
    expect(name == "NET.cor" || name == "NET.obn" || name == "NET.sl1" || name == "NET.st1",
           "the run leaves " + name);
  for (const char* left : {"NET.sl1", "NET.st1", "rec", "answers"}) std::remove(left);
  std::filesystem::current_path(started_in);
  return 0;
}
