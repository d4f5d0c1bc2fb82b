// geofit3-next --auto in-process on generated networks (seeds fixed) whose approximate
// coordinates are off by up to 3 m, with gross errors planted here: every blunder larger than
// 1.5 of its MDB is removed, no good observation, one removal each, and the coordinates end
// within 0.1 mm of a single adjustment of the clean observations that are left, from the
// generator's approximations (3 cm off: their linearisation error is some microns). An extra
// station hangs on one direction and one distance (nothing checks them) and on two height
// differences whose tests correlate at -1: a blunder in the distance is never removed and is
// listed; blunders in the height differences are named as a group and nothing is removed, unless
// --drop-inseparable. With eight blunders at one station the robust start removes the eight and
// ends with the least-squares adjustment of the observations kept; where two blunders swamp a
// good observation, plain snooping removes it and the robust start does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "next/next.h"
#include "raised_observation.h"
#include "run_command.h"
#include "temp_dir.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace nx = geofit::next;
namespace en = geofit::engine;
namespace gv = geofit::view;

// Station 1 fixed in x, y and z, station 2 in y; data snooping.
const std::string answers = "1\n1\n7\n2\n2\n0\ny\n2\n";

struct Network {
  std::string cor, obn;  // the generator's (approximations 3 cm off), its observations clean
};

Network generated(int stations, int seed) {
  TempDir dir(false);
  EXPECT_EQ(run_command(dir.path(), {built("bench/gen_net"), std::to_string(stations), std::to_string(seed), "NET"}).status, 0);
  return {dir.read("NET.cor"), dir.read("NET.obn")};
}

using Coordinates = std::map<int, std::array<double, 3>>;
Coordinates coordinates_of(const std::string& cor) {
  Coordinates out;
  std::istringstream in(cor);
  int code;
  double x, y, z;
  while (in >> code >> x >> y >> z) out[code] = {x, y, z};
  return out;
}

// Every station but the datum's 1 and 2 moved by up to 3 m in each axis.
std::string rough(const std::string& cor, int seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> off(-3, 3);
  std::string out;
  char line[120];
  for (const auto& [code, p] : coordinates_of(cor)) {
    const bool datum = code <= 2;
    std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", code, p[0] + (datum ? 0 : off(gen)),
                  p[1] + (datum ? 0 : off(gen)), p[2] + (datum ? 0 : off(gen)));
    out += line;
  }
  return out;
}

// An error of `k` standard errors in observation `number` (1 the first; one record a line).
std::string planted(const std::string& obn, const std::vector<rs::ObservationRecord>& records, int number, double k) {
  const rs::ObservationRecord& o = records[number - 1];
  long double delta = k * o.mse / (geofit::is_angle(o.code) ? 10000 : 100);
  if (geofit::is_angle(o.code) && o.value + delta >= 400) delta = -delta;
  return with_raised_value(obn, number, delta);
}

// NAME adjusted as geofit3 adjusts it, its report read back at full precision.
en::Adjustment adjusted(const std::string& cor, const std::string& obn) {
  return en::adjust_project("NET", cor, obn, answers, {}, false);
}

nx::AutoResult automatic(const en::Adjustment& name, nx::AutoOptions options) {
  if (options.max_drop == 0) options.max_drop = static_cast<int>(name.run.observations.size()) / 20;
  return nx::auto_adjust(name.run, name.run.report.solutions.back(), "NEW", answers, options);
}

std::set<int> removed_numbers(const nx::AutoResult& result) {
  std::set<int> out;
  for (const nx::Noted& n : result.removed) out.insert(n.number);
  return out;
}

// The MDB of each observation of the clean network (cc or cm): the planted sizes are held
// against it.
std::vector<double> mdb_of(const en::Adjustment& clean) {
  const rs::Solution& s = clean.run.report.solutions[0];
  const gv::SnoopingTest snoop = gv::snooping_test(s, 0.05);
  const gv::Reliability r = gv::reliability(s, clean.figures[0], snoop.alpha0, gv::Options{});
  std::vector<double> out;
  for (const gv::ObservationReliability& o : r.observations) out.push_back(o.mdb);
  return out;
}

struct BlunderCase {
  int stations, seed, blunders;
};

