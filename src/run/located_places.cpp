#include "run/located_places.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "places/locate.h"
#include "places/name_key.h"
#include "places/place_summary.h"
#include "table/key_sort.h"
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

namespace {

// The place fields of inv, each trimmed of its trailing blanks and in
// UTF-8, as a query.
using Widths = std::array<size_t, 3>;

places::PlaceQuery QueryOf(std::string_view key, const Widths& widths) {
  std::string parts[3];
  size_t at = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    std::string_view value = key.substr(at, widths[i]);
    at += widths[i];
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    parts[i] = AsUtf8(value);
  }
  return {std::move(parts[0]), std::move(parts[1]), std::move(parts[2])};
}

// Calls each(query, entries) for every distinct place of the sorted
// keys, in their order.
template <typename Each>
void ForEachPlace(table::KeySort& sort, const Widths& widths, Each each) {
  sort.Rewind();
  table::TreeEntry entry = sort.Next();
  while (entry.recno != 0) {
    const std::string key(entry.key);
    int64_t entries = 0;
    for (; entry.recno != 0 && entry.key == key; entry = sort.Next()) ++entries;
    each(QueryOf(key, widths), entries);
  }
}

}  // namespace

std::string LocatedPlacesSummary(text::FileSystem& fs) {
  if (!fs.IsFile("inv.dbf")) return "";
  std::unique_ptr<table::TableFile> inv;
  std::string failed_name;
  if (!table::TableFile::Open(fs, "inv", &inv, &failed_name).ok()) return "";
  const table::FieldDef* const fields[] = {inv->Field("CITY"), inv->Field("STATE"),
                                           inv->Field("COUNTRY")};
  Widths widths{};
  for (size_t i = 0; i < widths.size(); ++i) {
    if (!fields[i] || fields[i]->type != 'C') return "";
    widths[i] = fields[i]->width;
  }
  const size_t width = widths[0] + widths[1] + widths[2];
  // Entries per place, by city, state and country at their full widths
  // (as trimmed of their trailing blanks), sorted in bounded memory: a
  // year has millions of inventor entries.  Every record counts, as in
  // the place statistics.
  table::KeySort sort(static_cast<uint16_t>(std::min<size_t>(width, UINT16_MAX)), false, &fs,
                      "inv.dbf");
  std::string key;
  for (uint32_t recno = 1; recno <= inv->count(); ++recno) {
    std::string_view row = inv->Row(recno);
    key.clear();
    for (const table::FieldDef* field : fields) {
      std::string_view value =
          row.substr(std::min<size_t>(field->offset, row.size()), field->width);
      key.append(value);
      key.append(field->width - value.size(), ' ');
    }
    sort.Add(key);
  }
  inv.reset();
  if (!sort.Finish().ok()) return "";

  // The countries the places name, read once; then the places in batches.
  std::set<std::string> codes;
  ForEachPlace(sort, widths, [&](const places::PlaceQuery& query, int64_t) {
    places::PlaceLocator::AddCountries(query, &codes);
  });
  const places::PlaceLocator locator(codes);
  places::PlaceSummaryMaker summary;
  std::vector<places::PlaceQuery> queries;
  std::vector<int64_t> counts;
  auto locate = [&] {
    std::vector<places::LocatedPlace> located = locator.Locate(queries);
    for (size_t i = 0; i < located.size(); ++i) summary.Add({std::move(located[i]), counts[i]});
    queries.clear();
    counts.clear();
  };
  constexpr size_t kBatch = 1 << 16;
  ForEachPlace(sort, widths, [&](places::PlaceQuery query, int64_t entries) {
    queries.push_back(std::move(query));
    counts.push_back(entries);
    if (queries.size() >= kBatch) locate();
  });
  locate();
  return summary.Text();
}

}  // namespace patdb::run
