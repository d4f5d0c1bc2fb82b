// geofit3-view --export on a run of the built geofit3, every file read back with GDAL's own
// readers: the DXF drawing's units (metres), its layers, the station codes as texts, the observations by type, the
// suspect observations, and the error ellipses, whose semi-axes and azimuth are fitted from the
// polyline's vertices and held against NAME.json; the GeoPackage's tables in the local frame with
// the attributes of a station and of the planted observation against NAME.json; the GeoJSON's
// longitude and latitude against the closed form of World Mercator (EPSG:3395); the usage errors
// and a failed write, which write nothing; and GDAL loaded by geofit3-view alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "viewed_run.h"

namespace {

using nlohmann::json;

// A vector dataset opened with GDAL, closed at the end of its scope.
struct GdalFile {
  GDALDatasetH ds = nullptr;
  explicit GdalFile(const std::string& path) {
    GDALAllRegister();
    ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  }
  ~GdalFile() {
    if (ds) GDALClose(ds);
  }
  GdalFile(const GdalFile&) = delete;
  GdalFile& operator=(const GdalFile&) = delete;
  std::set<std::string> layers() const {
    std::set<std::string> names;
    for (int k = 0; k < GDALDatasetGetLayerCount(ds); ++k) names.insert(OGR_L_GetName(GDALDatasetGetLayer(ds, k)));
    return names;
  }
};

// One feature read back: its fields by name (the reals also as numbers, at full precision; the
// null ones named in `nulls`) and the points of its geometry (every ring and part).
struct ReadFeature {
  std::map<std::string, std::string> fields;
  std::map<std::string, double> reals;
  std::set<std::string> nulls;
  std::vector<std::array<double, 3>> points;
  double number(const std::string& name) const {
    const auto real = reals.find(name);
    return real != reals.end() ? real->second : std::stod(fields.at(name));
  }
};

void collect_points(OGRGeometryH g, std::vector<std::array<double, 3>>& points) {
  if (OGR_G_GetGeometryCount(g) > 0) {
    for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k) collect_points(OGR_G_GetGeometryRef(g, k), points);
    return;
  }
  for (int k = 0; k < OGR_G_GetPointCount(g); ++k) points.push_back({OGR_G_GetX(g, k), OGR_G_GetY(g, k), OGR_G_GetZ(g, k)});
}

std::vector<ReadFeature> features_of(OGRLayerH layer) {
  std::vector<ReadFeature> out;
  OGR_L_ResetReading(layer);
  OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
  for (OGRFeatureH f; (f = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(f)) {
    ReadFeature r;
    for (int k = 0; k < OGR_FD_GetFieldCount(definition); ++k) {
      const std::string name = OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, k));
      if (!OGR_F_IsFieldSet(f, k)) continue;
      if (OGR_F_IsFieldNull(f, k)) {
        r.nulls.insert(name);
        continue;
      }
      r.fields[name] = OGR_F_GetFieldAsString(f, k);
      if (OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, k)) == OFTReal) r.reals[name] = OGR_F_GetFieldAsDouble(f, k);
    }
    if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) collect_points(g, r.points);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<ReadFeature> features_of(const GdalFile& file, const std::string& layer) {
  OGRLayerH l = GDALDatasetGetLayerByName(file.ds, layer.c_str());
  EXPECT_NE(l, nullptr) << layer;
  return l ? features_of(l) : std::vector<ReadFeature>{};
}

