// gis_export: the files of --export, made through GDAL/OGR: a DXF drawing of the plan for CAD
// programs (stations with their codes, observations, error ellipses, relative ellipses and
// suspect observations on layers of their own), and for GIS programs the stations, observations
// and pairs of every solution with their figures as tables, in a GeoPackage or in GeoJSON. A
// file is made in GDAL's memory file system and its bytes are returned, so that it is written
// with the other outputs, all or none, through a draft beside it.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "view/view.h"

namespace geofit::view {
namespace {

using results::given;
using results::ObservationResult;
using Point = std::array<double, 3>;

// A figure in the local frame (m): a point, a line, or a closed ring (an ellipse).
struct Shape {
  enum Kind { point, line, ring } kind = point;
  std::vector<Point> points;
};

// A value of a field; monostate is null.
using Value = std::variant<std::monostate, int, double, bool, std::string>;
Value real(double v) { return given(v) ? Value(v) : Value(); }

struct Field {
  const char* name;
  OGRFieldType type;
  OGRFieldSubType subtype = OFSTNone;
};
// One feature: its figure, its values in the order of its table's fields and, in the drawing,
// its OGR style (the text of a label, a colour).
struct Feature {
  Shape shape;
  std::vector<Value> values;
  std::string style;
};
// A table of the GIS files, or a layer of the drawing (whose features have no values).
struct Table {
  std::string name;
  const std::vector<Field>* fields;
  const char* description;
  std::vector<Feature> features;
};

const std::vector<Field> no_fields;
const std::vector<Field> station_fields = {
    {"solution", OFTInteger}, {"code", OFTInteger}, {"x", OFTReal}, {"y", OFTReal}, {"z", OFTReal},
    {"se_x_mm", OFTReal}, {"se_y_mm", OFTReal}, {"se_z_mm", OFTReal}, {"ellipse_a_mm", OFTReal},
    {"ellipse_b_mm", OFTReal}, {"ellipse_azimuth_grad", OFTReal}, {"fixed", OFTString},
    {"instrument_station", OFTInteger, OFSTBoolean}};
const std::vector<Field> observation_fields = {
    {"solution", OFTInteger}, {"number", OFTInteger}, {"type", OFTInteger}, {"kind", OFTString},
    {"from", OFTInteger}, {"to", OFTInteger}, {"third", OFTInteger}, {"observed", OFTReal},
    {"value_unit", OFTString}, {"mse", OFTReal}, {"error", OFTReal}, {"error_unit", OFTString},
    {"adjusted", OFTReal}, {"ti", OFTReal}, {"redundancy", OFTReal}, {"w", OFTReal},
    {"mdb", OFTReal}, {"flagged", OFTInteger, OFSTBoolean}};
const std::vector<Field> pair_fields = {
    {"solution", OFTInteger}, {"from", OFTInteger}, {"to", OFTInteger}, {"distance_m", OFTReal},
    {"a_mm", OFTReal}, {"b_mm", OFTReal}, {"azimuth_grad", OFTReal}, {"vertical_mm", OFTReal},
    {"tolerance_mm", OFTReal}, {"passed", OFTInteger, OFSTBoolean}};
const std::vector<Field> ellipse_fields = {{"solution", OFTInteger}, {"code", OFTInteger}, {"a_mm", OFTReal},
                                           {"b_mm", OFTReal}, {"azimuth_grad", OFTReal},
                                           {"magnification", OFTReal}};

// Vertices of an ellipse's ring: every 5 degrees of its parameter, smooth at any drawing scale.
constexpr int ellipse_vertices = 72;

// The ring of an ellipse about `c` with the semi-axes a and b (m), its major axis at the azimuth
// `azimuth` (grad, from north towards east, as the report gives it).
Shape ellipse_ring(const Point& c, double a, double b, double azimuth) {
  const double phi = azimuth * M_PI / 200;
  const double major[2] = {std::sin(phi), std::cos(phi)}, minor[2] = {std::cos(phi), -std::sin(phi)};
  Shape s{Shape::ring, {}};
  for (int k = 0; k < ellipse_vertices; ++k) {
    const double t = 2 * M_PI * k / ellipse_vertices, u = a * std::cos(t), v = b * std::sin(t);
    s.points.push_back({c[0] + u * major[0] + v * minor[0], c[1] + u * major[1] + v * minor[1], c[2]});
  }
  s.points.push_back(s.points.front());
  return s;
}

Point position(const results::StationResult& st) { return {st.adjusted[0], st.adjusted[1], st.adjusted[2]}; }

Shape point_shape(const Point& p) {
  Shape s;
  s.points.push_back(p);
  return s;
}

Shape line_shape(const Point& p, const Point& q) {
  Shape s;
  s.kind = Shape::line;
  s.points = {p, q};
  return s;
}

Point middle(const Point& p, const Point& q) { return {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}; }

// The stations of a solution by their codes.
std::map<int, const results::StationResult*> by_code(const Solution& s) {
  std::map<int, const results::StationResult*> stations;
  for (const results::StationResult& st : s.stations) stations[st.code] = &st;
  return stations;
}

// The line of an observation: from the instrument to the target; an angle's two rays as one line
// from its first target through the instrument to its second.
Shape observation_line(const ObservationResult& o, const std::map<int, const results::StationResult*>& stations) {
  std::vector<int> codes{o.from, o.to};
  if (o.type == horizontal_angle) codes = {o.to, o.from, o.third};
  Shape s{Shape::line, {}};
  for (int code : codes)
    if (const auto at = stations.find(code); at != stations.end()) s.points.push_back(position(*at->second));
  return s;
}

// A magnification in a layer's name: "20000", "0.5".
std::string magnification_text(double m) {
  char text[32];
  std::snprintf(text, sizeof text, m >= 1 ? "%.0f" : "%g", m);
  return text;
}

// ---- The tables of the GIS files -------------------------------------------------------------

std::vector<Table> gis_tables(const Analysis& a, bool ellipses) {
  Table stations{"stations", &station_fields, "the stations of every solution: adjusted coordinates (m), standard "
                                              "errors and the horizontal error ellipse (mm, grad)", {}};
  Table observations{"observations", &observation_fields,
                     "the observations of every solution with their errors, test values and reliability", {}};
  Table pairs{"pairs", &pair_fields, "the relative precision of the pairs of stations of every solution (mm, grad)", {}};
  Table rings{"ellipses", &ellipse_fields, "the horizontal error ellipses of the stations, true size", {}};
  Table magnified{"ellipses_magnified", &ellipse_fields,
                  "the horizontal error ellipses of the stations, magnified as on the page", {}};
  const PlanScale scale = plan_scale(a);
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    const SolutionAnalysis& sa = a.solutions[v];
    const Solution& s = *sa.solution;
    const int number = s.number;
    for (size_t i = 0; i < s.stations.size(); ++i) {
      const results::StationResult& st = s.stations[i];
      const PlanEllipse& e = sa.ellipses[i];
      const double k = sa.ellipse_factor;
      stations.features.push_back(
          {point_shape(position(st)),
           {number, st.code, st.adjusted[0], st.adjusted[1], st.adjusted[2], real(standard_error(st, 0)),
            real(standard_error(st, 1)), real(standard_error(st, 2)), e.present ? Value(e.a * k) : Value(),
            e.present ? Value(e.b * k) : Value(), e.present ? Value(e.azimuth) : Value(), axis_letters(st.fixed),
            static_cast<bool>(a.instrument[i])},
           ""});
      if (!e.present) continue;
      for (auto [table, m] : {std::pair{&rings, 1.0}, std::pair{&magnified, scale.ellipse[v]}})
        table->features.push_back({ellipse_ring(position(st), e.a * k * m / 1000, e.b * k * m / 1000, e.azimuth),
                                   {number, st.code, e.a * k, e.b * k, e.azimuth, m},
                                   ""});
    }
    const auto index = by_code(s);
    const std::set<int> flagged(sa.snooping.flagged.begin(), sa.snooping.flagged.end());
    for (size_t t = 0; t < s.observations.size(); ++t) {
      const ObservationResult& o = s.observations[t];
      const bool known = t < sa.reliability.observations.size();
      const ObservationReliability& r = known ? sa.reliability.observations[t] : ObservationReliability{};
      const double observed = observed_value(a, s, t);
      observations.features.push_back(
          {observation_line(o, index),
           {number, o.number, o.type, std::string(results::type_name(o.type)), o.from, o.to, o.third, observed,
            std::string(results::value_unit(o.type)), o.mse, o.error, std::string(results::error_unit(o.type)),
            o.adjusted, real(o.ti), known ? Value(r.redundancy) : Value(), real(r.w), real(r.mdb),
            flagged.count(static_cast<int>(t)) > 0},
           ""});
    }
    for (const PairPrecision& p : sa.pairs)
      pairs.features.push_back(
          {line_shape(position(*index.at(p.from)), position(*index.at(p.to))),
           {number, p.from, p.to, p.distance_m, p.a_mm, p.b_mm, p.azimuth_grad, p.vertical_mm, real(p.tolerance_mm),
            given(p.tolerance_mm) ? Value(p.passed) : Value()},
           ""});
  }
  std::vector<Table> tables{std::move(stations), std::move(observations), std::move(pairs)};
  if (ellipses) {
    tables.push_back(std::move(rings));
    tables.push_back(std::move(magnified));
  }
  return tables;
}

// ---- The layers of the drawing ---------------------------------------------------------------

// A DXF layer's name from a type's name: "OBSERVATIONS_HORIZONTAL_DIRECTION".
std::string layer_name(const std::string& prefix, const char* words) {
  std::string name = prefix;
  for (const char* c = words; *c; ++c) name += *c == ' ' ? '_' : static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
  return name;
}

// OGR's style of a text: its size and where it stands, at the lower left of its point shifted by
// `offset` (m) up and to the right.
std::string label_style(const std::string& text, double size, double offset) {
  char style[160];
  std::snprintf(style, sizeof style, "LABEL(t:\"%s\",s:%gg,p:1,dx:%g,dy:%g)", text.c_str(), size, offset, offset);
  return style;
}

const char* const red = "PEN(c:#FF0000)";

std::vector<Table> drawing(const Analysis& a) {
  const PlanScale scale = plan_scale(a);
  // Text of about a twenty-fifth of the stations' spacing, a power of ten metres.
  const double text = scale.spacing > 0 ? std::pow(10.0, std::floor(std::log10(scale.spacing / 25))) : 1;
  std::map<std::string, Table> layers;
  auto add = [&](const std::string& layer, Feature f) {
    Table& t = layers[layer];
    if (t.name.empty()) t = {layer, &no_fields, "", {}};
    t.features.push_back(std::move(f));
  };
  // The observations once, on the first solution's coordinates: the later ones move the stations
  // by less than a drawing shows.
  const Solution& first = *a.solutions.front().solution;
  const auto first_index = by_code(first);
  for (const ObservationResult& o : first.observations)
    add(layer_name("OBSERVATIONS_", results::type_name(o.type)), {observation_line(o, first_index), {}, ""});
  for (size_t v = 0; v < a.solutions.size(); ++v) {
    const SolutionAnalysis& sa = a.solutions[v];
    const Solution& s = *sa.solution;
    const std::string suffix = s.number == 1 ? "" : "_SOLUTION" + std::to_string(s.number);
    const std::string magnified = "_X" + magnification_text(scale.ellipse[v]);
    const double m = scale.ellipse[v];
    for (size_t i = 0; i < s.stations.size(); ++i) {
      const results::StationResult& st = s.stations[i];
      const std::string layer = (st.fixed ? "STATIONS_FIXED" : "STATIONS") + suffix;
      add(layer, {point_shape(position(st)), {}, ""});
      add(layer, {point_shape(position(st)), {}, label_style(std::to_string(st.code), text, text / 2)});
      const PlanEllipse& e = sa.ellipses[i];
      if (!e.present) continue;
      const double a_m = e.a * sa.ellipse_factor / 1000, b_m = e.b * sa.ellipse_factor / 1000;
      add("ELLIPSES" + suffix, {ellipse_ring(position(st), a_m, b_m, e.azimuth), {}, ""});
      add("ELLIPSES" + magnified + suffix, {ellipse_ring(position(st), a_m * m, b_m * m, e.azimuth), {}, ""});
    }
    const auto index = by_code(s);
    for (const PairPrecision& p : sa.pairs) {
      const Point c = middle(position(*index.at(p.from)), position(*index.at(p.to)));
      const std::string colour = given(p.tolerance_mm) && !p.passed ? red : "";
      add("RELATIVE" + suffix, {ellipse_ring(c, p.a_mm / 1000, p.b_mm / 1000, p.azimuth_grad), {}, colour});
      add("RELATIVE" + magnified + suffix,
          {ellipse_ring(c, p.a_mm / 1000 * m, p.b_mm / 1000 * m, p.azimuth_grad), {}, colour});
    }
    for (int t : sa.snooping.flagged) {
      const ObservationResult& o = s.observations[t];
      Shape line = observation_line(o, index);
      add("SUSPECT" + suffix, {line, {}, red});
      const Point at = middle(position(*index.at(o.from)), position(*index.at(o.to)));
      add("SUSPECT" + suffix,
          {point_shape(at), {}, label_style(std::to_string(o.number) + ": ti " + fixed(o.ti, 2), text, 0)});
    }
  }
  std::vector<Table> out;
  for (auto& [name, table] : layers) out.push_back(std::move(table));
  return out;
}

// ---- Writing through OGR ---------------------------------------------------------------------

// The failure of a GDAL call, with GDAL's own message.
[[noreturn]] void fail(const char* what) {
  const std::string reason = CPLGetLastErrorMsg();
  throw results::Refused(std::string("the export cannot be made: ") + what + (reason.empty() ? "" : " (" + reason + ")"));
}

// A spatial reference, released at the end of its scope.
struct Reference {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  ~Reference() { OSRDestroySpatialReference(srs); }
  Reference() = default;
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
};

// GDAL's handles released at the end of their scope, however it ends.
struct TransformationRelease {
  void operator()(void* t) const { OCTDestroyCoordinateTransformation(static_cast<OGRCoordinateTransformationH>(t)); }
};
using Transformation = std::unique_ptr<void, TransformationRelease>;
struct DatasetRelease {
  void operator()(void* ds) const { GDALClose(static_cast<GDALDatasetH>(ds)); }
};
using Dataset = std::unique_ptr<void, DatasetRelease>;

void set_value(OGRFeatureH feature, int field, const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    OGR_F_SetFieldNull(feature, field);
  } else if (const int* i = std::get_if<int>(&value)) {
    OGR_F_SetFieldInteger(feature, field, *i);
  } else if (const double* d = std::get_if<double>(&value)) {
    OGR_F_SetFieldDouble(feature, field, *d);
  } else if (const bool* b = std::get_if<bool>(&value)) {
    OGR_F_SetFieldInteger(feature, field, *b ? 1 : 0);
  } else {
    OGR_F_SetFieldString(feature, field, std::get<std::string>(value).c_str());
  }
}

