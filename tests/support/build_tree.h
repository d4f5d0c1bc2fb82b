// The build tree that a test executable belongs to, found from the executable's own place
// (BUILD/tests/NAME) rather than compiled in, so that a test's object is the same in every build
// tree and one compilation can serve the Release and the sanitizer builds.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// GEOFIT3_BUILD_TREE names another tree: the Release build's end-to-end tests run the sanitizer
// build's programs so (make test), and that build need not compile them again.
inline const std::string& build_tree() {
  static const std::string tree = [] {
    const char* other = std::getenv("GEOFIT3_BUILD_TREE");
    if (other && *other) return std::filesystem::canonical(other).string();
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
  }();
  return tree;
}

// A program of the build tree by its path there: "geofit3", "geofit3-view", "bench/gen_net".
inline std::string built(const std::string& program) { return build_tree() + "/" + program; }
