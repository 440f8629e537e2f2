#include <string>

#include "report/place_list.h"
#include "report/reports.h"
#include "schema/areas.h"
#include "text/number.h"
#include "text/strings.h"

namespace patdb::report {

namespace {

using FirstPass = schema::PlaceCountArea;
using SecondPass = schema::PatentCountArea;

// Inventor entries: for every temp2 record, one more WORDCOUNT at its
// place, and one over its patent's inventor count more FWORDCOUNT.
void CountInventorEntries(table::WorkAreas& areas) {
  // The table whose places are counted.
  const std::string counted_table = "inv";

  // ti, searched by page key.
  areas.DBSELECTAREA(FirstPass::kTi);
  areas.DBUSEAREA("ti");
  areas.ORDLISTCLEAR();
  areas.ORDLISTADD("nr");

  // words, searched by place key.
  areas.DBSELECTAREA(FirstPass::kWords);
  areas.DBUSEAREA("words");
  areas.DBCREATEINDEX("word", "word");

  areas.DBSELECTAREA(FirstPass::kTemp2);
  areas.DBUSEAREA("temp2");
  areas.DBGOTOP();
  while (!areas.EOF_()) {
    // The place of the inventor entry.
    std::string place_key =
        PlaceKey(areas.Field("CITY"), areas.Field("STATE"), areas.Field("COUNTRY"));

    // Its patent.
    std::string page_key = areas.Field("NR");
    areas.DBSELECTAREA(FirstPass::kTi);
    areas.DBSEEK(page_key);

    // The patent's inventor count, through the field named "nr" + the
    // counted table's name;
    // 0 when the search failed, since the record past the end reads as
    // blank.  No working variable of the run bears such a name, so a
    // table without that field gives no weight either.
    std::string count_field = "nr" + counted_table;
    text::Number inventor_count =
        areas.HasField(count_field) ? areas.FieldNumber(count_field) : text::Number(0);

    // The counts of the place.  FWORDCOUNT is read back as stored, with
    // five decimals, before each addition.
    areas.DBSELECTAREA(FirstPass::kWords);
    if (areas.DBSEEK(place_key)) {
      areas.Store("WORDCOUNT", areas.FieldNumber("WORDCOUNT") + 1);
      if (inventor_count > text::Number(0)) {
        areas.Store("FWORDCOUNT",
                    areas.FieldNumber("FWORDCOUNT") + text::Number(1) / inventor_count);
      }
    }

    areas.DBSELECTAREA(FirstPass::kTemp2);
    areas.DBSKIP(1);
  }

  areas.DBCLOSEALL();
}

// Patents: for every ti record, one more PATCOUNT at each distinct place
// of its inventors.  temp2 ordered by page key and place keeps the
// inventors of one patent together, those at one place next to each
// other.  temp2 stays open in area 2 in that order.
void CountPatents(table::WorkAreas& areas) {
  areas.DBSELECTAREA(SecondPass::kTi);
  areas.DBUSEAREA("ti");

  // This nr replaces the one over ti.
  areas.DBSELECTAREA(SecondPass::kTemp2);
  areas.DBUSEAREA("temp2");
  areas.DBCREATEINDEX("nr", "nr + city + state + country");

  areas.DBSELECTAREA(SecondPass::kWords);
  areas.DBUSEAREA("words");
  areas.DBCREATEINDEX("word", "word");

  areas.DBSELECTAREA(SecondPass::kTi);
  while (!areas.EOF_()) {
    // The patent's page key, all 10 characters.
    std::string page_key = areas.Field("NR");

    // Its inventor entries, one place after the other.
    areas.DBSELECTAREA(SecondPass::kTemp2);
    areas.DBSEEK(page_key);
    while (text::EqualsExactly(areas.Field("NR"), page_key) && !areas.EOF_()) {
      std::string state = areas.Field("STATE");
      std::string city = areas.Field("CITY");
      std::string country = areas.Field("COUNTRY");
      std::string place_key = PlaceKey(city, state, country);

      // One patent more at the place.
      areas.DBSELECTAREA(SecondPass::kWords);
      if (areas.DBSEEK(place_key)) areas.Store("PATCOUNT", areas.FieldNumber("PATCOUNT") + 1);

      // Past the patent's other inventors at the same place.
      areas.DBSELECTAREA(SecondPass::kTemp2);
      while (text::EqualsExactly(areas.Field("NR"), page_key) &&
             text::EqualsExactly(areas.Field("CITY"), city) &&
             text::EqualsExactly(areas.Field("STATE"), state) &&
             text::EqualsExactly(areas.Field("COUNTRY"), country) && !areas.EOF_()) {
        areas.DBSKIP(1);
      }
    }

    areas.DBSELECTAREA(SecondPass::kTi);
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
