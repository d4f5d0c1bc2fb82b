// Fuzz target: the threaded inversion against the plain loops on matrices whose elements the
// input sets, 80-bit patterns of every kind among them (zeros of both signs, infinities, NaNs,
// numbers beyond the range of doubles, unnormals), so that the copies of every pass meet
// numbers that do and do not split. Byte 0 chooses the order (33 .. 200, across the panels of
// every pass), byte 1 the threads (1 .. 4) and the scale of the off-diagonal elements; the rest
// is records of 12 bytes, a 16-bit element number (modulo the packed size) and the 10 bytes of
// the number that replaces that element of a dense positive-definite matrix. Both kernels must
// refuse the matrix, or both invert it to the same bits in every element and leave everything
// outside it as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "solution/kernels.h"
#include "dominant_matrix.h"

namespace {

using geofit::Real10;

void expect(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long order = 33 + data[0] % 168;
  const int threads = 1 + data[1] % 4;
  // Off-diagonal elements times 1, 2^-1100 (below the doubles) or 2^-1040 (some of L and T below).
  const int kind = data[1] / 4 % 3, scale = kind == 1 ? -1100 : kind == 2 ? -1040 : 0;
  const long count = geofit::packed_size(order), tail = 4;
  std::vector<Real10> a = dominant_matrix(order, order, scale);
  a.resize(count + 1 + tail);
  std::memset(&a[0], 0x5A, sizeof(Real10));
  std::memset(&a[count + 1], 0x5A, tail * sizeof(Real10));
  for (std::size_t at = 2; at + 12 <= size; at += 12) {
    const long element = 1 + (data[at] | data[at + 1] << 8) % count;
    std::memcpy(&a[element], data + at + 2, 10);
  }
  std::vector<Real10> plain = a, fast = a;
  const bool plain_ok = geofit::chol_plain(plain.data(), order);
  const bool fast_ok = geofit::chol_fast(fast.data(), order, threads);
  expect(plain_ok == fast_ok);
  expect(std::memcmp(&fast[0], &a[0], sizeof(Real10)) == 0);
  expect(std::memcmp(&fast[count + 1], &a[count + 1], tail * sizeof(Real10)) == 0);
  if (plain_ok)
    for (long q = 1; q <= count; ++q) expect(std::memcmp(&plain[q], &fast[q], 10) == 0);
  return 0;
}
