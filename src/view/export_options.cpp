// export_format and crs_option: what --export and --crs ask for, checked before anything is
// computed, so that a wrong name or system is a usage error and nothing is written.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <cpl_error.h>
#include <ogr_srs_api.h>

#include "view/view.h"

namespace geofit::view {

ExportFormat export_format(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == ".dxf") return ExportFormat::dxf;
  if (extension == ".gpkg") return ExportFormat::gpkg;
  if (extension == ".geojson") return ExportFormat::geojson;
  return ExportFormat::none;
}

std::string crs_option(const char* text, int& epsg) {
  const std::string given = text;
  const char* digits = text + (std::strncmp(text, "EPSG:", 5) == 0 || std::strncmp(text, "epsg:", 5) == 0 ? 5 : 0);
  char* end = nullptr;
  errno = 0;
  const long code = digits == text ? 0 : std::strtol(digits, &end, 10);
  if (digits == text || end == digits || *end != '\0' || errno != 0 || code <= 0 || code > 2147483647L)
    return "--crs needs EPSG:N, the code of a projected coordinate system";
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  // GDAL's own message of an unknown code would go to standard error; ours says it instead.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const bool known = OSRImportFromEPSG(srs, static_cast<int>(code)) == OGRERR_NONE;
  CPLPopErrorHandler();
  std::string fault;
  if (!known) {
    fault = "--crs " + given + ": no such coordinate system is known (EPSG database of PROJ)";
  } else if (!OSRIsProjected(srs)) {
    fault = "--crs " + given + " (" + OSRGetName(srs) +
            ") is not a projected system: the coordinates are easting and northing in metres";
  } else {
    char* unit = nullptr;
    const double metres = OSRGetLinearUnits(srs, &unit);
    if (metres != 1.0)
      fault = "--crs " + given + " (" + OSRGetName(srs) + ") is in " + (unit ? unit : "another unit") +
              ", not in metres as the coordinates are";
  }
  OSRDestroySpatialReference(srs);
  if (fault.empty()) epsg = static_cast<int>(code);
  return fault;
}

}  // namespace geofit::view
