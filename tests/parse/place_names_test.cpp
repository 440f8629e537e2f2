#include "parse/place_names.h"

#include <gtest/gtest.h>

#include <string>

namespace patdb::parse {
namespace {

struct Case {
  const char* city;
  const char* country;
  const char* inventor;  // all ten rows
  const char* assignee;  // the first eight rows
};

// One row per rule, its near misses, and the cases where an earlier row
// must win over a later one.
const Case kCases[] = {
    // 1: Korean districts, lowered behind the first "-", trailing blanks gone.
    {"Seong-Nam-Si", "KR", "Seong-nam-si", "Seong-nam-si"},
    {"Suwon-Si  ", "KR", "Suwon-si", "Suwon-si"},
    {"Seoul", "KR", "Seoul", "Seoul"},
    {"Seong-Nam-Si", "JP", "Seong-Nam-Si", "Seong-Nam-Si"},
    {"Seong-Nam-Si", "KR)", "Seong-nam-si", "Seong-nam-si"},
    {"SEOUL-KYONGGI", "K", "SEOUL-KYONGGI", "SEOUL-KYONGGI"},
    // 2: Gottingen, only in Germany.
    {"Gottingen-Weende", "DE", "Goettingen", "Goettingen"},
    {"Gottingen", "US", "Gottingen", "Gottingen"},
    // 3: begins with "LaFayette", any country.
    {"LaFayette", "US", "Lafayette", "Lafayette"},
    {"LaFayette Hills", "US", "Lafayette", "Lafayette"},
    {"West LaFayette", "US", "West LaFayette", "West LaFayette"},
    // 4: five-digit postcode and a blank in the sixth place.
    {"80331 Munchen", "DE", "Munchen", "Munchen"},
    {"12345 Oslo", "NO", "Oslo", "Oslo"},
    // ... without the blank, row 10 takes four characters (inventors only).
    {"12345-Oslo", "NO", "5-Oslo", "12345-Oslo"},
    {"00000 Nowhere", "NO", "00000 Nowhere", "00000 Nowhere"},
    // 5: Dutch postcode; it wins over row 6.
    {"5611 AZ Eindhoven", "NL", "Eindhoven", "Eindhoven"},
    {"2595 AB Den Haag", "NL", "Den Haag", "Den Haag"},
    {"2595 AB Den Haag", "NL)", "Den Haag", "Den Haag"},
    // ... elsewhere row 10 cuts four characters.
    {"5611 AZ Eindhoven", "BE", "AZ Eindhoven", "5611 AZ Eindhoven"},
    // 6: The Hague.
    {"Den Haag", "NL", "The Hague", "The Hague"},
    {"The Haag", "NL", "The Hague", "The Hague"},
    {"'s-Gravenhage", "NL", "The Hague", "The Hague"},
    {"Den Haag", "DE", "Den Haag", "Den Haag"},
    {" Den Haag", "NL", " Den Haag", " Den Haag"},
    // 7 and 8.
    {"'s-Hertogenbosch", "NL", "Den Bosch", "Den Bosch"},
    {"'s-Gravenzande", "NL", "Gravenzande", "Gravenzande"},
    {"'s-Gravenzande", "BE", "'s-Gravenzande", "'s-Gravenzande"},
    // 9: the ring A, inventors only.
    {".ANG.lesund", "NO", "Alesund", ".ANG.lesund"},
    {".ANG.rhus", "DK", "Arhus", ".ANG.rhus"},
    // 10: four characters go whatever the number's length; then a "-".
    {"4051 Basel", "CH", "Basel", "4051 Basel"},
    {"1010-Wien", "AT", "Wien", "1010-Wien"},
    {"29 Palms", "US", "alms", "29 Palms"},
    {"7 Oaks", "GB", "ks", "7 Oaks"},
    {"0 Street", "US", "0 Street", "0 Street"},
    {"-123 City", "US", "-123 City", "-123 City"},
    // Short texts: a test of a position beyond the end is false.
    {"1234", "US", "", "1234"},
    {"", "", "", ""},
    {"Springfield", "US", "Springfield", "Springfield"},
};

TEST(PlaceRulesTest, FirstMatchingRowOnly) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ApplyPlaceRules(c.city, c.country, kInventorRules), c.inventor)
        << "inventor city '" << c.city << "' in " << c.country;
    EXPECT_EQ(ApplyPlaceRules(c.city, c.country, kAssigneeRules), c.assignee)
        << "assignee city '" << c.city << "' in " << c.country;
  }
}

}  // namespace
}  // namespace patdb::parse
