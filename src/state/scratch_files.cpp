// Scratch files (ScratchFiles, orientation_corrections).
//
// ScratchFiles, the error and adjusted value of an observation, and orientation_corrections: the
// scratch records written by the observation pass and read again, from their beginning, by every
// residual pass and by data snooping.
#include "formats/formats.h"
#include "state/scratch.h"

#include <cstring>

#include "state/created_files.h"
#include "state/failure.h"
#include "state/globals.h"

namespace geofit {
namespace {

const char* const names[4] = {"tempora1", "tempora2", "tempora3", "tempora4"};
constexpr size_t real_bytes = 10;  // the significant bytes of the 80-bit extended real

}  // namespace

ScratchFiles::ScratchFiles(Mode mode) {
  for (int f = 0; f < 4; ++f) {
    const char* how = mode == Mode::write ? (f == 0 ? "w" : "wb") : (f == 0 ? "r" : "rb");
    files_[f] = mode == Mode::write ? create_run_file(names[f], how) : open_run_file(names[f], how);
    if (!files_[f]) {
      close();
      throw Failure{std::string("The scratch file <") + names[f] + "> cannot be opened"};
    }
  }
}

ScratchFiles::~ScratchFiles() { close(); }

void ScratchFiles::close() {
  for (auto& file : files_) {
    if (file) std::fclose(file);
    file = nullptr;
  }
}

void ScratchFiles::write() {
  std::fprintf(files_[0], "%Lf %Lf %Lf\n", r, s, ob);
  unsigned char record[7 * real_bytes];
  for (int c = 0; c < 7; ++c) std::memcpy(record + c * real_bytes, &a[c], real_bytes);
  bool ok = std::fwrite(record, sizeof record, 1, files_[1]) == 1 &&
            std::fwrite(iadr.data(), sizeof(int16), iadr.size(), files_[2]) == iadr.size() &&
            std::fwrite(icren.data(), sizeof(int16), icren.size(), files_[3]) == icren.size();
  if (!ok || std::ferror(files_[0])) throw Failure{"The scratch files cannot be written (disk full?)"};
}

// The files hold one record for every observation of the project, and every index of a record
// names an unknown of this run: scratch files that are not those this run wrote (changed, cut,
// replaced) stop the run instead of being read outside the arrays or giving other statistics.
bool ScratchFiles::read() {
  const Failure foreign{"The scratch files are not those this run wrote"};
  if (std::fscanf(files_[0], "%Lf %Lf %Lf\n", &r, &s, &ob) != 3) {
    const long observations = l[1] + l[2] + l[3] + l[4] + l[5] + l[6];
    if (read_ != observations || !std::feof(files_[0]) || std::fgetc(files_[1]) != EOF ||
        std::fgetc(files_[2]) != EOF || std::fgetc(files_[3]) != EOF)
      throw foreign;
    return false;
  }
  unsigned char record[7 * real_bytes];
  if (std::fread(record, sizeof record, 1, files_[1]) != 1 ||
      std::fread(iadr.data(), sizeof(int16), iadr.size(), files_[2]) != iadr.size() ||
      std::fread(icren.data(), sizeof(int16), icren.size(), files_[3]) != icren.size())
    throw foreign;
  ++read_;
  const int16 code = iadr[iadr_code];
  if (code < horizontal_direction || code > height_difference ||
      (code == horizontal_direction && (iadr[iadr_ordinal] < 1 || iadr[iadr_ordinal] > nd))) throw foreign;
  for (int c = 1; c <= coordinate_terms(code); ++c)
    if (icren[c] < 1 || icren[c] > n2) throw foreign;
  for (int c = 0; c < 7; ++c) {
    a[c] = 0;
    std::memcpy(&a[c], record + c * real_bytes, real_bytes);
  }
  return true;
}

int coordinate_terms(int code) {
  return code == horizontal_direction || code == horizontal_distance ? 4 : code == height_difference ? 2 : 6;
}

real observation_error() {
  real v = 0;
  for (int c = 1; c <= coordinate_terms(iadr[iadr_code]); ++c) v += a[c] * xs[icren[c]];
  if (iadr[iadr_code] == horizontal_direction) v = v - u[n2 + iadr[iadr_ordinal]];
  return r - v;
}

real adjusted_value(real v) {
  int code = iadr[iadr_code];
  return is_length(code) ? ob - v / 100 : ob - v / 10000;
}

void orientation_corrections() {
  if (l[1] == 0) return;
  std::FILE* file = open_run_file("tempora5", "r");
  if (!file) throw Failure{"The scratch file <tempora5> cannot be opened"};
  for (int16 d = 1; d <= nd; ++d)
    if (std::fscanf(file, "%Lf\n", &u[n2 + d]) != 1) {
      std::fclose(file);
      throw Failure{"The scratch file <tempora5> is incomplete"};
    }
  std::fclose(file);
  // The fast form adds only the terms of the set's own unknowns; the others are exactly zero.
  for (int16 d = 1; d <= nd; ++d) {
    long q = n2 + d;
    real sum = 0;
    if (plain_kernels) {
      const std::vector<real> row = orientation_row(d);
      for (long p = 1; p <= n2; ++p) sum += row[p] * xs[p];
    } else {
      for (size_t t = 0; t < set_unknowns[d].size(); ++t) sum += set_row[d][t] * xs[set_unknowns[d][t]];
    }
    u[q] = (u[q] - sum) / set_diagonal[d];
  }
}

}  // namespace geofit
