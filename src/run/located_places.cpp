#include "run/located_places.h"

#include <map>
#include <tuple>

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
  // Entries per place, in the order of the place list (city, state,
  // country as bytes).
  std::map<std::tuple<std::string, std::string, std::string>, int64_t> entries;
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
      ++entries[{areas.FieldTrimmed("CITY"), areas.FieldTrimmed("STATE"),
                 areas.FieldTrimmed("COUNTRY")}];
    }
    areas.DBCLOSEALL();
  }
  std::vector<places::PlaceQuery> queries;
  queries.reserve(entries.size());
  for (const auto& [place, count] : entries) {
    const auto& [city, state, country] = place;
    queries.push_back(
        {places::Latin1ToUtf8(city), places::Latin1ToUtf8(state), places::Latin1ToUtf8(country)});
  }
  std::vector<places::LocatedPlace> located = places::LocatePlaces(queries);
  std::vector<places::PlaceEntries> counted;
  counted.reserve(located.size());
  auto count = entries.begin();
  for (places::LocatedPlace& place : located)
    counted.push_back({std::move(place), (count++)->second});
  return places::PlaceSummary(counted);
}

}  // namespace patdb::run
