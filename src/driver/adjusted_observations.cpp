// Residual pass (adjusted_observations, accuracy_section).
//
// adjusted_observations and accuracy_section: the residual pass. Re-reads the scratch records, computes for every
// observation its error v (observed minus adjusted, cc or cm) and adjusted value, writes the
// ADJUSTED DATA section, the a-posteriori statistics (f, ndf, sa2) and, in a constraint cycle,
// the F statistic of the constraints in force; accuracy_section writes the heading of the accuracy
// section and its contents. Both run after the first solution and after every constraint cycle.
#include "console/console.h"
#include "state/globals.h"
#include "driver/run.h"
#include "state/scratch.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "report/report.h"

namespace geofit {
namespace {

// Degrees of freedom and sum of weighted squared errors of the first adjustment, the reference of
// every F statistic.
int16 ndf_min = 0;
real f_min = 0;

void write_table_header() {
  if (nc == 0)
    std::fprintf(fptr6, "\n\n 1.2 ADJUSTED DATA:\n\n");
  else
    std::fprintf(fptr6, "\n\n %d.2 ADJUSTED DATA:\n\n", nc + 1);
  if (snoop == 0)
    std::fprintf(fptr6, "  a/a   from  to   (to)    observed     m.s.e    error    adjusted     code\n");
  else
    std::fprintf(fptr6, "  a/a   from  to   (to)    observed     m.s.e    error    adjusted   code   ti\n");
  std::fprintf(fptr6, "                            value                          value\n");
  std::fprintf(fptr6, "                           (grad/m)    (cc/cm)  (cc/cm)   (grad/m)\n\n");
}

// The residual rows (unless data snooping writes them) and the sum of weighted squared errors.
real residual_rows() {
  real f = 0;
  ScratchFiles scratch(ScratchFiles::Mode::read);
  for (int16 t = 1; scratch.read(); ++t) {
    real v = observation_error();
    f += v * v / (s * s);
    if (snoop == 1) continue;
    std::fprintf(fptr6, " %3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%7d\n", t, iadr[1], iadr[2], iadr[5], ob, s, v,
                 adjusted_value(v), iadr[4]);
  }
  return f;
}

// The F statistic of the constraints in force, shown in the entry window; false (and a dash)
// when the first adjustment has no error to compare with.
bool constraint_statistic(real f, real& stat_test) {
  bool defined = f_min > 0 && ndf_min > 0;
  if (defined) stat_test = ((f - f_min) * ndf_min) / ((ndf - ndf_min) * f_min);
  con::textbackground(con::red);
  con::textcolor(con::yellow);
  con::gotoxy(27, 18);
  if (defined)
    con::cprintf("%.2Lf (k=%d, f=%d)", stat_test, ndf - ndf_min, ndf_min);
  else
    con::cprintf("- (k=%d, f=%d)", ndf - ndf_min, ndf_min);
  return defined;
}

void write_statistics(real f, real sa, bool have_statistic, real stat_test) {
  if (nc == 0)
    std::fprintf(fptr6, "\n\n 1.3 A-POSTERIORI ERRORS:\n");
  else
    std::fprintf(fptr6, "\n\n %d.3 A-POSTERIORI ERRORS:\n", nc + 1);
  if (ndf > 0) {
    std::fprintf(fptr6, "     - a-posteriori variance           =%9.4Lf\n", sa2);
    std::fprintf(fptr6, "     - a-posteriori st.deviation       =%9.4Lf\n", sa);
  } else {
    std::fprintf(fptr6, "     - a-posteriori variance           =%9s\n", "-");
    std::fprintf(fptr6, "     - a-posteriori st.deviation       =%9s\n", "-");
  }
  std::fprintf(fptr6, "     - sum of weighted error squares   =%10.4Lf\n", f);
  std::fprintf(fptr6, "     - degrees of freedom              =%7d\n", ndf);
  if (ndf <= 0) std::fprintf(fptr6, "       (no redundancy: the a-posteriori variance is not defined)\n");
  if (nc == 0)
    std::fprintf(fptr6, "\n\n\n\n\n");
  else if (have_statistic)
    std::fprintf(fptr6,
                 "     - statistic for F-test            =%.2Lf  (used for statistical testing of the additional "
                 "geometrical constraints)\n\n\n\n",
                 stat_test);
  else
    std::fprintf(fptr6,
                 "     - statistic for F-test            =-  (not defined: the first solution has no errors)\n\n\n\n");
}

}  // namespace

void adjusted_observations() {
  int16 lt = static_cast<int16>(l[1] + l[2] + l[3] + l[4] + l[5] + l[6]);
  orientation_corrections();
  write_table_header();
  real f = residual_rows();
  ndf = static_cast<int16>(lt - n2 + kct - nd + nc);
  sa2 = ndf > 0 ? f / ndf : 0;
  real sa = dsqrt(sa2);
  if (snoop == 1 && nc == 0) dasn(lt);
  if (nc == 0) {
    ndf_min = ndf;
    f_min = f;
  }
  real stat_test = 0;
  bool have_statistic = nc != 0 && constraint_statistic(f, stat_test);
  write_statistics(f, sa, have_statistic, stat_test);
}

void accuracy_section() {
  if (nc == 0)
    std::fprintf(fptr6, "\n 1.4 ACCURACY ESTIMATION:\n");
  else
    std::fprintf(fptr6, "\n %d.4 ACCURACY ESTIMATION:\n", nc + 1);
  if (ndf <= 0) std::fprintf(fptr6, "     (no redundancy: the a-priori variance factor 1 is used)\n");
  ellxyz();
}

}  // namespace geofit
