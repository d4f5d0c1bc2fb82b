// The page of geofit3-view in a real browser: headless Chromium renders it to a PNG, which must
// not be blank, and dumps its DOM, which must hold every station and the flagged observation; in
// the page of a dense network, the boxes the browser lays out for the labels of the suspects
// cover no station code and no other label, and no cell of a table wraps; the check box of the
// relative ellipses hides them, and those that fail the tolerance are red. Skipped with a message
// where Chromium is absent.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "dense_network.h"
#include "viewed_run.h"

namespace {

// The first of the usual names of Chromium on the search path, or "".
std::string find_program(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const char* name : names) {
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return "";
}


TEST(ViewInBrowser, RendersAPictureAndHoldsTheStationsAndTheFlaggedObservation) {
  const std::string chromium = find_program({"chromium", "chromium-browser", "google-chrome"});
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian: chromium): the page is not rendered";
  TempDir dir(false);
  ASSERT_EQ(adjust_planted_example(dir).status, 0);
  ASSERT_EQ(run_command(dir.path(), {built("geofit3-view"), "NET"}).status, 0);
  const std::string url = "file://" + dir.path() + "/NET.html";
  // A profile of its own, so that the browser needs no home directory.
  const std::vector<std::string> browser = {"/usr/bin/timeout", "120", chromium, "--headless", "--no-sandbox",
                                            "--disable-gpu", "--hide-scrollbars", "--user-data-dir=" + dir.path() + "/profile"};
  std::vector<std::string> shot = browser;
  shot.insert(shot.end(), {"--window-size=1400,1100", "--screenshot=" + dir.path() + "/NET.png", url});
  const CommandRun picture = run_command(dir.path(), shot);
  ASSERT_EQ(picture.status, 0) << picture.err;
  const std::string png = dir.read("NET.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height from the PNG header (big-endian, bytes 16 to 23).
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 1400u);
  EXPECT_EQ(be32(20), 1100u);
  // Not blank: many colours, and neither almost all white nor almost all dark, the pixels decoded
  // by libpng itself.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  std::set<unsigned> colours;
  size_t near_white = 0;
  for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
    colours.insert(pixels[at] << 16 | pixels[at + 1] << 8 | pixels[at + 2]);
    // within 3 % of white in every channel, as ImageMagick's -fuzz 3% counts it
    if (pixels[at] >= 248 && pixels[at + 1] >= 248 && pixels[at + 2] >= 248) ++near_white;
  }
  EXPECT_GT(colours.size(), 50u);
  const double share = static_cast<double>(near_white) / (pixels.size() / 3);
  EXPECT_LT(share, 0.97) << "almost all white";
  EXPECT_GT(share, 0.30) << "almost all dark";
  std::vector<std::string> dump = browser;
  dump.insert(dump.end(), {"--dump-dom", url});
  const CommandRun dom = run_command(dir.path(), dump);
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_EQ(occurrences(dom.out, "<g class=\"station\""), 2u * 9u);
  EXPECT_NE(dom.out.find("<g class=\"flagged\" data-obs=\"" + std::to_string(planted_observation) + "\""),
            std::string::npos);
  EXPECT_NE(dom.out.find("<tr class=\"suspect\" data-obs=\"" + std::to_string(planted_observation) + "\""),
            std::string::npos);
}

// Measures the page as the browser lays it out, the first solution's tab shown, and leaves the
// result on the body as JSON: the labels of suspects and the station codes drawn, the pairs of a
// label and a code or of two labels whose boxes meet, and the text of every cell (of every table)
// that takes more than one line.
const char* const measure = R"(<script>
(function () {
  const boxes = selector => Array.from(document.querySelectorAll(selector), e => e.getBoundingClientRect());
  const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const labels = boxes('g.sol.s1 text.fl'), codes = boxes('g.sol.s1 g.station text');
  let covered = 0, crossed = 0;
  labels.forEach((l, i) => {
    codes.forEach(c => { if (meet(l, c)) covered++; });
    labels.forEach((m, j) => { if (j > i && meet(l, m)) crossed++; });
  });
  const wrapped = [];
  document.querySelectorAll('td, th').forEach(cell => {
    if (!cell.offsetParent) return;  // a cell of a hidden solution
    const range = document.createRange();
    range.selectNodeContents(cell);
    if (new Set(Array.from(range.getClientRects(), r => Math.round(r.top))).size > 1) wrapped.push(cell.textContent);
  });
  document.body.setAttribute('data-measured', JSON.stringify({
    flagged: document.querySelectorAll('g.sol.s1 g.flagged').length, labels: labels.length, codes: codes.length,
    covered: covered, crossed: crossed, wrapped: wrapped}));
})();
</script>)";

