/*
 * Turns a list of places into one FeatureCollection text and writes it through a NewFile.
 * WriteGeoJson has AppendFeature build each feature as a string, with coordinates from Degrees and
 * texts escaped by JsonString. One status runs through the steps: the first failure or stop
 * request skips the rest, so PutInPlace is reached only after the writes and Finish have
 * succeeded.
 */
#include "export/geojson_export.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "export/new_file.h"

namespace patdb::exporter {

namespace {

// Degrees to six decimals (about 0.1 m), without trailing zeros.
std::string Degrees(double value) {
  char digits[32];
  // Six decimals are printed, so the cutting of zeros stops at the point at the latest: 10.500000
  // gives 10.5, and 10.000000 gives "10.", which then loses its point.
  std::snprintf(digits, sizeof digits, "%.6f", value);
  std::string text(digits);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A tiny negative value such as -0.0000001 prints as -0.000000 and is cut to "-0".
  return text == "-0" ? "0" : text;
}

void AppendFeature(const PlaceFeature& feature, std::string* out) {
  const places::LocatedPlace& place = feature.place;
  const bool located =
      place.level != places::Level::kNone && std::isfinite(place.lat) && std::isfinite(place.lon);
  *out += "{\"type\":\"Feature\",\"geometry\":";
  if (located) {
    *out += "{\"type\":\"Point\",\"coordinates\":[" + Degrees(place.lon) + "," +
            Degrees(place.lat) + "]}";
  } else {
    *out += "null";
  }
  *out += ",\"properties\":{\"PLACE\":" + JsonString(place.key);
  *out += ",\"CITY\":" + JsonString(place.city);
  *out += ",\"STATE\":" + JsonString(place.state);
  *out += ",\"COUNTRY\":" + JsonString(place.country);
  // null where there is none, as in the export's place table.
  const std::string_view level = places::LevelName(place.level);
  *out += ",\"LEVEL\":" + (level.empty() ? std::string("null") : JsonString(level));
  *out += ",\"GEONAMEID\":";
  *out += place.geonameid > 0 ? std::to_string(place.geonameid) : "null";
  *out += ",\"MATCHED\":" + (place.matched.empty() ? "null" : JsonString(place.matched));
  *out += ",\"PATCOUNT_EXACT\":" + std::to_string(feature.count.patents);
  *out += ",\"WORDCOUNT_EXACT\":" + std::to_string(feature.count.entries);
  *out += ",\"FWORDCOUNT_EXACT\":" + NumberText(feature.count.weighted);
  *out += "}}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character; as unsigned it goes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

text::Status WriteGeoJson(const std::vector<PlaceFeature>& features, const std::string& path,
                          const std::function<bool()>& stopped) {
  const auto stop_asked = [&stopped] { return stopped && stopped(); };
  std::unique_ptr<NewFile> file;
  text::Status status = NewFile::Create(path, &file);
  // A feature at a time: the file holds and writes them in large pieces.
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; status.ok() && i < features.size(); ++i) {
    // The opening text is still in the string for the first feature and goes out with it, or with
    // the closing brackets when the list is empty.
    text += i == 0 ? "\n" : ",\n";
    AppendFeature(features[i], &text);
    status = file->Write(text);
    text.clear();
    if (status.ok() && stop_asked()) status = text::Status::Error("stopped");
  }
  if (status.ok()) status = file->Write(text + "\n]}\n");
  if (status.ok()) status = file->Finish();
  if (status.ok() && stop_asked()) status = text::Status::Error("stopped");
  if (status.ok()) status = file->PutInPlace();
  return status;
}

}  // namespace patdb::exporter
