// The places as a GeoJSON file (RFC 7946): a FeatureCollection of one
// Point feature per place, [longitude, latitude] in WGS 84, with the
// place's attributes and exact counts as properties.  A place that not
// even its country locates has the null geometry, which the format allows
// for a feature without a position, so that the file holds every place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/place_data.h"
#include "text/status.h"

namespace patdb::exporter {

// Writes it to path, which is replaced only when the file is complete.
// `stopped`, asked once a feature and before the file takes its name,
// ends the export with no file left.
text::Status WriteGeoJson(const std::vector<PlaceFeature>& features, const std::string& path,
                          const std::function<bool()>& stopped = {});

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace patdb::exporter