// The OGR geometry of a figure, its points through `to_lonlat` where there is one; a ring as a
// polygon, or, in a drawing (`polygons` false), as a closed line, which CAD programs draw as a
// polyline and not as a filled hatch.
OGRGeometryH geometry(const Shape& s, bool polygons, OGRCoordinateTransformationH to_lonlat) {
  const bool polygon = s.kind == Shape::ring && polygons;
  OGRGeometryH g = OGR_G_CreateGeometry(s.kind == Shape::point ? wkbPoint25D : polygon ? wkbLinearRing : wkbLineString25D);
  for (const Point& p : s.points) {
    double x = p[0], y = p[1];
    if (to_lonlat && !OCTTransform(to_lonlat, 1, &x, &y, nullptr)) {
      OGR_G_DestroyGeometry(g);
      fail("a coordinate is outside the coordinate system");
    }
    // The height stays the station's Z: the transformation is of the plan only.
    OGR_G_AddPoint(g, x, y, p[2]);
  }
  if (!polygon) return g;
  OGRGeometryH area = OGR_G_CreateGeometry(wkbPolygon25D);
  OGR_G_AddGeometryDirectly(area, g);
  return area;
}

// Each feature of `table` into `layer`: its values into the fields `columns` (-1: none here),
// and in a drawing its DXF layer's name into the field `dxf_layer`.
void write_features(OGRLayerH layer, const Table& table, const std::vector<int>& columns, int dxf_layer,
                    OGRCoordinateTransformationH to_lonlat, bool polygons) {
  for (const Feature& f : table.features) {
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    if (dxf_layer >= 0) OGR_F_SetFieldString(feature, dxf_layer, table.name.c_str());
    for (size_t k = 0; k < f.values.size(); ++k)
      if (columns[k] >= 0) set_value(feature, columns[k], f.values[k]);
    if (!f.style.empty()) OGR_F_SetStyleString(feature, f.style.c_str());
    OGR_F_SetGeometryDirectly(feature, geometry(f.shape, polygons, to_lonlat));
    const OGRErr made = OGR_L_CreateFeature(layer, feature);
    OGR_F_Destroy(feature);
    if (made != OGRERR_NONE) fail("a feature cannot be written");
  }
}

