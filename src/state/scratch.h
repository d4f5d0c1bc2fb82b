// The scratch records of the observations: one line of "tempora1" (misclosure, m.s.e., observed
// value) and one fixed-size binary record of "tempora2" (a[0..6], 10 bytes a real), "tempora3"
// (iadr[0..5]) and "tempora4" (icren[0..10]) per observation, in the order of the observation file.
#pragma once
#include <cstdio>

#include "state/real.h"

namespace geofit {

class ScratchFiles {
 public:
  // Opens the four files for writing (truncating) or for reading from their beginning; throws
  // Failure when one does not open.
  enum class Mode { write, read };
  explicit ScratchFiles(Mode mode);
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  void write();  // the current observation: r, s, ob, a, iadr, icren
  // The next observation into r, s, ob, a, iadr, icren; false at the end. Throws Failure when a
  // record is cut or names an unknown that this run does not have, or when the files do not hold
  // one record for each of the l[1] + ... + l[6] observations.
  bool read();
  void close();

 private:
  std::FILE* files_[4] = {nullptr, nullptr, nullptr, nullptr};
  long read_ = 0;  // records read so far
};

// Number of coordinate coefficients of an observation code; a direction's fifth coefficient, -1
// on its orientation unknown, is accounted for apart.
int coordinate_terms(int code);
// The error of the observation just read, observed minus adjusted (cc or cm), at the current
// solution xs and orientation corrections u[n2+1 .. n2+nd].
real observation_error();
// The adjusted value (grad or m) of the observation just read, whose error is v.
real adjusted_value(real v);

// The orientation corrections (cc) of the direction sets in u[n2+1 .. n2+nd], from the right-hand
// sides saved in "tempora5", the orientation rows of n and the coordinate corrections xs.
void orientation_corrections();

}  // namespace geofit