// The semi-axes (in the unit of the points) and the azimuth of the major axis (grad, from +y
// towards +x, in [0, 200)) of the ellipse about `c` through the points: the least-squares conic
// A x^2 + B x y + C y^2 = 1, whose matrix has the eigenvalues 1/a^2 and 1/b^2.
struct FittedEllipse {
  double a, b, azimuth;
};
FittedEllipse fit_ellipse(const std::vector<std::array<double, 3>>& points, double cx, double cy) {
  // A station fixed in one axis has an ellipse with no width, a segment: its farthest point
  // gives a and the azimuth, the largest distance across it b.
  double far = 0, across = 0, azimuth = 0;
  for (const auto& p : points)
    if (std::hypot(p[0] - cx, p[1] - cy) > far) far = std::hypot(p[0] - cx, p[1] - cy), azimuth = std::atan2(p[0] - cx, p[1] - cy);
  for (const auto& p : points)
    across = std::max(across, std::fabs((p[0] - cx) * std::cos(azimuth) - (p[1] - cy) * std::sin(azimuth)));
  if (across < 1e-9 * far) return {far, across, std::fmod(azimuth * 200 / M_PI + 400, 200)};
  // Least squares by modified Gram-Schmidt on the columns x^2, x y, y^2 and the right-hand side
  // of ones, which keeps the digits that the normal equations of a thin ellipse would lose.
  const size_t n = points.size();
  std::vector<std::array<double, 3>> q(n);
  std::vector<double> rest(n, 1.0);
  for (size_t k = 0; k < n; ++k) {
    const double x = points[k][0] - cx, y = points[k][1] - cy;
    q[k] = {x * x, x * y, y * y};
  }
  double r[3][3] = {}, d[3];
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < j; ++i) {
      for (size_t k = 0; k < n; ++k) r[i][j] += q[k][i] * q[k][j];
      for (size_t k = 0; k < n; ++k) q[k][j] -= r[i][j] * q[k][i];
    }
    for (size_t k = 0; k < n; ++k) r[j][j] += q[k][j] * q[k][j];
    r[j][j] = std::sqrt(r[j][j]);
    for (size_t k = 0; k < n; ++k) q[k][j] /= r[j][j];
    d[j] = 0;
    for (size_t k = 0; k < n; ++k) d[j] += q[k][j] * rest[k];
    for (size_t k = 0; k < n; ++k) rest[k] -= d[j] * q[k][j];
  }
  double abc[3];
  for (int j = 2; j >= 0; --j) {
    abc[j] = d[j];
    for (int i = j + 1; i < 3; ++i) abc[j] -= r[j][i] * abc[i];
    abc[j] /= r[j][j];
  }
  // The eigenvalues of [[A, B/2], [B/2, C]]; the major axis is the eigenvector of the smaller,
  // taken from whichever row of (M - small I) is the longer.
  const double mean = (abc[0] + abc[2]) / 2, radius = std::hypot((abc[0] - abc[2]) / 2, abc[1] / 2);
  const double small = mean - radius, large = mean + radius;
  double vx = abc[1] / 2, vy = small - abc[0];
  if (std::hypot(small - abc[2], abc[1] / 2) > std::hypot(vx, vy)) vx = small - abc[2], vy = abc[1] / 2;
  if (vx == 0 && vy == 0) vy = 1;  // a circle: every axis is a major one
  azimuth = std::atan2(vx, vy) * 200 / M_PI;
  while (azimuth < 0) azimuth += 200;
  while (azimuth >= 200) azimuth -= 200;
  return {1 / std::sqrt(small), 1 / std::sqrt(large), azimuth};
}

// The difference of two axis azimuths (grad), which are the same axis 200 grad apart.
double axis_difference(double p, double q) {
  const double d = std::fmod(std::fabs(p - q), 200);
  return std::min(d, 200 - d);
}

std::string upper_words(std::string words) {
  for (char& c : words) c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return words;
}

// The numbers of the observations that data snooping flags in a solution of NAME.json.
std::set<int> flagged_in(const json& solution) {
  std::set<int> numbers;
  const json& snooping = solution["statistics"]["snooping"];
  if (!snooping.is_null())
    for (const json& n : snooping["flagged"]) numbers.insert(n.get<int>());
  return numbers;
}

struct ViewExport : ::testing::Test {
  TempDir dir{false};
  void SetUp() override { ASSERT_EQ(adjust_planted_example(dir).status, 0); }
  CommandRun view(std::vector<std::string> args) {
    args.insert(args.begin(), built("geofit3-view"));
    return run_command(dir.path(), args);
  }
};

