/*
 * Checks the text that sums up how closely the inventor entries were located. Each case hands
 * PlaceSummary a list of places with their level and entry count, and compares the whole returned
 * string, line ends included. The first line adds up entries by level; a second follows only when
 * some place was found at no city.
 */
#include "places/place_summary.h"

#include <gtest/gtest.h>

namespace patdb::places {
namespace {

// Sets only what the cases vary; the other fields of the place keep their defaults.
PlaceEntries At(const char* key, Level level, int64_t entries) {
  PlaceEntries p;
  p.place.key = key;
  p.place.level = level;
  p.entries = entries;
  return p;
}

TEST(PlaceSummaryTest, CountsEntriesByLevelAndNamesThePlacesAtNoCity) {
  struct Case {
    const char* name;
    std::vector<PlaceEntries> places;
    // Places with equal counts are expected in their given order, as Qq before Miyagi with 1 entry
    // each. Of seven places at no city, five are named and the rest become "and 2 more".
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"no entries", {}, ""},
      {"one entry at a city",
       {At("Delft, NL", Level::kCity, 1)},
       "patdb: located 1 inventor entry: 1 at a city\n"},
      {"every level; the most entries named first",
       {At("Delft, NL", Level::kCity, 5), At("Qq, QQ", Level::kNone, 1),
        At("Nowhere TX, US", Level::kState, 2), At("Miyagi, JP", Level::kDivision, 1),
        At("Xyz, DE", Level::kCountry, 3)},
       "patdb: located 12 inventor entries: 5 at a city, 1 at a division, 2 at their state only, "
       "3 at their country only, 1 in no known country\n"
       "patdb: places found at no city: Xyz, DE (country), Nowhere TX, US (state), Qq, QQ "
       "(unknown country), Miyagi, JP (division)\n"},
      {"more than five places at no city",
       {At("A, DE", Level::kCountry, 1), At("B, DE", Level::kCountry, 1),
        At("C, DE", Level::kCountry, 1), At("D, DE", Level::kCountry, 1),
        At("E, DE", Level::kCountry, 1), At("F, DE", Level::kCountry, 1),
        At("G, DE", Level::kCountry, 1)},
       "patdb: located 7 inventor entries: 7 at their country only\n"
       "patdb: places found at no city: A, DE (country), B, DE (country), C, DE (country), D, DE "
       "(country), E, DE (country) and 2 more\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceSummary(c.places), c.lines) << c.name;
}

}  // namespace
}  // namespace patdb::places