OGRLayerH create_layer(GDALDatasetH ds, const std::string& name, OGRSpatialReferenceH srs, OGRwkbGeometryType type,
                       char** options) {
  OGRLayerH layer = GDALDatasetCreateLayer(ds, name.c_str(), srs, type, options);
  if (!layer) fail("a layer cannot be made");
  return layer;
}

int create_field(OGRLayerH layer, const Field& field) {
  OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
  OGR_Fld_SetSubType(definition, field.subtype);
  const OGRErr made = OGR_L_CreateField(layer, definition, TRUE);
  OGR_Fld_Destroy(definition);
  if (made != OGRERR_NONE) fail("a field cannot be made");
  return OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer)) - 1;
}

OGRwkbGeometryType table_geometry(const Table& t) {
  if (t.fields == &station_fields) return wkbPoint25D;
  if (t.fields == &ellipse_fields) return wkbPolygon25D;
  return wkbLineString25D;
}

// The local engineering frame of the project: X east, Y north, metres, with no place on the
// earth. Heights are the geometries' Z.
const char* const local_frame =
    "ENGCRS[\"GEOFIT3 local frame (X east, Y north, metre)\",EDATUM[\"GEOFIT3 network\"],CS[Cartesian,2],"
    "AXIS[\"easting (X)\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],"
    "AXIS[\"northing (Y)\",north,ORDER[2],LENGTHUNIT[\"metre\",1]]]";

