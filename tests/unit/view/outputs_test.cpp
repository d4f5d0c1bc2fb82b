// The files geofit3-view writes, read back: NAME.json with a JSON library and checked against the
// report's own lines, read here with sscanf and not with the reader that fed the JSON; NAME.csv;
// and the page, self-contained with one element per station and per solution, whatever the
// length of a line it prints; for a project name that is not UTF-8, a JSON file and a page that
// are, naming its bytes; the page of a dense network, whose labels of suspect observations
// cover no station code and whose list of suspects cannot wrap a cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dense_network.h"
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
  const gv::Analysis a = gv::analyse(run, {}, gv::Options{});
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
  const gv::Analysis a = gv::analyse(run, {}, gv::Options{});
  const auto rows = lines(gv::csv_results(a));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0], "# ellipses: standard (1 sigma)");
  EXPECT_EQ(rows[1], "code,X_m,Y_m,Z_m,sx_mm,sy_mm,sz_mm,ellipse_a_mm,ellipse_b_mm,ellipse_azimuth_grad");
  EXPECT_EQ(rows[2], "1,999.963,3000.013,152.316,,,,,,");  // fixed in x, y and z
  const rs::StationResult& st = run.report.solutions[0].stations[1];
  char expected[200];
  std::snprintf(expected, sizeof expected, "2,%.3f,%.3f,%.3f,%.2f,%.2f,%.2f,", st.adjusted[0], st.adjusted[1],
                st.adjusted[2], std::sqrt(st.cov[0][0]), std::sqrt(st.cov[1][1]), std::sqrt(st.cov[2][2]));
  EXPECT_EQ(rows[3].rfind(expected, 0), 0u) << rows[3];
}

TEST_F(Outputs, PageIsSelfContainedWithOneElementPerStation) {
  gv::Options o;
  o.confidence = 0.95;
  const std::string page = gv::html_page(gv::analyse(run, {}, o));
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

// A text of the page longer than any buffer is printed whole: the sub-heading of a report that
// names a thousand fixed points.
TEST_F(Outputs, PageLinesOfAnyLengthArePrintedWhole) {
  rs::Run many = run;
  for (int code = 1000; code < 2000; ++code) many.report.fixed_points.push_back({code, 7, "xyz"});
  const std::string page = gv::html_page(gv::analyse(many, {}, gv::Options{}));
  const size_t begin = page.find("<p class=\"sub\">"), end = page.find("</p>", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string sub = page.substr(begin, end - begin);
  EXPECT_GT(sub.size(), 8000u);
  EXPECT_NE(sub.find(" 1000xyz 1001xyz "), std::string::npos);
  EXPECT_NE(sub.find(" 1999xyz \u00b7 rank deficiency "), std::string::npos);
  EXPECT_NE(sub.find("tests at \u03b1 = 0.05"), std::string::npos) << sub.substr(sub.size() - 80);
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
    const gv::Analysis a = gv::analyse(run, {}, gv::Options{});
    std::string json_text, page;
    ASSERT_NO_THROW(json_text = gv::json_results(a)) << c.shown;
    ASSERT_NO_THROW(page = gv::html_page(a)) << c.shown;
    EXPECT_EQ(nlohmann::json::parse(json_text)["project"], c.shown);
    EXPECT_NO_THROW((void)nlohmann::json(page).dump()) << c.shown << ": the page is not UTF-8";
    EXPECT_NE(page.find("<title>" + c.shown + " \u2013 GEOFIT3 network</title>"), std::string::npos) << c.shown;
  }
}

// The page of the dense network's free adjustment with data snooping, made once.
class DensePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    ASSERT_TRUE(make_dense_network(dir));
    finish_run("NET", free_datum, true);
    const rs::Run run = rs::read_run(dir.path(), "NET");
    const gv::Analysis a = gv::analyse(run, {}, gv::Options{});
    flagged = a.solutions.front().snooping.flagged.size();
    page = gv::html_page(a);
    geofit::clean_up(true);
  }
  static inline std::string page;
  static inline size_t flagged = 0;
};