TEST(AutoAdjustment, RemovesEveryBlunderAboveOneAndAHalfMdbAndNoGoodObservation) {
  for (const BlunderCase c : {BlunderCase{9, 11, 1}, BlunderCase{12, 12, 3}, BlunderCase{16, 13, 8}}) {
    SCOPED_TRACE(std::to_string(c.blunders) + " blunders");
    const Network net = generated(c.stations, c.seed);
    const en::Adjustment clean = adjusted(net.cor, net.obn);
    const std::vector<double> mdb = mdb_of(clean);
    // Blunders of 5 to 50 sigma in well-controlled observations of different stations.
    std::mt19937 gen(c.seed);
    std::uniform_real_distribution<double> size(5, 50);
    std::string obn = net.obn;
    std::set<int> blunders, large, stations_hit;
    std::vector<int> order(clean.run.observations.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::shuffle(order.begin(), order.end(), gen);
    for (int k : order) {
      const rs::ObservationRecord& o = clean.run.observations[k];
      if (blunders.size() == static_cast<size_t>(c.blunders)) break;
      if (clean.figures[0].observations[k].redundancy < 0.5 || stations_hit.count(o.from)) continue;
      stations_hit.insert(o.from);
      const double k_sigma = (gen() % 2 ? 1 : -1) * size(gen);
      obn = planted(obn, clean.run.observations, k + 1, k_sigma);
      blunders.insert(k + 1);
      if (std::fabs(k_sigma) * o.mse > 1.5 * mdb[k]) large.insert(k + 1);
    }
    ASSERT_EQ(blunders.size(), static_cast<size_t>(c.blunders));
    const en::Adjustment field = adjusted(rough(net.cor, c.seed), obn);
    nx::AutoOptions options;
    options.tolerance_mm = 0.01;
    const nx::AutoResult result = automatic(field, options);
    ASSERT_TRUE(result.converged) << result.end;
    EXPECT_EQ(result.end.rfind("clean", 0), 0u) << result.end;
    const std::set<int> removed = removed_numbers(result);
    for (int b : large) EXPECT_TRUE(removed.count(b)) << "blunder " << b << " stays";
    for (int r : removed) EXPECT_TRUE(blunders.count(r)) << "good observation " << r << " removed";
    // One removal each, and after each removal at most two rounds to stand still again.
    int first_iteration = 0;
    while (first_iteration + 1 < static_cast<int>(result.rounds.size()) &&
           result.rounds[first_iteration + 1].outcome == nx::Round::none)
      ++first_iteration;
    EXPECT_LE(first_iteration, 4);
    EXPECT_LE(static_cast<int>(result.rounds.size()) - 1, first_iteration + 1 + 2 * static_cast<int>(removed.size()));
    // The clean observations that are left, adjusted once from the generator's approximations.
    std::set<int> gone = removed;
    const std::string kept = rs::without_records(net.obn, clean.run.observations, gone);
    const en::Adjustment reference = adjusted(net.cor, kept);
    const Coordinates converged = coordinates_of(result.cor);
    for (const rs::StationResult& st : reference.run.report.solutions[0].stations)
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(converged.at(st.code)[a], st.adjusted[a], 1e-4) << "station " << st.code << " axis " << a;
  }
}

// The network of nine stations with station 99 beside station 1: a direction of station 1's set
// and a horizontal distance (redundancy 0), and height differences 1 -> 99 and 99 -> 1 (each
// with redundancy 0.5, their tests correlated at -1).
Network with_hanging_station() {
  Network net = generated(9, 21);
  const Coordinates c = coordinates_of(net.cor);
  const auto& p = c.at(1);
  char text[400];
  std::snprintf(text, sizeof text, "99 %.4f %.4f %.4f\n", p[0] + 120, p[1] + 160, p[2] + 3);
  net.cor += text;
  // Station 1's first direction, to the station of its first record, fixes its orientation.
  std::istringstream first(net.obn);
  int from, to, set;
  double value;
  first >> from >> to >> set >> value;
  const auto& q = c.at(to);
  const double to_first = std::atan2(q[0] - p[0], q[1] - p[1]) * 200 / M_PI;
  double to_99 = std::fmod(value + std::atan2(120.0, 160.0) * 200 / M_PI - to_first + 800, 400);
  std::snprintf(text, sizeof text,
                "1 99 1 %.5f 3.0 1 0.000 0.000\n1 99 0 200.0000 0.3 3 0.000 0.000\n"
                "1 99 0 3.0000 0.2 6 0.000 0.000\n99 1 0 -3.0000 0.2 6 0.000 0.000\n",
                to_99);
  net.obn += text;
  return net;
}

TEST(AutoAdjustment, NeverRemovesAnUncontrolledObservationAndNamesAnInseparableGroup) {
  const Network net = with_hanging_station();
  const en::Adjustment clean = adjusted(net.cor, net.obn);
  const int m = static_cast<int>(clean.run.observations.size());
  const int distance = m - 2, up = m - 1, down = m;
  EXPECT_LT(clean.figures[0].observations[distance - 1].redundancy, 1e-6);
  EXPECT_NEAR(clean.figures[0].observations[up - 1].redundancy, 0.5, 1e-6);
  // 30 sigma in the unchecked distance: never removed, listed; nothing else removed.
  {
    const std::string obn = planted(net.obn, clean.run.observations, distance, 30);
    const nx::AutoResult result = automatic(adjusted(rough(net.cor, 5), obn), {});
    ASSERT_TRUE(result.converged) << result.end;
    EXPECT_TRUE(result.removed.empty());
    EXPECT_TRUE(std::any_of(result.uncontrolled.begin(), result.uncontrolled.end(),
                            [&](const nx::Noted& n) { return n.number == distance; }));
    EXPECT_NE(nx::auto_log(clean.run, "NEW", {}, result).find("NET.obn " + std::to_string(distance) + " = NEW.obn"),
              std::string::npos);
  }
  // 40 and 15 sigma in the two height differences: the data cannot tell which is wrong.
  std::string obn = planted(net.obn, clean.run.observations, up, 40);
  obn = planted(obn, clean.run.observations, down, -15);
  const en::Adjustment field = adjusted(rough(net.cor, 6), obn);
  const nx::AutoResult stopped = automatic(field, {});
  ASSERT_TRUE(stopped.converged) << stopped.end;
  EXPECT_TRUE(stopped.removed.empty());
  std::set<int> group;
  for (const nx::Noted& n : stopped.inseparable) group.insert(n.number);
  EXPECT_EQ(group, (std::set<int>{up, down}));
  ASSERT_FALSE(stopped.inseparable.empty());
  EXPECT_GT(stopped.inseparable.back().rho, 0.999);
  EXPECT_EQ(stopped.end.rfind("stopped: the data cannot tell", 0), 0u) << stopped.end;
  // With --drop-inseparable the suspect goes; its partner is then unchecked and stays.
  nx::AutoOptions options;
  options.drop_inseparable = true;
  const nx::AutoResult dropped = automatic(field, options);
  ASSERT_TRUE(dropped.converged) << dropped.end;
  EXPECT_EQ(removed_numbers(dropped), std::set<int>{stopped.inseparable.front().number});
}

}  // namespace

