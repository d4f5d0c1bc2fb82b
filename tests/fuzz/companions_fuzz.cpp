// Fuzz target of the companions' command lines with hostile paths. Every process keeps finished
// runs in a private temporary directory: NET and three runs whose names are not UTF-8, beside
// symlinks and hard links to their files, a symlink to the directory itself, a subdirectory with
// a run made of links and a link back up, dangling symlinks and a loop of symlinks.
//
// An input is one command line: its first byte picks geofit3-view (even) or geofit3-next (odd),
// the rest are its arguments, one a line. The companion runs in-process in the runs' directory,
// inotify telling which files it read (its inputs, by inode, whatever name it took) and which
// it wrote (a draft under the name it is renamed to); afterwards
//   - its exit status is 0, 1 or 2, and it threw nothing;
//   - it wrote over no file that it read, and none has other bytes; no link and no file is gone;
//   - a usage error (2) has written nothing;
//   - no file was written twice (two outputs in one file lose one of them);
//   - a JSON file it wrote parses, which the JSON library does only for UTF-8, and a page it
//     wrote is UTF-8.
// What it wrote is removed, and a file of another run that it wrote over (an output it may
// write) is put back, with its hard links, before the next input. A command line that could reach outside the
// temporary directory (an absolute path, more ".." than the runs lie deep in it) is not run.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/run.h"
#include "finished_run.h"
#include "fuzz_directory.h"
#include "next/next.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

// The temporary directory, the runs' directory two levels down in it, and where the fuzzer
// was started (its own paths are relative to that).
fs::path top, runs, started_in;
constexpr int runs_depth = 2;
// Standard error as it was before the fuzzer silenced the companions' output.
FILE* findings = stderr;

const char* const run_names[] = {"NET", "M\xFCN", "NET\xC3", "\xFFNET"};

// A broken expectation is a finding: said, then the abort that the fuzzer records.
void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(findings, "companions fuzz target: %s\n", what.c_str());
  std::fflush(findings);
  std::abort();
}

// What the directory holds: the bytes of every file, the target of every link, every directory
// (""), by path relative to the temporary directory.
std::map<std::string, std::string> contents() {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string path = entry.path().lexically_relative(top).string();
    if (entry.is_symlink())
      found[path] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      found[path] = "";
    else
      found[path] = "= " + read_fixture(entry.path().string());
  }
  return found;
}
std::map<std::string, std::string> fixture;

// Every directory of the fixture watched for the files opened and closed in it, renamed and
// removed; an opening through a link is told in the directory of the file it reaches. inotify
// merges an event into the same one just before it, so the openings are watched too: two writes
// of one file are two events.
int events = -1;
std::map<int, std::string> watched;  // by watch descriptor

void watch_files() {
  events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  expect(events >= 0, "no inotify");
  const int mask = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;
  for (const auto& [path, what] : fixture)
    if (what.empty()) watched[inotify_add_watch(events, (top / path).c_str(), mask)] = path + "/";
  watched[inotify_add_watch(events, top.c_str(), mask)] = "";
}

ino_t inode(const std::string& path) {
  struct stat st;
  return lstat((top / path).c_str(), &st) == 0 ? st.st_ino : 0;
}