// GDAL's header of a drawing with its units made metres ($INSUNITS 6, $MEASUREMENT 1 metric; the
// template says inches), so that a CAD program scales and dimensions it in metres; written into
// `folder` of GDAL's memory, its path returned.
std::string metric_header(const std::string& folder) {
  const char* found = CPLFindFile("GDAL", "header.dxf");
  if (!found) fail("GDAL's header of a DXF file, header.dxf, is not found");
  std::ifstream in(found, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof()) fail("GDAL's header.dxf cannot be read");
  for (const auto& [variable, value] : {std::pair{"$INSUNITS", "     6"}, std::pair{"$MEASUREMENT", "     1"}}) {
    // The variable's line, then its group code's line, then its value's line.
    const size_t at = text.find(std::string("\n") + variable + "\n");
    const size_t code = at == std::string::npos ? at : text.find('\n', at + 1);
    const size_t begin = code == std::string::npos ? code : text.find('\n', code + 1);
    const size_t end = begin == std::string::npos ? begin : text.find('\n', begin + 1);
    if (end != std::string::npos) text.replace(begin + 1, end - begin - 1, value);
  }
  const std::string path = folder + "/header.dxf";
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  const bool written = file && VSIFWriteL(text.data(), 1, text.size(), file) == text.size();
  if (file) VSIFCloseL(file);
  if (!written) fail("the drawing's header cannot be made");
  return path;
}

