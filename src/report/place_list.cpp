#include "report/place_list.h"

#include "report/finishing_copy.h"
#include "report/reports.h"
#include "table/layouts.h"
#include "text/strings.h"

namespace patdb::report {

std::string PlaceKey(std::string_view city, std::string_view state, std::string_view country) {
  std::string vcity = text::TRIM(city);
  std::string vstate = text::TRIM(state);
  std::string vcountry = text::TRIM(country);
  if (text::EqualsExactly(vcountry, "US")) return vcity + " " + vstate + ", " + vcountry;
  // Outside the US the state takes no part: temp2 holds "XX" there.
  return vcity + ", " + vcountry;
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
  areas.DBSELECTAREA(1);
  table::CreateFromRows(areas, files, "words", table::WordsRows());

  // The table whose places are listed.
  areas.DBSELECTAREA(2);
  std::string v4 = "inv";
  areas.DBUSEAREA(v4);

  // temp2: all of inv, opened in its place.
  files.FERASE("temp2.dbf");
  areas.DBCOPY("temp2");
  areas.DBUSEAREA("temp2");

  // "XX" marks the state of every place outside the US.
  areas.DBEVAL([&] { areas.Store("STATE", "XX"); },
               [&] { return !text::BeginsWith(areas.Field("COUNTRY"), "US"); });

  // One index entry per distinct place: the first record of each.
  console.SET(text::Console::kUniqueSwitch, "on");
  areas.DBCREATEINDEX("city2", "city + state + country");

  files.FERASE("temp.txt");
  console.SET(text::Console::kEchoFile, "temp.txt", false);
  console.SET(text::Console::kEchoSwitch, "on");

  std::string vcity;
  std::string vcity2;
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    std::string city = areas.Field("CITY");
    std::string state = areas.Field("STATE");
    std::string country = areas.Field("COUNTRY");
    if (text::EqualsExactly(text::TRIM(country), "US")) {
      // A US place shows its key.
      vcity = vcity2 = PlaceKey(city, state, country);
    } else if (text::EqualsExactly(text::TRIM(country), "IL")) {
      // An Israeli place shows the country's name, keyed by its code.
      vcity = DisplayText(city, state, country);
      vcity2 = PlaceKey(city, state, country);
    } else if (text::IsBlank(city)) {
      // Elsewhere a place without a city is not listed.
      areas.DBSKIP(1);
      continue;
    } else {
      vcity = vcity2 = PlaceKey(city, state, country);
    }
    // The line, and the place's record in words.
    console.QOUT(vcity);
    areas.DBSELECTAREA(1);
    areas.DBAPPEND();
    areas.Store("WORD", vcity2);
    areas.DBSELECTAREA(2);
    areas.DBSKIP(1);
  }

  // An empty line ends the list, so its last place ends with a line end.
  console.QOUT();
  console.SET(text::Console::kEchoSwitch, "off");
  console.SET(text::Console::kEchoFile, "");

  FinishingCopy(files, "temp.txt", "cit_" + v4 + ".txt");

  areas.ORDLISTCLEAR();
  console.SET(text::Console::kUniqueSwitch, "off");
  areas.DBCLOSEALL();
}

}  // namespace patdb::report
