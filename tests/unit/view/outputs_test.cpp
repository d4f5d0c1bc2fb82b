// The files geofit3-view writes, read back: NAME.json with a JSON library and checked against the
// report's own lines, read here with sscanf and not with the reader that fed the JSON; NAME.csv;
// and the page, self-contained with one element per station and per solution; for a project name
// that is not UTF-8, a JSON file and a page that are, naming its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "finished_run.h"
#include "temp_dir.h"
#include "results/results.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace gv = geofit::view;

struct Outputs : ::testing::Test {
  TempDir dir;
  std::string report;
  rs::Run run;
  void SetUp() override {
    report = finish_example_run("NET", example_fixed_datum, true);
    run = rs::read_run(dir.path(), "NET");
  }
  void TearDown() override { geofit::clean_up(true); }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(Outputs, JsonHoldsTheReportsNumbers) {
  const gv::Analysis a = gv::analyse(run, gv::Options{});
  const nlohmann::json j = nlohmann::json::parse(gv::json_results(a));
  EXPECT_EQ(j["project"], "NET");
  EXPECT_EQ(j["reference_frame"]["type"], "fixed coordinates");
  EXPECT_EQ(j["reference_frame"]["fixed_points"][1]["fixed"], "x");
  ASSERT_EQ(j["solutions"].size(), 1u);
  const nlohmann::json& s = j["solutions"][0];
  const auto text = lines(report);
  std::map<int, const nlohmann::json*> stations;
  for (const auto& st : s["stations"]) stations[st["code"].get<int>()] = &st;
  ASSERT_EQ(stations.size(), 9u);
  int tables = 0, blocks = 0, rows = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    int code = 0;
    double x, y, z, ax, ay, az, dx, dy, dz;
    char tail;
    // A coordinate table row pair with all three corrections.
    if (std::sscanf(text[i].c_str(), " %d %lf %lf %lf %c", &code, &x, &y, &z, &tail) == 4 && stations.count(code) &&
        std::sscanf(text[i + 1].c_str(), "%lf %lf %lf %lf %lf %lf", &ax, &ay, &az, &dx, &dy, &dz) == 6) {
      const nlohmann::json& st = *stations[code];
      EXPECT_NEAR(st["approximate"][0].get<double>(), x, 0.0005);
      EXPECT_EQ(st["adjusted"][1].get<double>(), ay);
      EXPECT_EQ(st["corrections_cm"][2].get<double>(), dz);
      EXPECT_TRUE(st["fixed"].get<std::string>().empty());
      ++tables;
    }
    // The covariance lines after " Point:".
    if (std::sscanf(text[i].c_str(), " Point: %d", &code) == 1 && text[i + 2].find("COVARIANCE") != std::string::npos) {
      double cxx, cxy, cyy;
      if (std::sscanf(text[i + 3].c_str(), " C(x,x)= %lf", &cxx) == 1 &&
          std::sscanf(text[i + 4].c_str(), " C(x,y)= %lf C(y,y)= %lf", &cxy, &cyy) == 2) {
        const nlohmann::json& cov = (*stations[code])["covariance_mm2"];
        EXPECT_EQ(cov["xx"].get<double>(), cxx);
        EXPECT_EQ(cov["xy"].get<double>(), cxy);
        EXPECT_EQ(cov["yy"].get<double>(), cyy);
        EXPECT_NEAR((*stations[code])["standard_errors_mm"][0].get<double>(), std::sqrt(cxx), 1e-12);
        ++blocks;
      }
    }
    // The rows of data snooping.
    int t, from, to, third, type;
    double observed, mse, error, adjusted, ti;
    if (std::sscanf(text[i].c_str(), "%d %d %d %d %lf %lf %lf %lf %d %lf", &t, &from, &to, &third, &observed, &mse,
                    &error, &adjusted, &type, &ti) == 10) {
      const nlohmann::json& o = s["observations"][t - 1];
      EXPECT_EQ(o["number"], t);
      EXPECT_EQ(o["from"], from);
      EXPECT_EQ(o["type"], type);
      EXPECT_EQ(o["error"].get<double>(), error);
      EXPECT_EQ(o["adjusted"].get<double>(), adjusted);
      EXPECT_EQ(o["ti"].get<double>(), ti);
      EXPECT_GT(o["p_value"].get<double>(), 0);
      ++rows;
    }
  }
  EXPECT_EQ(tables, 7);  // stations 1 (fixed) and 5 (x fixed) have not all three corrections
  EXPECT_EQ(blocks, 7);
  EXPECT_EQ(rows, 50);  // 51 observations, one without a test value
  EXPECT_TRUE(s["observations"][41]["ti"].is_null());
  EXPECT_TRUE((*stations[1])["covariance_mm2"]["xx"].is_null());
  EXPECT_TRUE((*stations[5])["corrections_cm"][0].is_null());
  const nlohmann::json& stats = s["statistics"];
  EXPECT_EQ(stats["degrees_of_freedom"], 24);
  EXPECT_EQ(stats["variance_factor"].get<double>(), 0.3015);
  EXPECT_NEAR(stats["variance_test"]["lower"].get<double>(), 12.401, 0.0005);  // chi2(0.025; 24)
  EXPECT_NEAR(stats["variance_test"]["upper"].get<double>(), 39.364, 0.0005);  // chi2(0.975; 24)
  EXPECT_FALSE(stats["variance_test"]["accepted"].get<bool>());  // 7.235 < 12.401
  EXPECT_EQ(stats["snooping"]["tested"], 50);
  EXPECT_TRUE(stats["constraint_test"].is_null());
}