TEST_F(ViewExport, TheDrawingAndTheGeoPackageHoldWhatNameJsonHolds) {
  const CommandRun run = view({"--json", "--export", "NET.dxf", "--export", "NET.gpkg", "NET"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "geofit3-view: wrote NET.html, NET.json, NET.dxf, NET.gpkg\n");
  const json j = json::parse(dir.read("NET.json"));
  const json& solutions = j["solutions"];
  ASSERT_EQ(solutions.size(), 2u);
  const json& first = solutions[0];
  const size_t stations = first["stations"].size(), observations = first["observations"].size();

  // ---- The drawing: in metres (its header variables, which OGR does not read), one layer
  // "entities", the DXF layer of each entity in the field Layer.
  const std::string drawing = dir.read("NET.dxf");
  EXPECT_NE(drawing.find("\n$INSUNITS\n 70\n     6\n"), std::string::npos);
  EXPECT_NE(drawing.find("\n$MEASUREMENT\n 70\n     1\n"), std::string::npos);
  GdalFile dxf(dir.path() + "/NET.dxf");
  ASSERT_NE(dxf.ds, nullptr);
  const std::vector<ReadFeature> entities = features_of(dxf, "entities");
  std::map<std::string, std::vector<const ReadFeature*>> by_layer;
  for (const ReadFeature& f : entities) by_layer[f.fields.at("Layer")].push_back(&f);
  // The station codes as texts: the fixed stations (1 in xyz, 5 in x) on their own layer.
  for (const char* suffix : {"", "_SOLUTION2"}) {
    std::set<std::string> free, fixed;
    for (const auto& [layer, set] : std::map<std::string, std::set<std::string>*>{
             {std::string("STATIONS") + suffix, &free}, {std::string("STATIONS_FIXED") + suffix, &fixed}}) {
      size_t points = 0;
      for (const ReadFeature* f : by_layer[layer]) {
        if (f->fields.count("Text")) set->insert(f->fields.at("Text"));
        else ++points;
      }
      EXPECT_EQ(points, set->size()) << layer;
    }
    EXPECT_EQ(fixed, (std::set<std::string>{"1", "5"})) << suffix;
    EXPECT_EQ(free.size() + fixed.size(), stations) << suffix;
  }
  // The observations once, one layer per type.
  std::map<std::string, size_t> per_type;
  for (const json& o : first["observations"]) ++per_type["OBSERVATIONS_" + upper_words(o["kind"])];
  EXPECT_EQ(per_type.size(), 6u);
  for (const auto& [layer, count] : per_type) EXPECT_EQ(by_layer[layer].size(), count) << layer;
  // The flagged observations, a line and its label each, the planted one among them.
  for (size_t v = 0; v < solutions.size(); ++v) {
    const std::set<int> flagged = flagged_in(solutions[v]);
    const std::string layer = v == 0 ? "SUSPECT" : "SUSPECT_SOLUTION2";
    EXPECT_EQ(by_layer[layer].size(), 2 * flagged.size()) << layer;
  }
  ASSERT_EQ(flagged_in(first).count(planted_observation), 1u);
  bool planted_label = false;
  for (const ReadFeature* f : by_layer["SUSPECT"])
    planted_label = planted_label || (f->fields.count("Text") && f->fields.at("Text").rfind(std::to_string(planted_observation) + ": ti ", 0) == 0);
  EXPECT_TRUE(planted_label);

  // The ellipses, true size in metres and magnified, fitted from their vertices.
  std::string magnified;
  for (const auto& [layer, features] : by_layer)
    if (layer.rfind("ELLIPSES_X", 0) == 0 && layer.find("_SOLUTION") == std::string::npos) magnified = layer;
  ASSERT_FALSE(magnified.empty());
  const double magnification = std::stod(magnified.substr(10));
  EXPECT_GT(magnification, 1);
  size_t checked = 0;
  for (const json& st : first["stations"]) {
    const json& e = st["horizontal_ellipse"];
    if (e.is_null()) continue;
    const double cx = st["adjusted"][0], cy = st["adjusted"][1];
    for (const auto& [layer, scale] : {std::pair{std::string("ELLIPSES"), 1.0}, std::pair{magnified, magnification}}) {
      const ReadFeature* ring = nullptr;
      for (const ReadFeature* f : by_layer[layer]) {
        // The centre of the vertices, the closing one (the first again) left out.
        double mx = 0, my = 0;
        const size_t n = f->points.size() - 1;
        for (size_t k = 0; k < n; ++k) mx += f->points[k][0], my += f->points[k][1];
        if (std::hypot(mx / n - cx, my / n - cy) < 1e-3) ring = f;
      }
      ASSERT_NE(ring, nullptr) << layer << " " << st["code"];
      EXPECT_GE(ring->points.size(), 36u);
      const FittedEllipse fit = fit_ellipse(ring->points, cx, cy);
      const double a = e["a_mm"].get<double>() / 1000 * scale, b = e["b_mm"].get<double>() / 1000 * scale;
      EXPECT_NEAR(fit.a, a, 1e-6 * a) << layer << " " << st["code"];
      EXPECT_NEAR(fit.b, b, 1e-6 * a) << layer << " " << st["code"];
      EXPECT_LT(axis_difference(fit.azimuth, e["azimuth_grad"]), 1e-4) << layer << " " << st["code"];
      EXPECT_NEAR(ring->points.front()[2], st["adjusted"][2].get<double>(), 1e-9);  // DXF: 15 digits
    }
    ++checked;
  }
  EXPECT_EQ(checked, stations - 1);  // station 1 is fixed in x and y
  // The relative ellipses of the pairs, true size and magnified.
  EXPECT_EQ(by_layer["RELATIVE"].size(), first["pairs"].size());
  EXPECT_EQ(by_layer["RELATIVE" + magnified.substr(8)].size(), first["pairs"].size());

  // ---- The GeoPackage: the tables of every solution, in the local engineering frame.
  GdalFile gpkg(dir.path() + "/NET.gpkg");
  ASSERT_NE(gpkg.ds, nullptr);
  EXPECT_EQ(gpkg.layers(), (std::set<std::string>{"stations", "observations", "pairs", "ellipses", "ellipses_magnified"}));
  OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(GDALDatasetGetLayerByName(gpkg.ds, "stations"));
  ASSERT_NE(srs, nullptr);
  EXPECT_TRUE(OSRIsLocal(srs));
  EXPECT_EQ(OSRGetLinearUnits(srs, nullptr), 1.0);
  const std::vector<ReadFeature> station_rows = features_of(gpkg, "stations");
  const std::vector<ReadFeature> observation_rows = features_of(gpkg, "observations");
  EXPECT_EQ(station_rows.size(), 2 * stations);
  EXPECT_EQ(observation_rows.size(), 2 * observations);
  EXPECT_EQ(features_of(gpkg, "pairs").size(), first["pairs"].size() + solutions[1]["pairs"].size());
  EXPECT_EQ(features_of(gpkg, "ellipses").size(), 2 * (stations - 1));
  for (size_t v = 0; v < solutions.size(); ++v) {
    std::set<int> flagged;
    for (const ReadFeature& o : observation_rows)
      if (o.number("solution") == solutions[v]["number"] && o.fields.at("flagged") == "1") flagged.insert(static_cast<int>(o.number("number")));
    EXPECT_EQ(flagged, flagged_in(solutions[v])) << v;
  }
  // Station 7 and the planted observation of the first solution, field by field.
  const json* seven = nullptr;
  for (const json& st : first["stations"])
    if (st["code"] == 7) seven = &st;
  ASSERT_NE(seven, nullptr);
  const ReadFeature* row = nullptr;
  for (const ReadFeature& st : station_rows)
    if (st.number("solution") == 1 && st.number("code") == 7) row = &st;
  ASSERT_NE(row, nullptr);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(row->number(std::string(1, "xyz"[c])), (*seven)["adjusted"][c].get<double>());
    EXPECT_EQ(row->number(std::string("se_") + "xyz"[c] + "_mm"), (*seven)["standard_errors_mm"][c].get<double>());
    EXPECT_EQ(row->points.at(0)[c], (*seven)["adjusted"][c].get<double>());
  }
  EXPECT_EQ(row->number("ellipse_a_mm"), (*seven)["horizontal_ellipse"]["a_mm"].get<double>());
  EXPECT_EQ(row->number("ellipse_b_mm"), (*seven)["horizontal_ellipse"]["b_mm"].get<double>());
  EXPECT_EQ(row->number("ellipse_azimuth_grad"), (*seven)["horizontal_ellipse"]["azimuth_grad"].get<double>());
  EXPECT_EQ(row->fields.at("fixed"), "");
  EXPECT_EQ(row->fields.at("instrument_station"), "1");
  const json& planted = first["observations"][planted_observation - 1];
  ASSERT_EQ(planted["number"], planted_observation);
  row = nullptr;
  for (const ReadFeature& o : observation_rows)
    if (o.number("solution") == 1 && o.number("number") == planted_observation) row = &o;
  ASSERT_NE(row, nullptr);
  for (const char* field : {"type", "from", "to", "observed", "mse", "error", "adjusted", "ti", "redundancy", "w", "mdb"})
    EXPECT_EQ(row->number(field), planted[field].get<double>()) << field;
  EXPECT_EQ(row->fields.at("kind"), planted["kind"]);
  EXPECT_EQ(row->fields.at("flagged"), "1");
  ASSERT_EQ(row->points.size(), 2u);  // the line from station 7 to 8
}