void write_dataset(GDALDatasetH ds, const Analysis& a, ExportFormat format, int epsg) {
  if (format == ExportFormat::dxf) {
    OGRLayerH layer = create_layer(ds, "entities", nullptr, wkbUnknown, nullptr);
    const int dxf_layer = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "Layer");
    for (const Table& t : drawing(a)) write_features(layer, t, {}, dxf_layer, nullptr, false);
    return;
  }
  Reference frame;
  if (epsg ? OSRImportFromEPSG(frame.srs, epsg) != OGRERR_NONE : OSRSetFromUserInput(frame.srs, local_frame) != OGRERR_NONE)
    fail("the coordinate system is not known");
  OSRSetAxisMappingStrategy(frame.srs, OAMS_TRADITIONAL_GIS_ORDER);
  if (format == ExportFormat::gpkg) {
    GDALDatasetStartTransaction(ds, FALSE);
    for (const Table& t : gis_tables(a, true)) {
      char** options = CSLSetNameValue(nullptr, "DESCRIPTION", t.description);
      OGRLayerH layer = create_layer(ds, t.name, frame.srs, table_geometry(t), options);
      CSLDestroy(options);
      std::vector<int> columns;
      for (const Field& f : *t.fields) columns.push_back(create_field(layer, f));
      write_features(layer, t, columns, -1, nullptr, true);
    }
    if (GDALDatasetCommitTransaction(ds) != OGRERR_NONE) fail("the GeoPackage cannot be completed");
    return;
  }
  // GeoJSON (RFC 7946): longitude and latitude on WGS 84, one collection of every table's features,
  // each telling its table in "layer" and carrying its own fields.
  Reference wgs84;
  OSRImportFromEPSG(wgs84.srs, 4326);
  OSRSetAxisMappingStrategy(wgs84.srs, OAMS_TRADITIONAL_GIS_ORDER);
  const Transformation to_lonlat(OCTNewCoordinateTransformation(frame.srs, wgs84.srs));
  if (!to_lonlat) fail("no transformation to longitude and latitude");
  // Ten decimals of a degree, about 0.01 mm: the precision of the coordinates.
  char** options = CSLSetNameValue(nullptr, "RFC7946", "YES");
  options = CSLSetNameValue(options, "COORDINATE_PRECISION", "10");
  OGRLayerH layer = GDALDatasetCreateLayer(ds, results::readable_name(a.run->report.project).c_str(), wgs84.srs,
                                           wkbUnknown, options);
  CSLDestroy(options);
  if (!layer) fail("a layer cannot be made");
  const int table_field = create_field(layer, {"layer", OFTString});
  std::map<std::string, int> made;
  for (const Table& t : gis_tables(a, false)) {
    std::vector<int> columns;
    for (const Field& f : *t.fields) {
      const auto at = made.find(f.name);
      columns.push_back(at != made.end() ? at->second : made[f.name] = create_field(layer, f));
    }
    write_features(layer, t, columns, table_field, to_lonlat.get(), true);
  }
}

}  // namespace

