#include "run/located_places.h"

#include <algorithm>
#include <unordered_map>

#include "places/locate.h"
#include "places/name_key.h"
#include "places/place_summary.h"
#include "table/work_areas.h"
#include "text/operator.h"
#include "text/settings.h"

namespace patdb::run {

namespace {

// Reading inv back must neither ask nor print.
class SilentOperator final : public text::Operator {
 public:
  text::Choice Ask(const text::RunError&) override { return text::Choice::kDefault; }
};

}  // namespace

std::string LocatedPlacesSummary(text::FileSystem& fs) {
  if (!fs.IsFile("inv.dbf")) return "";
  // Entries per place, by city, state and country joined with NULs (a
  // page's text holds none; one would only misname a place here).
  std::unordered_map<std::string, int64_t> entries;
  {
    text::Settings settings;
    SilentOperator quiet;
    table::WorkAreas areas(fs, settings, quiet);
    areas.DBUSEAREA("inv");
    if (!areas.Used() || !areas.HasField("CITY") || !areas.HasField("STATE") ||
        !areas.HasField("COUNTRY")) {
      return "";
    }
    for (areas.DBGOTOP(); !areas.AtEnd(); areas.DBSKIP()) {
      ++entries[areas.FieldTrimmed("CITY") + '\0' + areas.FieldTrimmed("STATE") + '\0' +
                areas.FieldTrimmed("COUNTRY")];
    }
    areas.DBCLOSEALL();
  }
  // In the order of the place list: city, state, country, as bytes.
  std::vector<std::pair<std::string, int64_t>> sorted(entries.begin(), entries.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<places::PlaceQuery> queries;
  queries.reserve(sorted.size());
  for (const auto& [place, count] : sorted) {
    size_t state = place.find('\0');
    size_t country = place.find('\0', state + 1);
    queries.push_back({places::Latin1ToUtf8(place.substr(0, state)),
                       places::Latin1ToUtf8(place.substr(state + 1, country - state - 1)),
                       places::Latin1ToUtf8(place.substr(country + 1))});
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
