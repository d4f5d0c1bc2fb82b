// Number types, constants and the double-precision library calls of the adjustment.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace geofit {

// Every real quantity is an 80-bit extended real; counts, codes and indices are 16-bit.
using real = long double;
using int16 = std::int16_t;
static_assert(LDBL_MANT_DIG == 64, "GEOFIT3 needs the 80-bit x87 extended real as long double");

// An 80-bit real in its own 10 bytes, without the 6 bytes of padding a long double occupies in
// memory: the element of the packed normal matrix, most of a run's memory. It reads and writes
// as a real, every value exactly (zeros, denormals, infinities, NaNs with their payload), since
// the x87 unit loads and stores the format at any address (fldt, fstpt, which change no bit).
// The compiler's own copy of the 10 bytes goes through the stack in two pieces; the unit's load
// and store do not.
struct Real10 {
  unsigned char bytes[10];
  Real10() = default;
  Real10(real v) { *this = v; }
  operator real() const {
    real v;
    __asm__("fldt %1" : "=t"(v) : "m"(*this));
    return v;
  }
  Real10& operator=(real v) {
    __asm__("fstpt %0" : "=m"(*this) : "t"(v) : "st");
    return *this;
  }
  Real10& operator+=(real v) { return *this = real(*this) + v; }
  Real10& operator-=(real v) { return *this = real(*this) - v; }
};
static_assert(sizeof(Real10) == 10 && alignof(Real10) == 1, "a Real10 is its 10 bytes");

// One value of pi serves the whole program; the derived constants are written out, not computed.
inline constexpr real pi = 3.1415926535897932L;
inline constexpr real two_pi = 6.2831853071795864L;
inline constexpr real half_pi = 1.5707963267948966L;
inline constexpr real three_half_pi = 4.7123889803846898L;
inline constexpr real grad_to_rad = 0.015707963267948966L;  // pi/200
inline constexpr real rad_to_grad = 63.661977236758135L;    // 200/pi
inline constexpr real rho = 6366.1977236758135L;            // 20000/pi: rad/m to cc/cm

// Square root, arc tangent, cosine and absolute value are the double-precision functions:
// the argument is rounded to double on the way in, the result is used as an extended real.
inline real dsqrt(real v) { return static_cast<real>(std::sqrt(static_cast<double>(v))); }
inline real datan(real v) { return static_cast<real>(std::atan(static_cast<double>(v))); }
inline real dcos(real v) { return static_cast<real>(std::cos(static_cast<double>(v))); }
inline real dfabs(real v) { return static_cast<real>(std::fabs(static_cast<double>(v))); }

// Packed position of element (p, q) of a symmetric matrix stored as its lower triangle by rows,
// 1-based; the larger number is the row. 64-bit, since 16-bit sizes overflow past ~85 stations.
inline long idx(long p, long q) { return p >= q ? p * (p - 1) / 2 + q : q * (q - 1) / 2 + p; }

// Packed size of a matrix of order m.
inline long packed_size(long m) { return m * (m + 1) / 2; }

}  // namespace geofit