// GeoJSON in longitude and latitude: with --crs EPSG:3395 (World Mercator on WGS 84, no false
// origin) the easting x is a lambda with a = 6378137 m, and the northing y the isometric
// latitude times a, from which the latitude follows by the usual fixed-point iteration.
TEST_F(ViewExport, GeoJsonIsInLongitudeAndLatitude) {
  const CommandRun run = view({"--json", "--crs", "EPSG:3395", "--export", "NET.geojson", "--export", "NET.gpkg", "NET"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(dir.read("NET.json"));
  GdalFile geojson(dir.path() + "/NET.geojson");
  ASSERT_NE(geojson.ds, nullptr);
  ASSERT_EQ(geojson.layers(), std::set<std::string>{"NET"});
  const std::vector<ReadFeature> features = features_of(geojson, "NET");
  std::map<std::string, size_t> tables;
  for (const ReadFeature& f : features) ++tables[f.fields.at("layer")];
  const json& first = j["solutions"][0];
  EXPECT_EQ(tables["stations"], 2 * first["stations"].size());
  EXPECT_EQ(tables["observations"], 2 * first["observations"].size());
  EXPECT_EQ(tables["pairs"], first["pairs"].size() + j["solutions"][1]["pairs"].size());
  const double a = 6378137, f = 1 / 298.257223563, e = std::sqrt(f * (2 - f));
  size_t checked = 0;
  for (const ReadFeature& feature : features) {
    if (feature.fields.at("layer") != "stations" || feature.number("solution") != 1) continue;
    const json* st = nullptr;
    for (const json& s : first["stations"])
      if (s["code"].get<double>() == feature.number("code")) st = &s;
    ASSERT_NE(st, nullptr);
    const double x = (*st)["adjusted"][0], y = (*st)["adjusted"][1];
    const double psi = y / a;
    double phi = 2 * std::atan(std::exp(psi)) - M_PI / 2;
    for (int k = 0; k < 20; ++k)
      phi = 2 * std::atan(std::exp(psi) * std::pow((1 + e * std::sin(phi)) / (1 - e * std::sin(phi)), e / 2)) - M_PI / 2;
    ASSERT_EQ(feature.points.size(), 1u);
    EXPECT_NEAR(feature.points[0][0], x / a * 180 / M_PI, 1e-9) << (*st)["code"];
    EXPECT_NEAR(feature.points[0][1], phi * 180 / M_PI, 1e-9) << (*st)["code"];
    EXPECT_NEAR(feature.points[0][2], (*st)["adjusted"][2].get<double>(), 1e-9);  // ten decimals
    EXPECT_EQ(feature.number("x"), x);
    ++checked;
  }
  EXPECT_EQ(checked, first["stations"].size());
  // The GeoPackage takes the system of --crs instead of the local frame.
  GdalFile gpkg(dir.path() + "/NET.gpkg");
  OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(GDALDatasetGetLayerByName(gpkg.ds, "stations"));
  ASSERT_NE(srs, nullptr);
  EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "3395");
}

// What cannot be exported is a usage error before anything is read or written: an unknown
// extension, GeoJSON without its system, a system that is not projected in metres or not known,
// an export that is a file of the run or another output under another name.
TEST_F(ViewExport, UsageErrorsWriteNothing) {
  namespace fs = std::filesystem;
  fs::create_symlink("NET.cor", dir.path() + "/plan.dxf");
  fs::create_hard_link(dir.path() + "/NET.obn", dir.path() + "/copy.gpkg");
  fs::create_symlink("NET.st1", dir.path() + "/final.dxf");
  const std::set<std::string> files = dir.files();
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {{"--export", "NET.shp"}, "--export NET.shp: the format is told by the extension .dxf, .gpkg or .geojson"},
      {{"--export", "NET"}, "--export NET: the format is told by the extension"},
      {{"--export", "NET.geojson"}, "--export NET.geojson: GeoJSON holds longitude and latitude (RFC 7946): name the "
                                    "projected system of the coordinates with --crs EPSG:N"},
      {{"--export", "NET.dxf", "--crs", "EPSG:4326"}, "--crs EPSG:4326 (WGS 84) is not a projected system"},
      {{"--export", "NET.dxf", "--crs", "EPSG:999999"}, "--crs EPSG:999999: no such coordinate system is known"},
      {{"--export", "NET.dxf", "--crs", "EPSG:2227"}, "--crs EPSG:2227 (NAD83 / California zone 3 (ftUS)) is in US survey foot"},
      {{"--export", "NET.dxf", "--crs", "32633"}, "--crs needs EPSG:N"},
      {{"--crs", "EPSG:32633"}, "--crs is for --export only"},
      {{"--export", "plan.dxf"}, "the output plan.dxf is the input NET.cor"},
      {{"--export", "copy.gpkg"}, "the output copy.gpkg is the input NET.obn"},
      {{"--export", "final.dxf"}, "the output final.dxf is the run's final coordinate file NET.st1"},
      {{"--export", "NET.dxf", "--export", "./NET.dxf"}, "the outputs NET.dxf and ./NET.dxf are one file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("NET");
    const CommandRun run = view(args);
    EXPECT_EQ(run.status, 2) << c.fault;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("geofit3-view: " + c.fault, 0), 0u) << run.err;
    EXPECT_EQ(dir.files(), files) << c.fault;
  }
}

