// Dense random positive-definite matrices for the inversion's tests, benchmarks and fuzzing.
#pragma once
#include <cmath>
#include <random>
#include <vector>

#include "state/real.h"

// The packed lower triangle (1-based, element 0 unused) of a dense, diagonally dominant matrix of
// the order: off-diagonal elements uniform in [-1, 1] times 2^scale, diagonal order + 1 plus one
// in [-1, 1], drawn row by row from mt19937_64(seed); positive definite by Gershgorin's theorem.
inline std::vector<geofit::Real10> dominant_matrix(long order, unsigned long seed, int scale = 0) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> uni(-1, 1);
  std::vector<geofit::Real10> matrix(geofit::packed_size(order) + 1);
  for (long p = 1; p <= order; ++p)
    for (long q = 1; q <= p; ++q)
      matrix[geofit::idx(p, q)] =
          p == q ? order + 1 + uni(gen) : std::ldexp(static_cast<geofit::real>(uni(gen)), scale);
  return matrix;
}
