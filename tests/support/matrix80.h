// Eigen's dense matrices of 80-bit numbers: the independent algebra that the tests hold the
// program's own against.
#pragma once

// A false positive of g++ 12 inside Eigen's long double SVD (a warning clang does not have).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <Eigen/Dense>
#pragma GCC diagnostic pop

using MatL = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using VecL = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

// The largest magnitude of an element of m (0 for an empty one).
inline long double max_abs(const MatL& m) { return m.size() == 0 ? 0 : m.cwiseAbs().maxCoeff(); }
