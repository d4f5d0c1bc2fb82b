/*
 * Holds the one definition of each variable the adjustment shares, with its starting value, and
 * sets them back together in reset_globals. A variable added here needs its line there too, or its
 * value carries over into the next use. orientation_row expands a set's sparse row and depends on
 * n2 being set.
 */
#include "state/globals.h"

namespace geofit {

std::string projectname, fname1, fname2, fname3, fname4;
std::FILE* fptr4 = nullptr;
std::FILE* fptr5 = nullptr;
std::FILE* fptr6 = nullptr;
int16 snoop = 0, contestc = 0;

int16 n1 = 0, n1_max = 0, nd = 0, nd_max = 0, nstp = 0;
int16 n2 = 0, nu = 0;
long nn = 0, n2v = 0;

std::vector<real> x, y, z, xf, yf, zf;
std::vector<int16> idst, idinv, idir;
std::vector<real> orien, u, xs, qweight, qbase, qerr;
PackedMatrix n;
std::vector<int16> stat_ins;
std::vector<std::vector<int16>> set_unknowns;
std::vector<std::vector<real>> set_row;
std::vector<real> set_diagonal;

std::vector<real> orientation_row(int16 d) {
  // With n2 = 6, unknowns {1, 4} and elements {5, -5}, the row has 7 entries: row[1] = 5, row[4] =
  // -5, the others 0.
  std::vector<real> row(n2 + 1, 0);
  // Both lists of set d must run in parallel: only the length of set_unknowns[d] bounds the loop.
  for (size_t t = 0; t < set_unknowns[d].size(); ++t) row[set_unknowns[d][t]] = set_row[d][t];
  return row;
}

int16 i = 0, j = 0, k = 0, jj = 0;
real r = 0, s = 0, ob = 0, tho = 0, rhinstr = 0, rhtarget = 0;
std::array<real, 7> a{};
std::array<int16, 11> icren{};
std::array<int16, 6> iadr{};
std::array<int16, 7> l{};
int16 iflag = 0;

int16 icon = 0, kct = 0, total_number_of_fix_points = 0, m = 0;
std::array<int16, 16> nfs{};
std::array<int16, 10> fix_point{};
std::array<int16, 10> fix_cor{};

#ifdef GEOFIT3_PLAIN_KERNELS
bool plain_kernels = true;
#else
bool plain_kernels = false;
#endif

int16 nc = 0, ndf = 0;
std::vector<real> q0d;
real sa2 = 0;

void reset_globals() {
  projectname.clear();
  fname1.clear();
  fname2.clear();
  fname3.clear();
  fname4.clear();
  // Drops the pointers without fclose, so open streams must be closed before the call.
  fptr4 = fptr5 = fptr6 = nullptr;
  snoop = contestc = 0;
  n1 = n1_max = nd = nd_max = nstp = 0;
  n2 = nu = 0;
  nn = n2v = 0;
  // Swapping with an empty temporary frees the storage; clear() would keep the capacity.
  for (auto* v : {&x, &y, &z, &xf, &yf, &zf, &orien, &u, &xs, &qweight, &qbase, &qerr, &set_diagonal, &q0d})
    std::vector<real>().swap(*v);
  PackedMatrix().swap(n);
  for (auto* v : {&idst, &idinv, &idir, &stat_ins}) std::vector<int16>().swap(*v);
  std::vector<std::vector<int16>>().swap(set_unknowns);
  std::vector<std::vector<real>>().swap(set_row);
  i = j = k = jj = 0;
  r = s = ob = tho = rhinstr = rhtarget = 0;
  a.fill(0);
  icren.fill(0);
  iadr.fill(0);
  l.fill(0);
  iflag = 0;
  icon = kct = total_number_of_fix_points = m = 0;
  nfs.fill(0);
  fix_point.fill(0);
  fix_cor.fill(0);
  nc = ndf = 0;
  sa2 = 0;
}

}  // namespace geofit