// The page NET.html of `dir` with `script` put before its end, run by headless Chromium: the JSON
// that the script leaves on the body as data-measured (null, with a failure, where there is none).
nlohmann::json measured(const TempDir& dir, const std::string& chromium, const std::string& script) {
  std::string page = dir.read("NET.html");
  page.insert(page.rfind("</body>"), script);
  dir.write("measured.html", page);
  const CommandRun dom = run_command(
      dir.path(), {"/usr/bin/timeout", "120", chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--user-data-dir=" + dir.path() + "/profile", "--window-size=1400,1100", "--dump-dom",
                   "file://" + dir.path() + "/measured.html"});
  if (dom.status != 0) {
    ADD_FAILURE() << dom.err;
    return nullptr;
  }
  const size_t begin = dom.out.find("data-measured=\"") + 15, end = dom.out.find('"', begin);
  if (begin < 15 || end == std::string::npos) {
    ADD_FAILURE() << "the page was not measured";
    return nullptr;
  }
  std::string text = dom.out.substr(begin, end - begin);
  for (size_t at; (at = text.find("&quot;")) != std::string::npos;) text.replace(at, 6, "\"");
  for (size_t at; (at = text.find("&lt;")) != std::string::npos;) text.replace(at, 4, "<");
  for (size_t at; (at = text.find("&amp;")) != std::string::npos;) text.replace(at, 5, "&");
  return nlohmann::json::parse(text);
}

TEST(ViewInBrowser, DenseNetworkLabelsCoverNoCodeAndNoCellWraps) {
  const std::string chromium = find_program({"chromium", "chromium-browser", "google-chrome"});
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian: chromium): the page is not rendered";
  TempDir dir(false);
  ASSERT_TRUE(make_dense_network(dir));
  ASSERT_EQ(run_command(dir.path(), {built("geofit3")}, "NET\n2\ny\n2\nn\n\n").status, 0);  // free, with snooping
  ASSERT_EQ(run_command(dir.path(), {built("geofit3-view"), "NET"}).status, 0);
  const nlohmann::json m = measured(dir, chromium, measure);
  ASSERT_FALSE(m.is_null());
  EXPECT_EQ(m["codes"], dense_stations);
  EXPECT_GE(m["flagged"].get<int>(), 40);
  EXPECT_GE(m["labels"].get<int>() * 3, m["flagged"].get<int>() * 2) << m.dump();
  EXPECT_EQ(m["covered"], 0) << "labels of suspects that cover a station code";
  EXPECT_EQ(m["crossed"], 0) << "labels of suspects that cover one another";
  EXPECT_TRUE(m["wrapped"].empty()) << m["wrapped"].dump();
}

// Counts the first solution's relative ellipses that the browser shows, clicks the label of their
// check box and counts again; and takes the fill of one that fails the tolerance.
const char* const toggle = R"(<script>
(function () {
  const ellipses = document.querySelectorAll('g.sol.s1 g.pairs ellipse');
  const shown = () => Array.from(ellipses).filter(e => e.getBoundingClientRect().width > 0).length;
  const before = shown();
  document.querySelector('div.s1 label[for=relative]').click();
  const failed = document.querySelector('g.sol.s1 g.pairs ellipse.rel.fail');
  document.body.setAttribute('data-measured', JSON.stringify({
    ellipses: ellipses.length, before: before, after: shown(),
    failed: document.querySelectorAll('g.sol.s1 g.pairs ellipse.rel.fail').length, fill: failed ? getComputedStyle(failed).fill : ''}));
})();
</script>)";

TEST(ViewInBrowser, TheCheckBoxHidesTheRelativeEllipsesAndThoseThatFailAreRed) {
  const std::string chromium = find_program({"chromium", "chromium-browser", "google-chrome"});
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian: chromium): the page is not rendered";
  TempDir dir(false);
  ASSERT_EQ(adjust_planted_example(dir).status, 0);
  ASSERT_EQ(run_command(dir.path(), {built("geofit3-view"), "--tolerance", "20mm", "NET"}).status, 0);
  const nlohmann::json m = measured(dir, chromium, toggle);
  ASSERT_FALSE(m.is_null());
  EXPECT_GT(m["ellipses"].get<int>(), 0) << m.dump();
  EXPECT_EQ(m["before"], m["ellipses"]) << m.dump();
  EXPECT_EQ(m["after"], 0) << m.dump();
  EXPECT_GT(m["failed"].get<int>(), 0) << m.dump();
  EXPECT_LT(m["failed"], m["ellipses"]) << m.dump();
  EXPECT_EQ(m["fill"], "rgb(208, 28, 28)") << m.dump();
}

}  // namespace
