// The exports' choices before anything is computed: the format by the extension, and --crs, which
// must be a projected system in metres that GDAL knows; and GeoJSON's longitude and latitude at
// points of UTM zone 33 north known by hand: the central meridian is 15 degrees east, the
// easting 500 000 m on it, and the equator is the northing 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>

#include "finished_run.h"
#include "temp_dir.h"
#include "results/results.h"
#include "view/view.h"

namespace {

namespace rs = geofit::results;
namespace gv = geofit::view;

TEST(ExportFormat, IsToldByTheExtensionInAnyCase) {
  const std::pair<const char*, gv::ExportFormat> cases[] = {
      {"NET.dxf", gv::ExportFormat::dxf},        {"dir/plan.DXF", gv::ExportFormat::dxf},
      {"NET.gpkg", gv::ExportFormat::gpkg},      {"NET.GeoJSON", gv::ExportFormat::geojson},
      {"NET.json", gv::ExportFormat::none},      {"NET", gv::ExportFormat::none},
      {"dxf", gv::ExportFormat::none},           {"NET.dxf.txt", gv::ExportFormat::none},
      {"NET.shp", gv::ExportFormat::none},       {".gpkg/NET", gv::ExportFormat::none},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(gv::export_format(path), format) << path;
}

TEST(CrsOption, TakesAKnownProjectedSystemInMetresOnly) {
  struct Case {
    const char* text;
    int code;           // 0: refused
    const char* fault;  // the beginning of the refusal
  };
  const Case cases[] = {
      {"EPSG:32633", 32633, ""},
      {"epsg:3395", 3395, ""},
      {"EPSG:2056", 2056, ""},  // Swiss CH1903+ / LV95
      {"EPSG:4326", 0, "--crs EPSG:4326 (WGS 84) is not a projected system"},
      {"EPSG:4978", 0, "--crs EPSG:4978 (WGS 84) is not a projected system"},  // geocentric
      {"EPSG:2227", 0, "--crs EPSG:2227 (NAD83 / California zone 3 (ftUS)) is in US survey foot"},
      {"EPSG:999999", 0, "--crs EPSG:999999: no such coordinate system is known"},
      {"32633", 0, "--crs needs EPSG:N"},
      {"EPSG:", 0, "--crs needs EPSG:N"},
      {"EPSG:32633x", 0, "--crs needs EPSG:N"},
      {"EPSG:-5", 0, "--crs needs EPSG:N"},
      {"EPSG:99999999999", 0, "--crs needs EPSG:N"},
  };
  for (const Case& c : cases) {
    int epsg = 0;
    const std::string fault = gv::crs_option(c.text, epsg);
    EXPECT_EQ(epsg, c.code) << c.text;
    if (c.code) {
      EXPECT_EQ(fault, "") << c.text;
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.text << ": " << fault;
    }
  }
}

struct GeoJsonExport : ::testing::Test {
  TempDir dir;
  rs::Run run;
  void SetUp() override {
    finish_example_run("NET", example_fixed_datum, true);
    run = rs::read_run(dir.path(), "NET");
  }
  void TearDown() override { geofit::clean_up(true); }
};

TEST_F(GeoJsonExport, PointsOfUtmKnownByHand) {
  // Three stations moved onto the known points: (E, N) and what is known of (lon, lat).
  struct Known {
    double e, n;
    double lon, lat;  // NaN: not known by hand
  };
  const double unknown = rs::none;
  const Known known[] = {{500000, 0, 15, 0}, {500000, 4000000, 15, unknown}, {700000, 0, unknown, 0}};
  rs::Solution& first = run.report.solutions.front();
  for (size_t k = 0; k < std::size(known); ++k) {
    first.stations[k].adjusted[0] = known[k].e;
    first.stations[k].adjusted[1] = known[k].n;
  }
  const gv::Analysis a = gv::analyse(run, {}, gv::Options{});
  const std::string bytes = gv::gis_export(a, gv::ExportFormat::geojson, 32633);
  const std::string name = "/vsimem/known-points.geojson";
  VSILFILE* file = VSIFileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                        bytes.size(), FALSE);
  ASSERT_NE(file, nullptr);
  VSIFCloseL(file);
  GDALDatasetH ds = GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  int found = 0;
  for (OGRFeatureH f; (f = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(f)) {
    if (std::string(OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "layer"))) != "stations" ||
        OGR_F_GetFieldAsInteger(f, OGR_F_GetFieldIndex(f, "solution")) != 1)
      continue;
    const int code = OGR_F_GetFieldAsInteger(f, OGR_F_GetFieldIndex(f, "code"));
    for (size_t k = 0; k < std::size(known); ++k) {
      if (first.stations[k].code != code) continue;
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      if (rs::given(known[k].lon)) {
        EXPECT_NEAR(OGR_G_GetX(g, 0), known[k].lon, 1e-10) << code;
      }
      if (rs::given(known[k].lat)) {
        EXPECT_NEAR(OGR_G_GetY(g, 0), known[k].lat, 1e-10) << code;
      }
      // North of the equator, east of the meridian: the signs that the axes' order shows.
      EXPECT_GE(OGR_G_GetX(g, 0), 15 - 1e-10) << code;
      EXPECT_GE(OGR_G_GetY(g, 0), -1e-10) << code;
      ++found;
    }
  }
  EXPECT_EQ(found, 3);
  GDALClose(ds);
  VSIUnlink(name.c_str());
}

}  // namespace
