// Observation pass (observation_pass).
//
// Reads the observation file a third time and turns every record into its
// linearised equation (coefficients a[1..ni] on the unknowns icren[1..ni], misclosure r in cc or
// cm), writes the scratch records and adds the equation with the weight 1/s^2 to the packed normal
// equations n, u (the orientation rows to set_unknowns, set_row, set_diagonal); counts the datum
// defect iflag. Sets l[1..6], nc = 0, kct = 0.
#include <algorithm>

#include "formats/formats.h"
#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"
#include "driver/run.h"
#include "state/scratch.h"
#include "model/model.h"

namespace geofit {
namespace {

// Unknown numbers of station index p: x, y and z.
int16 ux(int16 p) { return static_cast<int16>(3 * p - 2); }
int16 uy(int16 p) { return static_cast<int16>(3 * p - 1); }
int16 uz(int16 p) { return static_cast<int16>(3 * p); }

// Misclosure from radians to cc, and from metres to cm.
real rad_to_cc(real v) { return v / grad_to_rad * 10000; }

// Forms the equation of the current record; returns its number of coefficients.
int form_equation(int code, int kk, int16& ick) {
  switch (code) {
    case horizontal_direction: {
      r = r * grad_to_rad;
      if (idir[kk] == 0) {
        ++ick;
        idir[kk] = ick;
        tho = cretho(x[i], y[i], x[j], y[j], r);
        orien[ick] = tho;
      } else {
        tho = orien[idir[kk]];
      }
      pardir();
      iadr[iadr_ordinal] = idir[kk];
      icren[1] = ux(i), icren[2] = uy(i), icren[3] = ux(j), icren[4] = uy(j);
      icren[5] = static_cast<int16>(n2 + idir[kk]);
      r = rad_to_cc(r);
      return 5;
    }
    case horizontal_angle:
      r = r * grad_to_rad;
      k = idinv[kk];
      parang();
      icren[1] = ux(i), icren[2] = uy(i), icren[3] = ux(j), icren[4] = uy(j), icren[5] = ux(k), icren[6] = uy(k);
      r = rad_to_cc(r);
      return 6;
    case horizontal_distance:
      pardis();
      icren[1] = ux(i), icren[2] = uy(i), icren[3] = ux(j), icren[4] = uy(j);
      r = r * 100;
      return 4;
    case spatial_distance:
    case zenith_angle:
      if (code == spatial_distance) {
        disob();
      } else {
        r = r * grad_to_rad;
        parzen();
      }
      icren[1] = ux(i), icren[2] = uy(i), icren[3] = uz(i), icren[4] = ux(j), icren[5] = uy(j), icren[6] = uz(j);
      r = code == spatial_distance ? r * 100 : rad_to_cc(r);
      return 6;
    default:  // height_difference
      parhdif();
      icren[1] = uz(i), icren[2] = uz(j);
      r = r * 100;
      return 2;
  }
}

// Adds a term to element (p, q), q < p, of the normal matrix: to n in the coordinate block, else
// to the orientation row of set p - n2, whose unknowns are kept in increasing order as they come.
void add_term(long p, long q, real term) {
  if (p <= n2) {
    n[idx(p, q)] += term;
    return;
  }
  const long d = p - n2;
  if (q == p) {
    set_diagonal[d] += term;
    return;
  }
  std::vector<int16>& unknowns = set_unknowns[d];
  const auto at = std::lower_bound(unknowns.begin(), unknowns.end(), q);
  const long t = at - unknowns.begin();
  if (at == unknowns.end() || *at != q) {
    unknowns.insert(at, static_cast<int16>(q));
    set_row[d].insert(set_row[d].begin() + t, real(0));
  }
  set_row[d][t] += term;
}

// Adds the weighted equation: every unordered pair of coefficients once, the diagonal once.
void accumulate(int ni) {
  real w = s * s;
  for (int c1 = 1; c1 <= ni; ++c1) {
    long p = icren[c1];
    u[p] += a[c1] * r / w;
    for (int c3 = 1; c3 <= c1; ++c3)
      add_term(std::max<long>(p, icren[c3]), std::min<long>(p, icren[c3]), a[c1] * a[c3] / w);
  }
}

// The file was checked before the run began; a record that no longer fits the tables means it
// was changed during the run.
bool still_valid(const ObservationRecord& o) {
  auto known = [](int code) { return code >= 1 && code <= n1_max && idinv[code] != 0; };
  return o.code >= horizontal_direction && o.code <= height_difference && known(o.from) && known(o.to) &&
         (o.code != horizontal_direction || (o.third >= 1 && o.third <= nd_max)) &&
         (o.code != horizontal_angle || known(o.third));
}

}  // namespace

void observation_pass() {
  std::FILE* file = open_project_file(fname2);
  if (!file) throw Failure{"The file <" + fname2 + "> is not available"};
  std::fill(u.begin(), u.end(), 0);
  std::fill(n.begin(), n.end(), 0);
  for (auto& v : set_unknowns) v.clear();
  for (auto& v : set_row) v.clear();
  std::fill(set_diagonal.begin(), set_diagonal.end(), 0);
  std::fill(idir.begin(), idir.end(), 0);
  l.fill(0);
  nc = 0;
  kct = 0;
  int16 ick = 0;

  ScratchFiles scratch(ScratchFiles::Mode::write);
  ObservationRecord o;
  while (read_obs_record(file, o)) {
    if (!still_valid(o)) {
      std::fclose(file);
      throw Failure{"The file <" + fname2 + "> was changed during the run"};
    }
    iadr.fill(0);
    std::fill(a.begin() + 1, a.end(), 0);
    r = o.value;
    s = o.mse;
    rhinstr = o.hinstr;
    rhtarget = o.htarget;
    ob = r;
    jj = static_cast<int16>(o.to);
    i = idinv[o.from];
    j = idinv[jj];
    iadr[iadr_from] = static_cast<int16>(o.from);
    iadr[iadr_to] = jj;
    iadr[iadr_code] = static_cast<int16>(o.code);
    iadr[iadr_third] = static_cast<int16>(o.third);
    ++l[o.code];
    int ni = form_equation(o.code, o.third, ick);
    scratch.write();
    accumulate(ni);
  }
  // A record that no longer reads stops the loop before the end of the file.
  const bool complete = std::feof(file);
  std::fclose(file);
  if (!complete) throw Failure{"The file <" + fname2 + "> was changed during the run"};
  scratch.close();

  iflag = 7;
  if (l[3] != 0 || l[4] != 0) iflag -= 1;
  if (l[1] != 0 || l[2] != 0 || l[5] != 0 || l[6] != 0) iflag -= 2;
}

}  // namespace geofit