// The box of a text of the plan, px, estimated from its position, its characters and its font
// size: 0.7 em a character (a digit of DejaVu Sans Bold is 0.696 em), from the baseline up by the
// font size and down by a quarter of it; `centred` for a text anchored at its middle.
struct TextBox {
  double x0, y0, x1, y1;
  bool overlaps(const TextBox& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};
TextBox text_box(double x, double y, double width, double size, bool centred) {
  const double x0 = centred ? x - width / 2 : x;
  return {x0, y - size, x0 + width, y + 0.25 * size};
}

// The font size, px, of the first rule of the style sheet that begins with `selector`.
double font_size(const std::string& page, const std::string& selector) {
  const size_t rule = page.find(selector + "{");
  const size_t size = page.find("font-size:", rule);
  return rule == std::string::npos || size > page.find('}', rule) ? 0 : std::stod(page.substr(size + 10));
}

TEST_F(DensePage, LabelsOfSuspectsCoverNoStationCodeAndNoOtherLabel) {
  ASSERT_GE(flagged, 40u);
  const double code_size = font_size(page, ".station text"), letters_size = font_size(page, ".fixl");
  const double label_size = font_size(page, ".fl");
  ASSERT_GT(code_size * letters_size * label_size, 0);
  // The layer of the first solution: its suspects, then its stations, then its legend.
  const size_t layer = page.find("<g class=\"sol s1\">"), stations = page.find("<g class=\"stations\">", layer);
  const size_t legend = page.find("<g class=\"legend\"", stations);
  ASSERT_LT(layer, stations);
  ASSERT_LT(stations, legend);
  std::vector<TextBox> codes, marks, labels;
  for (size_t at = page.find("<text x=\"", stations); at < legend; at = page.find("<text x=\"", at + 1)) {
    double x, y;
    ASSERT_EQ(std::sscanf(page.c_str() + at, "<text x=\"%lf\" y=\"%lf\">", &x, &y), 2);
    const size_t text = page.find('>', at) + 1, tspan = page.find("<tspan class=\"fixl\">", text),
                 end = page.find("</text>", text);
    double width = static_cast<double>(std::min(tspan, end) - text) * 0.7 * code_size;
    if (tspan < end) width += static_cast<double>(page.find("</tspan>", tspan) - tspan - 20) * 0.7 * letters_size;
    codes.push_back(text_box(x, y, width, code_size, false));
  }
  for (size_t at = page.find("<circle class=\"", stations); at < legend; at = page.find("<circle class=\"", at + 1)) {
    double x, y, r;
    ASSERT_EQ(std::sscanf(page.c_str() + page.find(" cx=", at), " cx=\"%lf\" cy=\"%lf\" r=\"%lf\"", &x, &y, &r), 3);
    marks.push_back({x - r, y - r, x + r, y + r});
  }
  ASSERT_EQ(codes.size(), static_cast<size_t>(dense_stations)) << "every station's code is drawn";
  ASSERT_EQ(marks.size(), static_cast<size_t>(dense_stations));
  for (size_t at = page.find("<text class=\"fl\"", layer); at < stations; at = page.find("<text class=\"fl\"", at + 1)) {
    double x, y;
    ASSERT_EQ(std::sscanf(page.c_str() + at, "<text class=\"fl\" x=\"%lf\" y=\"%lf\"", &x, &y), 2);
    const size_t text = page.find('>', at) + 1;
    const std::string label = page.substr(text, page.find("</text>", text) - text);
    ASSERT_EQ(label.find(": ti "), label.find(':')) << label;
    const TextBox box = text_box(x, y, static_cast<double>(label.size()) * 0.7 * label_size, label_size, true);
    for (const TextBox& code : codes) EXPECT_FALSE(box.overlaps(code)) << label << " covers a station code";
    for (const TextBox& mark : marks) EXPECT_FALSE(box.overlaps(mark)) << label << " covers a station";
    for (const TextBox& other : labels) EXPECT_FALSE(box.overlaps(other)) << label << " covers another label";
    labels.push_back(box);
  }
  // The labels that find no free place are left to the tooltips; most find one.
  EXPECT_GE(labels.size() * 3, flagged * 2) << labels.size() << " of " << flagged << " suspects labelled";
}

// Each cell of the list of suspects stays on one line: no cell of the list may wrap, and the bound
// of a small p-value is joined by a no-break space.
TEST_F(DensePage, TheCellsOfTheListOfSuspectsCannotWrap) {
  const size_t rule = page.find("table.list td");
  ASSERT_NE(rule, std::string::npos);
  EXPECT_NE(page.substr(rule, page.find('}', rule) - rule).find("white-space:nowrap"), std::string::npos);
  const size_t list = page.find("<tr class=\"suspect\"");
  ASSERT_NE(list, std::string::npos);
  const std::string rows = page.substr(list, page.find("</table>", list) - list);
  size_t small = 0;
  for (size_t at = rows.find("&lt;"); at != std::string::npos; at = rows.find("&lt;", at + 1), ++small)
    EXPECT_EQ(rows.substr(at, 12), "&lt;\u00a00.0001");
  EXPECT_GE(small, flagged / 2);
  EXPECT_EQ(page.find("&lt; 0.0001"), std::string::npos);
}

}  // namespace
