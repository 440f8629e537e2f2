#include "report/place_list.h"

#include "report/finishing_copy.h"
#include "report/reports.h"
#include "schema/areas.h"
#include "schema/layouts.h"
#include "text/strings.h"

namespace patdb::report {

std::string PlaceKey(std::string_view city, std::string_view state, std::string_view country) {
  std::string trimmed_city = text::TRIM(city);
  std::string trimmed_state = text::TRIM(state);
  std::string trimmed_country = text::TRIM(country);
  if (text::EqualsExactly(trimmed_country, "US")) {
    return trimmed_city + " " + trimmed_state + ", " + trimmed_country;
  }
  // Outside the US the state takes no part: temp2 holds "XX" there.
  return trimmed_city + ", " + trimmed_country;
}

std::string DisplayText(std::string_view city, std::string_view state, std::string_view country) {
  if (text::EqualsExactly(text::TRIM(country), "IL")) return text::TRIM(city) + ", " + "Israel";
  return PlaceKey(city, state, country);
}

// Lists every distinct inventor place once, in the order of the unique
// index city2, and makes one words record per listed place.  The places
// come from temp2, a copy of inv, so that inv itself stays untouched.
void PlaceList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console) {
  // The place table, made through the descriptor table in area 1 (which
  // closes ti, left open there by the patent number list).
  areas.DBSELECTAREA(schema::PlaceListArea::kWords);
  schema::CreateFromRows(areas, files, "words", schema::WordsRows());

  // The table whose places are listed.
  areas.DBSELECTAREA(schema::PlaceListArea::kTemp2);
  const std::string listed_table = "inv";
  areas.DBUSEAREA(listed_table);

  // temp2: all of inv, opened in its place.
  files.FERASE("temp2.dbf");
  areas.DBCOPY("temp2");
  areas.DBUSEAREA("temp2");

  // "XX" marks the state of every place outside the US.
  areas.DBEVAL([&] { areas.Store("STATE", "XX"); },
               [&] { return !text::BeginsWith(areas.Field("COUNTRY"), "US"); });

  // The place fields lie side by side in the key of city2.
  size_t city_width = 0;
  size_t state_width = 0;
  size_t country_width = 0;
  for (const table::FieldDef& field : areas.Fields()) {
    if (field.name == "CITY") city_width = field.width;
    if (field.name == "STATE") state_width = field.width;
    if (field.name == "COUNTRY") country_width = field.width;
  }

  files.FERASE("temp.txt");
  console.SET(text::Console::kEchoFile, "temp.txt", false);
  console.SET(text::Console::kEchoSwitch, "on");

  // One index entry per distinct place, the first record of each, and
  // the places in its order: its key holds all the list needs.
  console.SET(text::Console::kUniqueSwitch, "on");
  std::string shown;
  std::string key;
  areas.WriteIndex("city2", "city + state + country", [&](std::string_view entry, uint32_t) {
    const std::string_view city = entry.substr(0, city_width);
    const std::string_view state = entry.substr(city_width, state_width);
    const std::string_view country = entry.substr(city_width + state_width, country_width);
    const bool us = text::EqualsExactly(text::TRIM(country), "US");
    // An Israeli place shows the country's name, keyed by its code.
    const bool israel = !us && text::EqualsExactly(text::TRIM(country), "IL");
    // Elsewhere a place without a city is not listed.
    if (!us && !israel && text::IsBlank(city)) return;
    key = PlaceKey(city, state, country);
    shown = israel ? DisplayText(city, state, country) : key;
    // The line, and the place's record in words.
    console.QOUT(shown);
    areas.DBSELECTAREA(schema::PlaceListArea::kWords);
    areas.AppendRecord({{"WORD", key}});
    areas.DBSELECTAREA(schema::PlaceListArea::kTemp2);
  });

  // An empty line ends the list, so its last place ends with a line end.
  console.QOUT();
  console.SET(text::Console::kEchoSwitch, "off");
  console.SET(text::Console::kEchoFile, "");

  FinishingCopy(files, "temp.txt", "cit_" + listed_table + ".txt");

  console.SET(text::Console::kUniqueSwitch, "off");
  areas.DBCLOSEALL();
}

}  // namespace patdb::report
