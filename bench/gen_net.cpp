// GEN_NET: generator of realistic test networks in the project format.
//
// Usage
//   gen_net N SEED NAME   writes NAME.cor and NAME.obn in the current directory
// Purpose
//   N stations (codes 1 .. N, numbered row by row) on a jittered grid of 300 m spacing, so that
//   the area grows with N and neighbours lie some hundred metres apart; heights follow a gentle
//   terrain with tens of metres of relief. From every station: one direction set (set number =
//   station code, orientation of the circle at random), and to each of its six nearest
//   neighbours a direction, a horizontal distance, a spatial distance, a zenith angle between
//   instrument and target heights of 1.4 to 1.7 m, and a height difference. The observations
//   carry normal noise with the standard errors written beside them: directions 3 cc, zenith
//   angles 8 cc, distances 3 mm + 2 ppm, height differences 2 mm per square root of a km. The
//   approximate coordinates are the true ones plus normal errors of 3 cm in each axis.
//   Everything follows from SEED, so a network can be made again.
// Limits
//   30 observations per station up to N = 1092, within the 32767 observations of a project;
//   larger networks are thinned to about 14 observations a station (see write_network).
// Failure
//   Exit status 2 with a usage line for bad arguments, 1 when a file cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double spacing = 300;  // m between grid points; the jitter keeps stations apart
constexpr int neighbours = 6;

struct Station {
  double x, y, z;
};

// Grads of a direction counted from +y clockwise towards +x, brought into [0, 400).
double azimuth_grad(double dx, double dy) {
  double a = std::atan2(dx, dy) * 200 / pi;
  return a < 0 ? a + 400 : a;
}

// An angle in grads brought into [0, 400) as it will be printed with five decimals.
double wrap_grad(double a) {
  a = std::fmod(a, 400);
  if (a < 0) a += 400;
  a = std::round(a * 1e5) / 1e5;
  return a >= 400 ? a - 400 : a;
}

std::vector<Station> true_stations(int count, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> jitter(-0.3 * spacing, 0.3 * spacing), bump(-5, 5);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
  std::vector<Station> st(count);
  for (int s = 0; s < count; ++s) {
    const double x = 20000 + spacing * (s % side) + jitter(gen);
    const double y = 50000 + spacing * (s / side) + jitter(gen);
    st[s] = {x, y, 180 + 30 * std::sin(x / 1700) + 20 * std::cos(y / 1300) + bump(gen)};
  }
  return st;
}

// The six nearest other stations of s, nearest first.
std::vector<int> nearest(const std::vector<Station>& st, int s) {
  std::vector<int> other;
  for (int t = 0; t < static_cast<int>(st.size()); ++t)
    if (t != s) other.push_back(t);
  auto dist = [&](int t) { return std::hypot(st[t].x - st[s].x, st[t].y - st[s].y); };
  const int k = std::min<int>(neighbours, other.size());
  std::partial_sort(other.begin(), other.begin() + k, other.end(),
                    [&](int a, int b) { return dist(a) < dist(b); });
  other.resize(k);
  return other;
}

bool write_network(const std::vector<Station>& st, std::mt19937_64& gen, const std::string& name) {
  std::FILE* cor = std::fopen((name + ".cor").c_str(), "w");
  if (!cor) return false;
  std::FILE* obn = std::fopen((name + ".obn").c_str(), "w");
  if (!obn) {
    std::fclose(cor);
    return false;
  }
  std::normal_distribution<double> unit(0, 1);
  std::uniform_real_distribution<double> circle(0, 400), pole(1.4, 1.7);
  for (size_t s = 0; s < st.size(); ++s)
    std::fprintf(cor, "%zu %.4f %.4f %.4f\n", s + 1, st[s].x + 0.03 * unit(gen),
                 st[s].y + 0.03 * unit(gen), st[s].z + 0.03 * unit(gen));
  // Beyond 1092 stations 30 observations a station would pass the 32767 observations a project
  // may hold: each horizontal distance and height difference is then observed once per pair,
  // and one zenith angle and one spatial distance a station, about 14 observations a station.
  const bool thin = 30 * st.size() > 32767;
  std::set<std::pair<int, int>> measured, spatial;
  for (size_t s = 0; s < st.size(); ++s) {
    const int from = static_cast<int>(s) + 1;
    const double orientation = circle(gen);
    const double hi = pole(gen);
    const std::vector<int> near = nearest(st, static_cast<int>(s));
    for (size_t rank = 0; rank < near.size(); ++rank) {
      const int t = near[rank];
      const int to = t + 1;
      const double dx = st[t].x - st[s].x, dy = st[t].y - st[s].y, dz = st[t].z - st[s].z;
      const double h = std::hypot(dx, dy), d = std::sqrt(h * h + dz * dz);
      const double ht = pole(gen);
      const double sd = 0.003 + 2e-6 * h, sr = 0.003 + 2e-6 * d;  // m
      const double sh = 0.002 * std::sqrt(h / 1000);              // m
      const double zenith = std::atan2(h, dz + ht - hi) * 200 / pi;
      const std::pair<int, int> pair{std::min(from, to), std::max(from, to)};
      const bool new_pair = measured.insert(pair).second;
      std::fprintf(obn, "%d %d %d %.5f %.1f 1 0.000 0.000\n", from, to, from,
                   wrap_grad(azimuth_grad(dx, dy) - orientation + 3e-4 * unit(gen)), 3.0);
      if (!thin || new_pair)
        std::fprintf(obn, "%d %d 0 %.4f %.3f 3 0.000 0.000\n", from, to, h + sd * unit(gen), 100 * sd);
      if (!thin || (rank == 0 && spatial.insert(pair).second))
        std::fprintf(obn, "%d %d 0 %.4f %.3f 4 0.000 0.000\n", from, to, d + sr * unit(gen), 100 * sr);
      if (!thin || rank == 0)
        std::fprintf(obn, "%d %d 0 %.5f %.1f 5 %.3f %.3f\n", from, to, zenith + 8e-4 * unit(gen), 8.0, hi, ht);
      if (!thin || new_pair)
        std::fprintf(obn, "%d %d 0 %.4f %.3f 6 0.000 0.000\n", from, to, dz + sh * unit(gen), 100 * sh);
    }
  }
  const bool written = !std::ferror(cor) && !std::ferror(obn);
  const bool cor_closed = std::fclose(cor) == 0;
  const bool obn_closed = std::fclose(obn) == 0;
  return written && cor_closed && obn_closed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[1]) < 2) {
    std::fprintf(stderr,
                 "usage: gen_net N SEED NAME   (N >= 2 stations; writes NAME.cor, NAME.obn)\n");
    return 2;
  }
  std::mt19937_64 gen(std::strtoull(argv[2], nullptr, 10));
  const std::vector<Station> st = true_stations(std::atoi(argv[1]), gen);
  if (!write_network(st, gen, argv[3])) {
    std::fprintf(stderr, "gen_net: cannot write %s.cor / %s.obn\n", argv[3], argv[3]);
    return 1;
  }
  return 0;
}
