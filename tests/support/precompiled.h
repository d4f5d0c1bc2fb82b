// The libraries' headers that the test units share, parsed once for each test program (its
// precompiled header) instead of once for every unit: GoogleTest, Eigen, nlohmann-json and the
// standard library's. Each test file still includes what it uses, so that it compiles without.
#pragma once

#include <gtest/gtest.h>

// A false positive of g++ 12 inside Eigen's long double SVD (a warning clang does not have).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <Eigen/Dense>
#pragma GCC diagnostic pop

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
