#include "run/located_places.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "places/locate.h"
#include "places/name_key.h"
#include "places/place_summary.h"
#include "table/table_file.h"

namespace patdb::run {

namespace {

// The length of the UTF-8 sequence that starts at bytes[at], or 0 where
// none does.
size_t SequenceLength(std::string_view bytes, size_t at) {
  auto lead = static_cast<unsigned char>(bytes[at]);
  size_t length = lead < 0x80                   ? 1
                  : lead >= 0xC2 && lead < 0xE0 ? 2
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4
                                                : 0;
  if (at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// A field's bytes as UTF-8: a page saved in UTF-8 leaves UTF-8 in the
// tables, any other page latin-1.  Bytes that are valid UTF-8 are taken
// as such (latin-1 text with letters beyond ASCII almost never is).
std::string AsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    size_t length = SequenceLength(bytes, at);
    if (length == 0) return places::Latin1ToUtf8(bytes);
    at += length;
  }
  return std::string(bytes);
}

}  // namespace

std::string LocatedPlacesSummary(text::FileSystem& fs) {
  if (!fs.IsFile("inv.dbf")) return "";
  std::unique_ptr<table::TableFile> inv;
  std::string failed_name;
  if (!table::TableFile::Open(fs, "inv", &inv, &failed_name).ok()) return "";
  const table::FieldDef* fields[] = {inv->Field("CITY"), inv->Field("STATE"),
                                     inv->Field("COUNTRY")};
  for (const table::FieldDef* field : fields) {
    if (!field || field->type != 'C') return "";
  }
  // Entries per place, by city, state and country joined with NULs (a
  // page's text holds none; one would only misname a place here).  Every
  // record counts, as in the place statistics.
  std::unordered_map<std::string, int64_t> entries;
  std::string key;
  for (uint32_t recno = 1; recno <= inv->count(); ++recno) {
    std::string_view row = inv->Row(recno);
    key.clear();
    for (const table::FieldDef* field : fields) {
      if (field != fields[0]) key.push_back('\0');
      std::string_view value =
          row.substr(std::min<size_t>(field->offset, row.size()), field->width);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      key.append(value);
    }
    ++entries[key];
  }
  inv.reset();
  // In the order of the place list: city, state, country, as bytes.
  std::vector<std::pair<std::string, int64_t>> sorted(entries.begin(), entries.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<places::PlaceQuery> queries;
  queries.reserve(sorted.size());
  for (const auto& [place, count] : sorted) {
    size_t state = place.find('\0');
    size_t country = place.find('\0', state + 1);
    queries.push_back({AsUtf8(place.substr(0, state)),
                       AsUtf8(place.substr(state + 1, country - state - 1)),
                       AsUtf8(place.substr(country + 1))});
  }
  std::vector<places::LocatedPlace> located = places::LocatePlaces(queries);
  std::vector<places::PlaceEntries> counted;
  counted.reserve(located.size());
  auto count = sorted.begin();
  for (places::LocatedPlace& place : located)
    counted.push_back({std::move(place), (count++)->second});
  return places::PlaceSummary(counted);
}

}  // namespace patdb::run
