#include <string>

#include "report/place_list.h"
#include "report/reports.h"
#include "text/number.h"
#include "text/strings.h"

namespace patdb::report {

namespace {

// The areas of the first pass.
constexpr int kFirstWords = 1;
constexpr int kFirstTemp2 = 2;
constexpr int kFirstTi = 3;
// The areas of the second pass.
constexpr int kSecondTi = 1;
constexpr int kSecondTemp2 = 2;
constexpr int kSecondWords = 3;

// Inventor entries: for every temp2 record, one more WORDCOUNT at its
// place, and one over its patent's inventor count more FWORDCOUNT.
void CountInventorEntries(table::WorkAreas& areas) {
  const std::string v4 = "inv";

  // ti, searched by page key.
  areas.DBSELECTAREA(kFirstTi);
  areas.DBUSEAREA("ti");
  areas.ORDLISTCLEAR();
  areas.ORDLISTADD("nr");

  // words, searched by place key.
  areas.DBSELECTAREA(kFirstWords);
  areas.DBUSEAREA("words");
  areas.DBCREATEINDEX("word", "word");

  areas.DBSELECTAREA(kFirstTemp2);
  areas.DBUSEAREA("temp2");
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    // The place of the inventor entry.
    std::string vcity = PlaceKey(areas.Field("CITY"), areas.Field("STATE"), areas.Field("COUNTRY"));

    // Its patent.
    std::string vnr = areas.Field("NR");
    areas.DBSELECTAREA(kFirstTi);
    areas.DBSEEK(vnr);

    // The patent's inventor count, through the field named "nr" + V4;
    // 0 when the search failed, since the record past the end reads as
    // blank.  No working variable of the run bears such a name, so a
    // table without that field gives no weight either.
    std::string v5 = "nr" + v4;
    text::Number v5a = areas.HasField(v5) ? areas.FieldNumber(v5) : text::Number(0);

    // The counts of the place.  FWORDCOUNT is read back as stored, with
    // five decimals, before each addition.
    areas.DBSELECTAREA(kFirstWords);
    if (areas.DBSEEK(vcity)) {
      areas.Store("WORDCOUNT", areas.FieldNumber("WORDCOUNT") + 1);
      if (v5a > text::Number(0)) {
        areas.Store("FWORDCOUNT", areas.FieldNumber("FWORDCOUNT") + text::Number(1) / v5a);
      }
    }

    areas.DBSELECTAREA(kFirstTemp2);
    areas.DBSKIP(1);
  }

  areas.DBCLOSEALL();
}

// Patents: for every ti record, one more PATCOUNT at each distinct place
// of its inventors.  temp2 ordered by page key and place keeps the
// inventors of one patent together, those at one place next to each
// other.  temp2 stays open in area 2 in that order.
void CountPatents(table::WorkAreas& areas) {
  areas.DBSELECTAREA(kSecondTi);
  areas.DBUSEAREA("ti");

  // This nr replaces the one over ti.
  areas.DBSELECTAREA(kSecondTemp2);
  areas.DBUSEAREA("temp2");
  areas.DBCREATEINDEX("nr", "nr + city + state + country");

  areas.DBSELECTAREA(kSecondWords);
  areas.DBUSEAREA("words");
  areas.DBCREATEINDEX("word", "word");

  areas.DBSELECTAREA(kSecondTi);
  while (!areas.AtEnd()) {
    // The patent's page key, all 10 characters.
    std::string vnr = areas.Field("NR");

    // Its inventor entries, one place after the other.
    areas.DBSELECTAREA(kSecondTemp2);
    areas.DBSEEK(vnr);
    while (text::EqualsExactly(areas.Field("NR"), vnr) && !areas.AtEnd()) {
      std::string vstate = areas.Field("STATE");
      std::string vcity = areas.Field("CITY");
      std::string vcountry = areas.Field("COUNTRY");
      std::string vcity2 = PlaceKey(vcity, vstate, vcountry);

      // One patent more at the place.
      areas.DBSELECTAREA(kSecondWords);
      if (areas.DBSEEK(vcity2)) areas.Store("PATCOUNT", areas.FieldNumber("PATCOUNT") + 1);

      // Past the patent's other inventors at the same place.
      areas.DBSELECTAREA(kSecondTemp2);
      while (text::EqualsExactly(areas.Field("NR"), vnr) &&
             text::EqualsExactly(areas.Field("CITY"), vcity) &&
             text::EqualsExactly(areas.Field("STATE"), vstate) &&
             text::EqualsExactly(areas.Field("COUNTRY"), vcountry) && !areas.AtEnd()) {
        areas.DBSKIP(1);
      }
    }

    areas.DBSELECTAREA(kSecondTi);
    areas.DBSKIP(1);
  }
}

}  // namespace

// Both passes leave the counts of a place blank when nothing matched it:
// a count is written only when one is added to it.
void PlaceStats(table::WorkAreas& areas) {
  CountInventorEntries(areas);
  CountPatents(areas);
}

}  // namespace patdb::report