namespace {

// Eight blunders of 5 to 50 sigma in observations of one station: the robust start finds them
// all, puts back no good observation as a suspect, and its result is the least-squares adjustment
// of the observations kept with their own standard errors (no reweighted one).
TEST(AutoAdjustment, TheRobustStartFindsEightBlundersAtOneStationAndEndsUnweighted) {
  const Network net = generated(12, 2);
  const en::Adjustment clean = adjusted(net.cor, net.obn);
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> size(5, 50);
  std::string obn = net.obn;
  std::set<int> blunders;
  for (size_t k = 0; k < clean.run.observations.size() && blunders.size() < 8; ++k) {
    if (clean.run.observations[k].from != 6 || clean.figures[0].observations[k].redundancy < 0.3 || gen() % 3 == 0)
      continue;
    obn = planted(obn, clean.run.observations, static_cast<int>(k) + 1, (gen() % 2 ? 1 : -1) * size(gen));
    blunders.insert(static_cast<int>(k) + 1);
  }
  ASSERT_EQ(blunders.size(), 8u);
  const en::Adjustment field = adjusted(rough(net.cor, 2), obn);
  nx::AutoOptions options;
  options.robust = true;
  const nx::AutoResult result = automatic(field, options);
  ASSERT_TRUE(result.converged) << result.end;
  EXPECT_EQ(removed_numbers(result), blunders);
  EXPECT_TRUE(std::any_of(result.rounds.begin(), result.rounds.end(),
                          [](const nx::Round& r) { return r.kind == nx::Round::robust; }));
  EXPECT_EQ(result.obn, rs::without_records(obn, field.run.observations, blunders));
  const en::Adjustment kept = en::adjust_project("NEW", result.cor, result.obn, answers, {}, false);
  EXPECT_EQ(kept.run.report_text, result.report);
}

}  // namespace

