// The 2 x 2 tile on split operands (tile22).
//
// The tile is written for the x87 unit directly: the compiler's own code for it keeps one of the
// four sums in memory, which costs an 80-bit store and load a step. The stack holds the sums
// c00 c01 c10 c11 below the operands of a step; each step loads x0[j], x1[j] and y0[j], adds
// x0 y0 and x1 y0, loads y1[j] in place of y0 and adds x1 y1 and x0 y1. A split operand is
// loaded as fld hi, fadd lo: the sum is exact, so it is the 80-bit number itself. No step
// changes the precision or rounding control, which stay those of the calling thread.
// A padded 80-bit operand and a split one are 16 bytes an element, at the offset j of both; a
// packed one (Real10, the rows of the packed matrix itself) 10 bytes, at its own offset jx, which
// steps beside j.
#include "solution/kernels.h"

namespace geofit {

namespace {

#define GEOFIT3_LOAD_REAL(p) "fldt (%[" #p "],%[j])\n\t"
#define GEOFIT3_LOAD_SPLIT(p) "fldl (%[" #p "],%[j])\n\tfaddl 8(%[" #p "],%[j])\n\t"
#define GEOFIT3_LOAD_PACKED(p) "fldt (%[" #p "],%[jx])\n\t"
#define GEOFIT3_STEP_PACKED "add $10, %[jx]\n\t"

// The loop for operand pairs loaded by LX (x) and LY (y); STEP_X advances jx when x is packed.
#define GEOFIT3_TILE(LX, LY, STEP_X)                                                          \
  long j = 0, jx = 0;                                                                         \
  __asm__ volatile(                                                                           \
      "fldt 48(%[t])\n\tfldt 32(%[t])\n\tfldt 16(%[t])\n\tfldt (%[t])\n\t"                     \
      "1:\n\t" LX(x0) LX(x1) LY(y0) /* y0 x1 x0 c00 c01 c10 c11 */                             \
      "fld %%st(2)\n\tfmul %%st(1), %%st\n\tfaddp %%st, %%st(4)\n\t" /* c00 += x0 y0 */       \
      "fmul %%st(1), %%st\n\tfaddp %%st, %%st(5)\n\t" /* c10 += x1 y0; x1 x0 c00 .. */        \
      LY(y1) /* y1 x1 x0 c00 c01 c10 c11 */                                                   \
      "fmul %%st, %%st(1)\n\tfmulp %%st, %%st(2)\n\t" /* x1y1 x0y1 c00 c01 c10 c11 */         \
      "faddp %%st, %%st(5)\n\tfaddp %%st, %%st(2)\n\t" /* c11, c01 */                         \
      STEP_X "add $16, %[j]\n\tcmp %[end], %[j]\n\tjne 1b\n\t"                                 \
      "fstpt (%[t])\n\tfstpt 16(%[t])\n\tfstpt 32(%[t])\n\tfstpt 48(%[t])\n\t"                 \
      : [j] "+r"(j), [jx] "+r"(jx)                                                            \
      : [x0] "r"(x0), [x1] "r"(x1), [y0] "r"(y0), [y1] "r"(y1), [end] "r"(n * 16), [t] "r"(t) \
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

static_assert(sizeof(real) == 16 && sizeof(Split) == 16 && sizeof(Real10) == 10,
              "j steps 16 bytes an element, jx 10");

}  // namespace

void tile22(const Real10* x0, const Real10* x1, const Split* y0, const Split* y1, long n, real* t) {
  GEOFIT3_TILE(GEOFIT3_LOAD_PACKED, GEOFIT3_LOAD_SPLIT, GEOFIT3_STEP_PACKED);
}

void tile22(const real* x0, const real* x1, const Split* y0, const Split* y1, long n, real* t) {
  GEOFIT3_TILE(GEOFIT3_LOAD_REAL, GEOFIT3_LOAD_SPLIT, "");
}

void tile22(const Split* x0, const Split* x1, const real* y0, const real* y1, long n, real* t) {
  GEOFIT3_TILE(GEOFIT3_LOAD_SPLIT, GEOFIT3_LOAD_REAL, "");
}

void tile22(const Split* x0, const Split* x1, const Split* y0, const Split* y1, long n, real* t) {
  GEOFIT3_TILE(GEOFIT3_LOAD_SPLIT, GEOFIT3_LOAD_SPLIT, "");
}

}  // namespace geofit
