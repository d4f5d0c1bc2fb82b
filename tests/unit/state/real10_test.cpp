// The 10-byte element of the packed matrix: every 80-bit pattern that a real holds goes in and
// comes back with the same 10 bytes, at every offset of an array, through each way of writing it
// (construction, assignment, += and -=); the arithmetic of += and -= is that of real.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "state/real.h"

using namespace geofit;

namespace {

// The 80-bit number of the given 64-bit significand (with its explicit integer bit) and 16-bit
// sign and exponent.
real from_bits(std::uint64_t significand, std::uint16_t sign_exponent) {
  unsigned char bytes[sizeof(real)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  real v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

bool same_bits(const Real10& stored, const real& v) { return std::memcmp(stored.bytes, &v, 10) == 0; }

struct Pattern {
  const char* name;
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

const Pattern patterns[] = {
    {"+0", 0, 0x0000},
    {"-0", 0, 0x8000},
    {"smallest denormal", 1, 0x0000},
    {"largest denormal", 0x7FFFFFFFFFFFFFFFull, 0x0000},
    {"negative denormal", 0x0000000012345678ull, 0x8000},
    {"smallest normal", 0x8000000000000000ull, 0x0001},
    {"1", 0x8000000000000000ull, 0x3FFF},
    {"-1/3", 0xAAAAAAAAAAAAAAABull, 0xBFFD},
    {"largest", 0xFFFFFFFFFFFFFFFFull, 0x7FFE},
    {"most negative", 0xFFFFFFFFFFFFFFFFull, 0xFFFE},
    {"+infinity", 0x8000000000000000ull, 0x7FFF},
    {"-infinity", 0x8000000000000000ull, 0xFFFF},
    {"quiet NaN with payload", 0xC000000000000123ull, 0x7FFF},
    {"negative quiet NaN with payload", 0xDEADBEEF00000001ull, 0xFFFF},
    {"signalling NaN with payload", 0x8000000000000001ull, 0x7FFF},
    {"signalling NaN, largest payload", 0xBFFFFFFFFFFFFFFFull, 0xFFFF},
};

TEST(Real10, IsTenBytesWithoutAlignment) {
  EXPECT_EQ(sizeof(Real10), 10u);
  EXPECT_EQ(alignof(Real10), 1u);
  std::vector<Real10> row(7);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&row[6]) - reinterpret_cast<const unsigned char*>(&row[0]), 60);
}

TEST(Real10, EveryPatternGoesInAndComesBackWithItsBits) {
  // From a start aligned to 16 bytes, the elements lie at every even offset within 16 bytes,
  // and some of the 160 bytes' elements cross a 64-byte line.
  std::vector<Real10> row(16);
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.name);
    const real v = from_bits(p.significand, p.sign_exponent);
    for (size_t at = 0; at < row.size(); ++at) {
      std::memset(row.data(), 0xA5, row.size() * sizeof(Real10));
      row[at] = v;
      EXPECT_TRUE(same_bits(row[at], v)) << "assigned at " << at;
      const real back = row[at];
      EXPECT_EQ(std::memcmp(&back, &v, 10), 0) << "read at " << at;
      for (size_t other = 0; other < row.size(); ++other) {
        if (other == at) continue;
        for (unsigned char byte : row[other].bytes) ASSERT_EQ(byte, 0xA5) << "element " << other << " written";
      }
    }
    const Real10 constructed = v;
    EXPECT_TRUE(same_bits(constructed, v)) << "constructed";
    const std::vector<Real10> filled(3, v);
    EXPECT_TRUE(same_bits(filled[2], v)) << "filled";
  }
}

TEST(Real10, AddingAndSubtractingRoundToTheSignificandOf64Bits) {
  // Worked by hand: the ulp of 1 is 2^-63 above it and 2^-64 below it; ties go to the even
  // significand; the sign of an exact zero follows the rounding to nearest.
  constexpr real max = std::numeric_limits<real>::max(), tiny = std::numeric_limits<real>::denorm_min();
  const struct {
    const char* name;
    real a, b, sum, difference;
  } cases[] = {
      {"half an ulp", 1, 0x1p-64L, 1, 1 - 0x1p-64L},
      {"three quarters of an ulp", 1, 0x1.8p-64L, 1 + 0x1p-63L, 1 - 0x1p-63L},
      {"zeros", -0.0L, 0.0L, 0.0L, -0.0L},
      {"the largest", max, max, std::numeric_limits<real>::infinity(), 0.0L},
      {"the smallest denormal", tiny, tiny, 2 * tiny, 0.0L},
  };
  for (const auto& c : cases) {
    Real10 sum = c.a, difference = c.a;
    sum += c.b;
    difference -= c.b;
    EXPECT_TRUE(same_bits(sum, c.sum)) << c.name;
    EXPECT_TRUE(same_bits(difference, c.difference)) << c.name;
  }
}

}  // namespace