namespace {

// The generated network thinned to the directions, horizontal distances and height differences
// from each station to its four nearest neighbours (the generator writes each neighbour's records
// together, nearest first), so that some tests correlate as in a sparse field network.
std::string to_four_nearest(const std::string& obn) {
  std::istringstream in(obn);
  std::string out;
  int station = 0, target = 0, rank = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int from, to, third, type;
    std::string value, sigma;
    fields >> from >> to >> third >> value >> sigma >> type;
    if (from != station) station = from, target = to, rank = 0;
    if (to != target) target = to, ++rank;
    if (rank < 4 && (type == 1 || type == 3 || type == 6)) out += line + "\n";
  }
  return out;
}

// Swamping: blunders of -45 and -38 sigma in the directions 109 and 178 (their tests correlate
// at 0.07) both correlate at -0.65 and -0.55 with the test of the good direction 169, with signs
// that add up there, so that 169's test value exceeds theirs; six more blunders lie elsewhere.
// Plain iterative snooping removes 169, a good observation, while 109 and 178 are still in, and
// the eight blunders after it; the robust start removes exactly the eight.
TEST(AutoAdjustment, TheRobustStartIsNotSwampedWherePlainSnoopingRemovesAGoodObservation) {
  Network net = generated(20, 1);
  net.obn = to_four_nearest(net.obn);
  en::ObservationCofactors cofactors;
  const en::Adjustment clean = en::adjust_project("NET", net.cor, net.obn, answers, {}, false, [&] {
    if (cofactors.observations() == 0) cofactors = en::ObservationCofactors::of_solution();
  });
  const int good = 169;
  const std::map<int, double> blunders = {{109, -45}, {178, -38}, {98, 29.01},   {57, 36.25},
                                          {153, -29.33}, {201, -29.12}, {155, -11.3}, {105, 47.51}};
  // The correlations of the tests, rho_ij = q_vv,ij / sqrt(q_vv,ii q_vv,jj), that make the case.
  const auto& f = clean.figures[0].observations;
  const auto q_vv = [&](int k) { return f[k - 1].sigma * f[k - 1].sigma - f[k - 1].cofactor; };
  const auto rho = [&](int i, int j) { return -cofactors.cross(i - 1)[j - 1] / std::sqrt(q_vv(i) * q_vv(j)); };
  const double rho_first = rho(good, 109), rho_second = rho(good, 178);
  EXPECT_LT(rho_first, -0.5);
  EXPECT_LT(rho_second, -0.5);
  EXPECT_GT(rho_first, -0.9);
  EXPECT_GT(rho_second, -0.9);
  EXPECT_LT(std::fabs(rho(109, 178)), 0.1);
  // Every blunder larger than 1.5 of its MDB, so it must go.
  const std::vector<double> mdb = mdb_of(clean);
  std::string obn = net.obn;
  std::set<int> planted_ones;
  for (const auto& [number, k] : blunders) {
    EXPECT_GT(std::fabs(k) * clean.run.observations[number - 1].mse, 1.5 * mdb[number - 1]) << number;
    obn = planted(obn, clean.run.observations, number, k);
    planted_ones.insert(number);
  }
  const en::Adjustment field = adjusted(rough(net.cor, 1), obn);
  nx::AutoOptions options;
  options.tolerance_mm = 0.01;
  const nx::AutoResult plain = automatic(field, options);
  ASSERT_TRUE(plain.converged) << plain.end;
  std::set<int> swamped = planted_ones;
  swamped.insert(good);
  EXPECT_EQ(removed_numbers(plain), swamped);
  const auto removed_at = [&](int number) {
    return std::find_if(plain.removed.begin(), plain.removed.end(), [&](const nx::Noted& n) { return n.number == number; }) -
           plain.removed.begin();
  };
  EXPECT_LT(removed_at(good), removed_at(109));
  EXPECT_LT(removed_at(good), removed_at(178));
  options.robust = true;
  const nx::AutoResult robust = automatic(field, options);
  ASSERT_TRUE(robust.converged) << robust.end;
  EXPECT_EQ(robust.end.rfind("clean", 0), 0u) << robust.end;
  EXPECT_EQ(removed_numbers(robust), planted_ones);
}

}  // namespace