// An export that cannot be written fails the run as every output does: one line, status 1, no
// output and no draft left.
TEST_F(ViewExport, AnExportThatCannotBeWrittenLeavesNothing) {
  std::filesystem::create_directory(dir.path() + "/NET.gpkg");
  const std::set<std::string> files = dir.files();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--export", "NET.gpkg", "NET"}, "geofit3-view: NET.gpkg cannot be written (Is a directory)\n"},
      {{"--export", "NET.dxf", "--export", "none/NET.dxf", "NET"},
       "geofit3-view: none/NET.dxf cannot be written (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    const CommandRun run = view(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(dir.files(), files) << c.message;
  }
}

// GDAL, a tenth of a second of shared libraries at every start, is loaded by the program that
// exports and by no other companion.
TEST(ViewExportLibrary, OnlyGeofit3ViewLoadsGdal) {
  TempDir here(false);
  for (const char* program : {"geofit3-view", "geofit3-next", "geofit3-design"}) {
    const CommandRun ldd = run_command(here.path(), {"/usr/bin/ldd", built(program)});
    ASSERT_EQ(ldd.status, 0) << ldd.err;
    EXPECT_EQ(ldd.out.find("libgdal") != std::string::npos, std::string(program) == "geofit3-view") << program;
  }
}

}  // namespace
