// Residual pass (adjusted_observations, accuracy_section).
//
// adjusted_observations and accuracy_section: the residual pass. Re-reads the scratch records, computes for every
// observation its error v (observed minus adjusted, cc or cm) and adjusted value, writes the
// ADJUSTED DATA section, the a-posteriori statistics (f, ndf, sa2) and, in a constraint cycle,
// the F statistic of the constraints in force; accuracy_section writes the heading of the accuracy
// section and its contents. Both run after the first solution and after every constraint cycle.
#include <limits>

#include "formats/formats.h"
#include "formats/report_texts.h"
#include "console/console.h"
#include "state/globals.h"
#include "driver/run.h"
#include "state/scratch.h"
#include "platform/console.h"
#include "quality/quality.h"
#include "report/report.h"

namespace geofit {
namespace {

namespace text = report_text;

// Degrees of freedom and sum of weighted squared errors of the first adjustment, the reference of
// every F statistic.
int16 ndf_min = 0;
real f_min = 0;

void write_table_header() {
  std::fprintf(fptr6, "\n\n");
  print_line(fptr6, text::adjusted_data, nc + 1);
  std::fprintf(fptr6, "\n");
  print_line(fptr6, snoop == 0 ? text::data_heading : text::snooping_heading);
  print_line(fptr6, text::data_values);
  print_line(fptr6, text::data_units);
  std::fprintf(fptr6, "\n");
}

// The residual rows (unless data snooping writes them) and the sum of weighted squared errors.
real residual_rows() {
  real f = 0;
  ScratchFiles scratch(ScratchFiles::Mode::read);
  for (int16 t = 1; scratch.read(); ++t) {
    real v = observation_error();
    f += v * v / (s * s);
    if (snoop == 1) continue;
    print_line(fptr6, text::data_row, t, iadr[iadr_from], iadr[iadr_to], iadr[iadr_third], ob, s, v, adjusted_value(v),
               iadr[iadr_code]);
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
  std::fprintf(fptr6, "\n\n");
  print_line(fptr6, text::a_posteriori, nc + 1);
  // Without redundancy the variance and its root do not exist.
  const real none = std::numeric_limits<real>::quiet_NaN();
  print_figures(fptr6, text::variance, ndf > 0 ? sa2 : none);
  print_figures(fptr6, text::deviation, ndf > 0 ? sa : none);
  print_line(fptr6, text::omega, f);
  print_line(fptr6, text::freedom, ndf);
  if (ndf <= 0) print_line(fptr6, text::no_redundancy);
  if (nc == 0) {
    std::fprintf(fptr6, "\n\n\n\n\n");
    return;
  }
  if (have_statistic)
    print_line(fptr6, text::f_statistic, stat_test);
  else
    print_line(fptr6, text::no_f_statistic);
  std::fprintf(fptr6, "\n\n\n");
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
  std::fprintf(fptr6, "\n");
  print_line(fptr6, report_text::accuracy, nc + 1);
  if (ndf <= 0) print_line(fptr6, report_text::a_priori_factor);
  ellxyz();
}

}  // namespace geofit
