// The export as an OGC GeoPackage (version 1.3): the SQLite database of
// the export, with the GeoPackage's own tables and a point layer `places`
// (EPSG:4326), one feature per place with the attributes and exact counts
// of the GeoJSON file.  The export's tables are in it as they are in the
// plain database, for SQL; a GIS sees the layer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/finished_table.h"
#include "export/place_data.h"
#include "text/status.h"

namespace patdb::exporter {

text::Status WriteGeoPackage(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                             const std::vector<PlaceFeature>& features, const std::string& version,
                             const std::string& path, const std::function<bool()>& stopped = {});

// The GeoPackage geometry blob of a point: the header "GP", version 0,
// flags (little-endian, an envelope of minx, maxx, miny, maxy), the
// spatial reference id, the envelope, then the point as WKB.
std::string GeoPackagePoint(double lon, double lat, int32_t srs_id);

}  // namespace patdb::exporter
