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
//   A project holds at most 32767 observations. The full design, 30 observations a station, fits
//   up to N = 1092; larger networks take the richest of the thinner designs (see `designs`) whose
//   exact count of observations fits: about 14 a station up to some 2300 stations, then fewer
//   directions, distances and height differences, and from some 5000 stations no direction sets,
//   down to 4 a station at about 8200 stations (3 N coordinates then leave N + 4 redundant
//   observations).
// Failure
//   Exit status 2 with a usage line for bad arguments or with a message when no design keeps
//   within 32767 observations, 1 when a file cannot be written.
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
constexpr long most_observations = 32767;  // the most a project may hold

// What a station observes of its neighbours, nearest first: directions of its set (none: no
// set), horizontal and spatial distances, zenith angles and height differences to the first so
// many neighbours; with `once`, a distance or height difference is observed from one end of a
// pair only. Every design keeps the network connected in plan and in height (three or more
// nearest neighbours connect the jittered grid) and overdetermined.
struct Design {
  int directions, distances, spatial, zenith, heights;
  bool once;
};
constexpr Design designs[] = {
    {6, 6, 6, 6, 6, false},  // 30 a station
    {6, 6, 1, 1, 6, true},   // about 14
    {4, 4, 0, 1, 4, true},   // about 9.5
    {3, 3, 0, 0, 3, true},   // about 6.5
    {0, 5, 0, 0, 3, true},   // about 4.5
    {0, 4, 0, 0, 3, true},   // about 4
};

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

// The six nearest other stations of s, nearest first. Each distance is taken once, not at every
// comparison: the same order, a fifth less time at 8191 stations.
std::vector<int> nearest(const std::vector<Station>& st, int s) {
  std::vector<int> other;
  std::vector<double> dist(st.size());
  for (int t = 0; t < static_cast<int>(st.size()); ++t) {
    dist[t] = std::hypot(st[t].x - st[s].x, st[t].y - st[s].y);
    if (t != s) other.push_back(t);
  }
  const int k = std::min<int>(neighbours, other.size());
  std::partial_sort(other.begin(), other.begin() + k, other.end(),
                    [&](int a, int b) { return dist[a] < dist[b]; });
  other.resize(k);
  return other;
}

// For each station, whether each kind of observation is made to each of its neighbours, in the
// order they are written: the same decisions for counting and for writing.
template <typename Observe>
void plan(const std::vector<std::vector<int>>& near, const Design& design, Observe&& observe) {
  std::set<std::pair<int, int>> distance_pairs, spatial_pairs, height_pairs;
  auto take = [&](std::set<std::pair<int, int>>& pairs, int rank, int first, int from, int to) {
    return rank < first && (!design.once || pairs.insert({std::min(from, to), std::max(from, to)}).second);
  };
  for (size_t s = 0; s < near.size(); ++s) {
    const int from = static_cast<int>(s) + 1;
    for (int rank = 0; rank < static_cast<int>(near[s].size()); ++rank) {
      const int to = near[s][rank] + 1;
      const bool direction = rank < design.directions;
      const bool distance = take(distance_pairs, rank, design.distances, from, to);
      const bool spatial = take(spatial_pairs, rank, design.spatial, from, to);
      const bool zenith = rank < design.zenith;
      const bool height = take(height_pairs, rank, design.heights, from, to);
      observe(s, rank, direction, distance, spatial, zenith, height);
    }
  }
}

long count_observations(const std::vector<std::vector<int>>& near, const Design& design) {
  long count = 0;
  plan(near, design, [&](size_t, int, bool direction, bool distance, bool spatial, bool zenith, bool height) {
    count += direction + distance + spatial + zenith + height;
  });
  return count;
}

bool write_network(const std::vector<Station>& st, const std::vector<std::vector<int>>& near,
                   const Design& design, std::mt19937_64& gen, const std::string& name) {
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
  double orientation = 0, hi = 0;
  plan(near, design, [&](size_t s, int rank, bool direction, bool distance, bool spatial, bool zenith, bool height) {
    if (rank == 0) {
      orientation = circle(gen);
      hi = pole(gen);
    }
    const int from = static_cast<int>(s) + 1;
    const int t = near[s][rank];
    const int to = t + 1;
    const double dx = st[t].x - st[s].x, dy = st[t].y - st[s].y, dz = st[t].z - st[s].z;
    const double h = std::hypot(dx, dy), d = std::sqrt(h * h + dz * dz);
    const double ht = pole(gen);
    const double sd = 0.003 + 2e-6 * h, sr = 0.003 + 2e-6 * d;  // m
    const double sh = 0.002 * std::sqrt(h / 1000);              // m
    const double zenith_angle = std::atan2(h, dz + ht - hi) * 200 / pi;
    if (direction)
      std::fprintf(obn, "%d %d %d %.5f %.1f 1 0.000 0.000\n", from, to, from,
                   wrap_grad(azimuth_grad(dx, dy) - orientation + 3e-4 * unit(gen)), 3.0);
    if (distance) std::fprintf(obn, "%d %d 0 %.4f %.3f 3 0.000 0.000\n", from, to, h + sd * unit(gen), 100 * sd);
    if (spatial) std::fprintf(obn, "%d %d 0 %.4f %.3f 4 0.000 0.000\n", from, to, d + sr * unit(gen), 100 * sr);
    if (zenith)
      std::fprintf(obn, "%d %d 0 %.5f %.1f 5 %.3f %.3f\n", from, to, zenith_angle + 8e-4 * unit(gen), 8.0, hi, ht);
    if (height) std::fprintf(obn, "%d %d 0 %.4f %.3f 6 0.000 0.000\n", from, to, dz + sh * unit(gen), 100 * sh);
  });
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
  std::vector<std::vector<int>> near(st.size());
  for (size_t s = 0; s < st.size(); ++s) near[s] = nearest(st, static_cast<int>(s));
  const Design* design = nullptr;
  for (const Design& d : designs)
    if (count_observations(near, d) <= most_observations) {
      design = &d;
      break;
    }
  if (!design) {
    std::fprintf(stderr, "gen_net: %s stations need more than %ld observations\n", argv[1], most_observations);
    return 2;
  }
  if (!write_network(st, near, *design, gen, argv[3])) {
    std::fprintf(stderr, "gen_net: cannot write %s.cor / %s.obn\n", argv[3], argv[3]);
    return 1;
  }
  return 0;
}
