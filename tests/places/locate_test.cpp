#include "places/locate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "places/gazetteer.h"
#include "places/gazetteer_data.h"

namespace patdb::places {
namespace {

// The spellings the tables hold, each with the entry of the built-in
// gazetteer it must find (GeoNames id; 0 for a postal town, a division,
// a state or a country).
struct Spelling {
  const char* city;
  const char* state;
  const char* country;
  Level level;
  int64_t geonameid;
  const char* matched;
};

const Spelling kSpellings[] = {
    // Names in several countries and states: each in its own.
    {"Cambridge", "", "GB", Level::kCity, 2653941, "Cambridge"},
    {"Cambridge", "MA", "US", Level::kCity, 4931972, "Cambridge"},
    {"Springfield", "IL", "US", Level::kCity, 4250542, "Springfield"},
    {"Springfield", "MO", "US", Level::kCity, 4409896, "Springfield"},
    {"Paris", "TX", "US", Level::kCity, 4717560, "Paris"},
    {"Paris", "", "FR", Level::kCity, 2988507, "Paris"},
    {"London", "", "CA", Level::kCity, 6058560, "London"},
    {"Waterloo", "", "CA", Level::kCity, 6176823, "Waterloo"},
    {"Waterloo", "", "BE", Level::kCity, 2783985, "Waterloo"},
    // The place-name rules' forms and other spellings of the pages.
    {"Munchen", "", "DE", Level::kCity, 2867714, "Munchen"},
    {"Muenchen", "", "DE", Level::kCity, 2867714, "Muenchen"},
    {"Goettingen", "", "DE", Level::kCity, 2918632, "Göttingen"},
    {"Koeln", "", "DE", Level::kCity, 2886242, "Köln"},
    {"Zuerich", "", "CH", Level::kCity, 2657896, "Zürich"},
    {"Den Bosch", "", "NL", Level::kCity, 2747351, "Den Bosch"},
    {"The Hague", "", "NL", Level::kCity, 2747373, "The Hague"},
    {"Gravenzande", "", "NL", Level::kCity, 2747364, "'s-Gravenzande"},
    {"Wien", "", "AT", Level::kCity, 2761369, "Wien"},
    {"Alesund", "", "NO", Level::kCity, 3163392, "Ålesund"},
    {"Seong-nam-si", "", "KR", Level::kCity, 1897000, "Seongnam-si"},
    {"Kawasaki-shi", "", "JP", Level::kCity, 1859642, "Kawasaki"},
    {"Taoyuan Hsien", "", "TW", Level::kCity, 1667905, "T'ao-yuan-hsien"},
    {"Hsinchu City", "", "TW", Level::kCity, 1675151, "Hsinchu"},
    {"St. Paul", "MN", "US", Level::kCity, 5045360, "Saint Paul"},
    {"Ft. Worth", "TX", "US", Level::kCity, 4691930, "Fort Worth"},
    {"Mt. Prospect", "IL", "US", Level::kCity, 4903024, "Mount Prospect"},
    {"St. Augustin", "", "DE", Level::kCity, 2841648, "Sankt Augustin"},
    {"Mountainview", "CA", "US", Level::kCity, 5375480, "Mountain View"},
    {"MOUNTAIN-VIEW", "CA", "US", Level::kCity, 5375480, "Mountain View"},
    // The British spelling of a word ending in "bour" meets the American.
    {"Shellharbour", "", "AU", Level::kCity, 2149673, "Shellharbor"},
    {"Shellharbor", "", "AU", Level::kCity, 2149673, "Shellharbor"},
    // US postal towns that are no GeoNames place of their own.
    {"Kingwood", "TX", "US", Level::kCity, 0, "Kingwood"},
    {"Etna", "NH", "US", Level::kCity, 0, "Etna"},
    // A US territory and old country codes.
    {"San Juan", "PR", "US", Level::kCity, 4568127, "San Juan"},
    {"Kiev", "", "SU", Level::kCity, 703448, "Kiev"},
    {"Dresden", "", "DD", Level::kCity, 2935022, "Dresden"},
    // Divisions.
    {"Kanagawa", "", "JP", Level::kDivision, 0, "Kanagawa"},
    {"Kanagawa-ken", "", "JP", Level::kDivision, 0, "Kanagawa"},
    {"Middlesex", "", "GB", Level::kDivision, 0, "Middlesex"},
    {"Ontario", "", "CA", Level::kDivision, 0, "Ontario"},
    {"Bayern", "", "DE", Level::kDivision, 0, "Bayern"},
    // A division's name that is also a city's: the city.
    {"Tokyo", "", "JP", Level::kCity, 1850147, "Tokyo"},
    {"New York", "NY", "US", Level::kCity, 5128581, "New York"},
    // Unknown cities, an empty one, unknown countries.
    {"Xyzzy", "NV", "US", Level::kState, 0, ""},
    {"Xyzzy", "", "DE", Level::kCountry, 0, ""},
    {"", "", "JP", Level::kCountry, 0, ""},
    {"Paris", "", "XX", Level::kNone, 0, ""},
    {"Paris", "", "", Level::kNone, 0, ""},
};

TEST(LocatePlacesTest, FindsTheEntryOfEachSpelling) {
  std::vector<PlaceQuery> queries;
  for (const Spelling& s : kSpellings) queries.push_back({s.city, s.state, s.country});
  std::vector<LocatedPlace> located = LocatePlaces(queries);
  ASSERT_EQ(located.size(), queries.size());
  for (size_t i = 0; i < located.size(); ++i) {
    const Spelling& s = kSpellings[i];
    const LocatedPlace& p = located[i];
    SCOPED_TRACE(std::string(s.city) + " " + s.state + ", " + s.country);
    EXPECT_EQ(p.city, s.city);
    EXPECT_EQ(p.state, s.state);
    EXPECT_EQ(p.country, s.country);
    EXPECT_EQ(p.level, s.level);
    EXPECT_EQ(p.geonameid, s.geonameid);
    EXPECT_EQ(p.matched, s.matched);
    if (s.level != Level::kNone) {
      EXPECT_TRUE(p.lat != 0 || p.lon != 0);
    }
  }
  // The place key, as the place table of the run writes it.
  EXPECT_EQ(located[1].key, "Cambridge MA, US");
  EXPECT_EQ(located[0].key, "Cambridge, GB");
}

TEST(LocatePlacesTest, GivesNothingForNoQueries) { EXPECT_TRUE(LocatePlaces({}).empty()); }

// A small gazetteer shows the choice among candidates.
constexpr std::string_view kSmall =
    "C\tAA\t01\t1\t10\t10\t0\tCapital\t\n"
    "D\tAA\t02\t0\t11\t11\t0\tNorthland\tNordland\n"
    "P\tAA\t01\t1\t10\t10\t900\tCapital\t\n"
    "P\tAA\t02\t2\t11\t11\t100\tRiverton\tRiver Town\n"
    "P\tAA\t01\t3\t12\t12\t500\tRiverton\t\n"
    "P\tAA\t01\t4\t13\t13\t500\tRiverton\t\n"
    "P\tAA\t02\t5\t14\t14\t50\tNorthland-shi\t\n"
    "P\tAA\ttoo few columns\n"
    "C\tUS\tDC\t9\t38.9\t-77\t0\tWashington\t\n"
    "D\tUS\tOK\t0\t35.5\t-97.5\t0\tOklahoma\t\n"
    "D\tUS\tTX\t0\t30.3\t-97.7\t0\tTexas\t\n"
    "P\tUS\tTX\t7\t29.8\t-95.4\t2000000\tHouston\t\n"
    "P\tUS\tOK\t8\t36.2\t-96\t10\tHouston\t\n"
    "Z\tUS\tOK\t0\t35\t-97\t0\tEtna\t\n"
    "Z\tUS\tTX\t0\t30\t-95\t0\tKingwood\t\n";

TEST(GazetteerTest, ChoosesTheMostPopulousThenTheSmallerId) {
  Gazetteer g(kSmall);
  LocatedPlace p = g.Locate({"Riverton", "", "AA"});
  EXPECT_EQ(p.geonameid, 3);  // 500 people twice: the smaller id
  EXPECT_EQ(p.lat, 12);
  EXPECT_EQ(g.Locate({"River-Town", "", "AA"}).geonameid, 2);  // an alternate name
}

TEST(GazetteerTest, PrefersPlacesToDivisionsAndNamesAsWrittenToShortenedOnes) {
  Gazetteer g(kSmall);
  // "Northland" is a division; "Northland-shi" a place whose name less its
  // ending is the division's: the division, since the name as written wins.
  EXPECT_EQ(g.Locate({"Northland", "", "AA"}).level, Level::kDivision);
  EXPECT_EQ(g.Locate({"Nordland", "", "AA"}).lat, 11);
  LocatedPlace shi = g.Locate({"Northland-shi", "", "AA"});
  EXPECT_EQ(shi.level, Level::kCity);
  EXPECT_EQ(shi.geonameid, 5);
}

TEST(GazetteerTest, KeepsUsPlacesWithinTheirState) {
  Gazetteer g(kSmall);
  EXPECT_EQ(g.Locate({"Houston", "OK", "US"}).geonameid, 8);  // not the bigger one of TX
  EXPECT_EQ(g.Locate({"Houston", "TX", "US"}).geonameid, 7);
  EXPECT_EQ(g.Locate({"Kingwood", "TX", "US"}).level, Level::kCity);
  LocatedPlace etna = g.Locate({"Etna", "TX", "US"});  // a town of OK only
  EXPECT_EQ(etna.level, Level::kState);
  EXPECT_EQ(etna.lat, 30.3);
  // A STATE that is no state's code: the whole country.
  EXPECT_EQ(g.Locate({"Houston", " T", "US"}).geonameid, 7);
  EXPECT_EQ(g.Locate({"Nowhere", " T", "US"}).level, Level::kCountry);
}

// No place is ever given a position outside its own country, whatever its
// name: the names of the country's own places, the capitals of all other
// countries and nonsense, against the box of the country's outline.
TEST(LocatePlacesTest, NeverLeavesTheCountrysBox) {
  std::ifstream in(std::string(PATDB_SOURCE_DIR) + "/data/places/country_boxes.tsv");
  ASSERT_TRUE(in) << "data/places/country_boxes.tsv";
  struct Box {
    double west, south, east, north;
  };
  std::map<std::string, Box> boxes;
  std::string code;
  Box box{};
  while (in >> code >> box.west >> box.south >> box.east >> box.north) boxes[code] = box;
  ASSERT_GT(boxes.size(), 200u);

  std::map<std::string, std::vector<std::string>> own;  // a sample of each country's names
  std::vector<std::string> capitals;
  std::istringstream records{std::string(EmbeddedGazetteer())};
  std::string line;
  for (size_t n = 0; std::getline(records, line); ++n) {
    std::vector<std::string> c;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) c.push_back(field);
    if (c.size() < 8) continue;
    if (c[0] == "C") capitals.push_back(c[7]);
    if (n % 97 == 0 || c[0] == "C" || c[0] == "D") own[c[1]].push_back(c[7]);
  }
  std::vector<PlaceQuery> queries;
  for (const auto& [country, b] : boxes) {
    if (own.count(country) == 0) continue;  // a country the gazetteer has no place of
    std::string state = country == "US" ? "TX" : "";
    for (const std::string& name : own[country]) queries.push_back({name, state, country});
    for (const std::string& name : capitals) queries.push_back({name, state, country});
    queries.push_back({"Qqqq", state, country});
  }
  std::vector<LocatedPlace> located = LocatePlaces(queries);
  ASSERT_EQ(located.size(), queries.size());
  constexpr double kMargin = 0.1;  // the outlines are simplified
  size_t outside = 0;
  for (const LocatedPlace& p : located) {
    ASSERT_NE(p.level, Level::kNone) << p.key;
    const Box& b = boxes.at(p.country);
    bool inside = p.lat >= b.south - kMargin && p.lat <= b.north + kMargin &&
                  p.lon >= b.west - kMargin && p.lon <= b.east + kMargin;
    if (!inside && ++outside <= 10) ADD_FAILURE() << p.key << " at " << p.lat << ", " << p.lon;
  }
  EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace patdb::places

namespace patdb::places {
namespace {

// Many places are located in parts on several threads: each must get
// what it gets alone, in its own slot.
TEST(LocatePlacesTest, ManyPlacesGetWhatEachGetsAlone) {
  std::vector<PlaceQuery> queries;
  const char* countries[] = {"US", "DE", "JP", "FR", "XX"};
  for (size_t i = 0; i < 3000; ++i) {
    queries.push_back({i % 3 == 0 ? "Springfield" : "Place" + std::to_string(i), i % 2 ? "IL" : "",
                       countries[i % 5]});
  }
  std::vector<LocatedPlace> together = LocatePlaces(queries);
  ASSERT_EQ(together.size(), queries.size());
  Gazetteer alone(EmbeddedGazetteer());
  for (size_t i = 0; i < queries.size(); ++i) {
    LocatedPlace one = alone.Locate(queries[i]);
    ASSERT_EQ(together[i].key, one.key) << i;
    ASSERT_EQ(together[i].level, one.level) << i;
    ASSERT_EQ(together[i].lat, one.lat) << i;
    ASSERT_EQ(together[i].geonameid, one.geonameid) << i;
  }
}

}  // namespace
}  // namespace patdb::places