std::string gis_export(const Analysis& a, ExportFormat format, int epsg) {
  static const char* const drivers[] = {"", "DXF", "GPKG", "GeoJSON"};
  static const char* const extensions[] = {"", ".dxf", ".gpkg", ".geojson"};
  static std::atomic<int> made{0};
  GDALAllRegister();
  const int k = static_cast<int>(format);
  GDALDriverH driver = GDALGetDriverByName(drivers[k]);
  // The file and whatever GDAL keeps beside it (a GeoPackage's journal) in a folder of GDAL's
  // memory, removed afterwards.
  const std::string folder = "/vsimem/geofit3-export-" + std::to_string(++made);
  const std::string file = folder + "/export" + extensions[k];
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLErrorReset();
  std::string bytes;
  try {
    if (!driver) fail("GDAL has no driver for it");
    VSIMkdir(folder.c_str(), 0755);
    char** options =
        format == ExportFormat::dxf ? CSLSetNameValue(nullptr, "HEADER", metric_header(folder).c_str()) : nullptr;
    Dataset ds(GDALCreate(driver, file.c_str(), 0, 0, 0, GDT_Unknown, options));
    CSLDestroy(options);
    if (!ds) fail("the file cannot be made");
    write_dataset(ds.get(), a, format, epsg);
    ds.reset();  // closing writes the rest of the file
    if (CPLGetLastErrorType() >= CE_Failure) fail("the file cannot be completed");
    vsi_l_offset size = 0;
    const GByte* data = VSIGetMemFileBuffer(file.c_str(), &size, FALSE);
    if (!data) fail("the file cannot be completed");
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  } catch (...) {
    VSIRmdirRecursive(folder.c_str());
    CPLPopErrorHandler();
    throw;
  }
  VSIRmdirRecursive(folder.c_str());
  CPLPopErrorHandler();
  return bytes;
}

}  // namespace geofit::view