TEST_F(Outputs, CsvHasOneRowPerStationOfTheFirstSolution) {
  const gv::Analysis a = gv::analyse(run, gv::Options{});
  const auto rows = lines(gv::csv_results(a));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "code,X_m,Y_m,Z_m,sx_mm,sy_mm,sz_mm,ellipse_a_mm,ellipse_b_mm,ellipse_azimuth_grad");
  EXPECT_EQ(rows[1], "1,999.963,3000.013,152.316,,,,,,");  // fixed in x, y and z
  const rs::StationResult& st = run.report.solutions[0].stations[1];
  char expected[200];
  std::snprintf(expected, sizeof expected, "2,%.3f,%.3f,%.3f,%.2f,%.2f,%.2f,", st.adjusted[0], st.adjusted[1],
                st.adjusted[2], std::sqrt(st.cov[0][0]), std::sqrt(st.cov[1][1]), std::sqrt(st.cov[2][2]));
  EXPECT_EQ(rows[2].rfind(expected, 0), 0u) << rows[2];
}

TEST_F(Outputs, PageIsSelfContainedWithOneElementPerStation) {
  gv::Options o;
  o.confidence = 0.95;
  const std::string page = gv::html_page(gv::analyse(run, o));
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = page.find(needle); at != std::string::npos; at = page.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<g class=\"station\""), 9u);
  EXPECT_EQ(count(" data-solution=\""), 1u);
  EXPECT_EQ(count("<script"), 0u);
  EXPECT_EQ(count("src="), 0u);
  EXPECT_EQ(count("href=\"http"), 0u);
  EXPECT_EQ(count("<path class=\"o"), 51u + 4u + 6u);  // four angles draw two rays; six legend samples
  // 95 % confidence: k = sqrt(2 F(0.95; 2, 24)) = sqrt(2 * 3.403).
  EXPECT_NE(page.find("95.0 % confidence ellipses, k = 2.609 from F(0.950; 2, 24)"), std::string::npos);
}

// The adjustment takes a name of any bytes but '/', '\\' and control characters, and prints it in
// the report's header as it is; the JSON library refuses to write a string that is not UTF-8.
TEST(NonUtf8Names, TheJsonAndThePageAreUtf8AndNameTheBytes) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"M\xFCN", "M\\xFCN"},         // Latin-1
      {"NET\xC3", "NET\\xC3"},       // a UTF-8 sequence cut short
      {"\xFFNET", "\\xFFNET"},       // a byte that UTF-8 never has
  };
  for (const Case& c : cases) {
    TempDir dir;
    finish_example_run(c.name, example_fixed_datum, false);
    geofit::clean_up(true);
    const rs::Run run = rs::read_run(dir.path(), c.name);
    const gv::Analysis a = gv::analyse(run, gv::Options{});
    std::string json_text, page;
    ASSERT_NO_THROW(json_text = gv::json_results(a)) << c.shown;
    ASSERT_NO_THROW(page = gv::html_page(a)) << c.shown;
    EXPECT_EQ(nlohmann::json::parse(json_text)["project"], c.shown);
    EXPECT_NO_THROW((void)nlohmann::json(page).dump()) << c.shown << ": the page is not UTF-8";
    EXPECT_NE(page.find("<title>" + c.shown + " \u2013 GEOFIT3 network</title>"), std::string::npos) << c.shown;
  }
}

}  // namespace