// The files closed since the last call: those read, by inode, and those written, by path in
// their order. A file written and then renamed (a draft put in its place) counts as written
// under its new name; one written and then removed (a draft given up) does not count.
struct Accesses {
  std::set<ino_t> read;
  std::vector<std::string> written;
};
Accesses accesses() {
  Accesses seen;
  std::map<uint32_t, std::string> moved;  // the old name of a rename, by its cookie
  const auto rename = [&](const std::string& from, const std::string& to) {
    for (std::string& file : seen.written)
      if (file == from) file = to;
  };
  alignas(inotify_event) char buffer[16384];
  for (ssize_t got; (got = read(events, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      expect(!(event->mask & IN_Q_OVERFLOW), "inotify lost events");
      const std::string path = watched[event->wd] + event->name;
      if (event->mask & IN_CLOSE_WRITE) seen.written.push_back(path);
      if (event->mask & IN_CLOSE_NOWRITE) seen.read.insert(inode(path));
      if (event->mask & IN_MOVED_FROM) moved[event->cookie] = path;
      if ((event->mask & IN_MOVED_TO) && moved.count(event->cookie)) rename(moved[event->cookie], path);
      if (event->mask & IN_DELETE) std::erase(seen.written, path);
      at += sizeof(inotify_event) + event->len;
    }
  }
  return seen;
}

// The inode of every file and link of the fixture, by path: a file that an output replaced has
// another one afterwards.
std::map<std::string, ino_t> inodes() {
  std::map<std::string, ino_t> found;
  for (const auto& entry : fixture) found[entry.first] = inode(entry.first);
  return found;
}

// A page or a JSON file is valid UTF-8, a JSON file valid JSON.
void expect_valid(const std::string& path, std::string_view text) {
  if (text.rfind("{", 0) == 0) expect(nlohmann::json::accept(text), path + " is not JSON in UTF-8");
  if (text.rfind("<!DOCTYPE html>", 0) != 0) return;
  try {
    (void)nlohmann::json(std::string(text)).dump();
  } catch (const nlohmann::json::exception& e) {
    expect(false, path + ": " + e.what());
  }
}


// The finished runs and the links among them, made once per process.
void make_fixture() {
  fs::create_directories(runs);
  fs::current_path(runs);
  for (const char* name : run_names) {
    finish_example_run(name, example_fixed_datum, true);
    geofit::clean_up(true);
  }
  for (const char* ext : {".cor", ".obn", ".sl1"}) {
    fs::create_symlink(std::string("NET") + ext, std::string("LINK") + ext);
    fs::create_hard_link(std::string("NET") + ext, std::string("HARD") + ext);
  }
  fs::create_directory_symlink(".", "up");
  fs::create_directory("sub");
  fs::create_directory_symlink("..", "sub/back");
  fs::create_symlink("../NET.cor", "sub/NET.cor");
  fs::create_hard_link("NET.obn", "sub/NET.obn");
  fs::create_symlink("../NET.sl1", "sub/NET.sl1");
  fs::create_symlink("NET.json", "dangle.html");
  fs::create_symlink("DANG.cor", "DANG.obn");
  fs::create_symlink("LOOP.obn", "LOOP.cor");
  fs::create_symlink("LOOP.cor", "LOOP.obn");
  fs::current_path(started_in);
  fixture = contents();
  watch_files();
}

// Every argument stays inside the temporary directory: none is or holds an absolute path (as an
// argument, an option's "=VALUE" or the value of -o joined to it), and together they hold no
// more ".." than the runs lie deep, which the links (to "." and from sub to "..") never deepen.
bool confined(const std::vector<std::string>& args) {
  int climbs = 0;
  for (const std::string& a : args) {
    if (a.rfind('/', 0) == 0 || a.find("=/") != std::string::npos || a.rfind("-o/", 0) == 0) return false;
    for (size_t at = a.find(".."); at != std::string::npos; at = a.find("..", at + 1)) ++climbs;
  }
  return climbs <= runs_depth;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  started_in = fs::current_path();
  top = fuzz_directory("geofit3-companions-fuzz");
  runs = top / "a" / "runs";
  make_fixture();
  // The companions print a line or a page for every input: the fuzzer's flag -close_fd_mask=3
  // sends their standard output and error to /dev/null and keeps its own reports (and the
  // sanitizers') on standard error. Findings of this target are written where that went.
  const int saved = dup(2);
  if (saved >= 0) findings = fdopen(saved, "w");
  static std::vector<char*> args(*argv, *argv + *argc);
  static char quiet[] = "-close_fd_mask=3";
  args.insert(args.begin() + 1, quiet);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1024) return 0;
  const bool next = data[0] & 1;
  std::vector<std::string> args{next ? "geofit3-next" : "geofit3-view"};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (size_t from = 0; from <= rest.size() && args.size() <= 12;) {
    const size_t end = std::min(rest.find('\n', from), rest.size());
    std::string a(rest.substr(from, end - from));
    a.resize(a.find('\0') == std::string::npos ? a.size() : a.find('\0'));  // as main would get it
    args.push_back(a);
    from = end + 1;
  }
  if (!confined(args)) return 0;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());

  (void)accesses();  // those of the last input's checks
  const std::map<std::string, ino_t> before = inodes();
  // The inode a path had before the companion ran (a file it wrote anew: its inode now).
  const auto inode_before = [&](const std::string& path) {
    const auto it = before.find(path);
    return it == before.end() ? inode(path) : it->second;
  };
  fs::current_path(runs);
  int status = -1;
  try {
    status = next ? geofit::next::next_command(argc, argv.data()) : geofit::view::view_command(argc, argv.data());
  } catch (const std::exception& e) {
    expect(false, std::string("the companion threw: ") + e.what());
  } catch (...) {
    expect(false, "the companion threw");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  fs::current_path(started_in);
  const Accesses seen = accesses();
  expect(status >= 0 && status <= 2, "exit status " + std::to_string(status));
  // How an input ended, when GEOFIT3_FUZZ_SHOW is set (to look at a corpus).
  static const bool show = std::getenv("GEOFIT3_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(findings, "status %d\n", status);

  std::set<std::string> written;
  for (const std::string& file : seen.written) {
    if (show) std::fprintf(findings, "  wrote %s\n", file.c_str());
    expect(status != 2, "a usage error wrote " + file);
    expect(written.insert(file).second, file + " was written twice");
    expect(!seen.read.count(inode_before(file)), "the companion wrote over " + file + ", which it read");
    expect_valid(file, read_fixture((top / file).string()));
  }
  const std::map<std::string, std::string> now = contents();
  std::map<ino_t, std::string> put_back;  // a file put back, by the inode it had
  for (const auto& [path, was] : fixture) {
    const auto it = now.find(path);
    expect(it != now.end(), "the companion removed " + path);
    if (it->second == was && inode(path) == inode_before(path)) continue;
    expect(was.rfind("= ", 0) == 0, "the companion changed the link or directory " + path);
    expect(!seen.read.count(inode_before(path)), "the companion changed " + path + ", which it read");
    // A file replaced by a rename is a new file: its hard links with other files of the
    // fixture are made again, to one of them that kept its inode or was put back already.
    std::string partner;
    for (const auto& [other, ino] : before)
      if (other != path && ino == inode_before(path) && inode(other) == ino) partner = other;
    if (partner.empty() && put_back.count(inode_before(path))) partner = put_back[inode_before(path)];
    if (!partner.empty() && inode(path) != inode_before(path)) {
      fs::remove(top / path);
      fs::create_hard_link(top / partner, top / path);
      continue;
    }
    std::ofstream(top / path, std::ios::binary) << was.substr(2);
    put_back[inode_before(path)] = path;
  }
  for (const auto& [path, what] : now) {
    if (fixture.count(path)) continue;
    expect(status != 2, "a usage error made " + path);
    std::error_code ignored;
    fs::remove_all(top / path, ignored);
  }
  return 0;
}
