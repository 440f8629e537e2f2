#include <string>
#include <unordered_map>
#include <vector>

#include "report/place_counts.h"
#include "report/place_list.h"
#include "report/reports.h"
#include "schema/areas.h"
#include "table/store_errors.h"
#include "text/number.h"
#include "text/strings.h"

namespace patdb::report {

namespace {

using FirstPass = schema::PlaceCountArea;
using SecondPass = schema::PatentCountArea;

// Opens the table in the area, which stays current.
void Use(table::WorkAreas& areas, int area, const char* table) {
  areas.DBSELECTAREA(area);
  areas.DBUSEAREA(table);
}

// The formats of the three counts, from the fields of words.
CountFormat FormatOf(const std::vector<table::FieldDef>& fields, const char* name) {
  for (const table::FieldDef& field : fields) {
    if (field.name == name) return {field.name, field.width, field.decimals};
  }
  return {name, 0, 0};
}

// Every place of words, in record order, ready for the key searches that
// an index over WORD would answer.
PlaceCounts ReadPlaces(table::WorkAreas& areas) {
  Use(areas, FirstPass::kWords, "words");
  const std::vector<table::FieldDef> fields = areas.Fields();
  PlaceCounts counts(FormatOf(fields, "WORDCOUNT"), FormatOf(fields, "FWORDCOUNT"),
                     FormatOf(fields, "PATCOUNT"));
  counts.Reserve(areas.RECCOUNT());
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    counts.AddPlace(areas.Field("WORD"));
    areas.DBSKIP(1);
  }
  counts.Seal();
  // word.ntx, the index of words by place, is an output of its own; no
  // search needs it.  Its keys are the places, which the counts never
  // change, so it is built, written and let go now, before nr over temp2
  // takes its memory.
  areas.DBCREATEINDEX("word", "word");
  areas.ORDLISTCLEAR();
  return counts;
}

// The inventor count of each page key, as a key search in nr over ti
// gives it: the first record of the key in record order.  A table without
// the count field gives no weight.
std::unordered_map<std::string, text::Number> InventorCounts(table::WorkAreas& areas,
                                                             const std::string& count_field) {
  std::unordered_map<std::string, text::Number> counts;
  Use(areas, FirstPass::kTi, "ti");
  const bool has_count = areas.HasField(count_field);
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    counts.try_emplace(areas.Field("NR"),
                       has_count ? areas.FieldNumber(count_field) : text::Number(0));
    areas.DBSKIP(1);
  }
  return counts;
}

// Inventor entries: for every temp2 record, one more WORDCOUNT at its
// place, and one over its patent's inventor count more FWORDCOUNT; in
// temp2's record order, since each weight is added to the sum as stored.
void CountInventorEntries(table::WorkAreas& areas, PlaceCounts& counts) {
  // The table whose places are counted, and its count field in ti.
  const std::string counted_table = "inv";
  const std::unordered_map<std::string, text::Number> inventors =
      InventorCounts(areas, "nr" + counted_table);

  Use(areas, FirstPass::kTemp2, "temp2");
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    const int64_t record =
        counts.Find(PlaceKey(areas.Field("CITY"), areas.Field("STATE"), areas.Field("COUNTRY")));
    if (record >= 0) {
      // 0 for a page key ti does not hold, as the blank record past the
      // end of a failed search reads.
      auto found = inventors.find(areas.Field("NR"));
      counts.AddEntry(record, found == inventors.end() ? text::Number(0) : found->second);
    }
    areas.DBSKIP(1);
  }

  areas.DBCLOSEALL();
}

// Patents: for every ti record, one more PATCOUNT at each distinct place
// of its inventors.  temp2 ordered by page key and place keeps the
// inventors of one patent together, those at one place next to each
// other.  temp2 stays open in area 2 in that order.
void CountPatents(table::WorkAreas& areas, PlaceCounts& counts) {
  Use(areas, SecondPass::kTi, "ti");

  // This nr replaces the one over ti.
  Use(areas, SecondPass::kTemp2, "temp2");
  areas.DBCREATEINDEX("nr", "nr + city + state + country");

  areas.DBSELECTAREA(SecondPass::kTi);
  while (!areas.AtEnd()) {
    // The patent's page key, all 10 characters.
    std::string page_key = areas.Field("NR");

    // Its inventor entries, one place after the other.
    areas.DBSELECTAREA(SecondPass::kTemp2);
    areas.DBSEEK(page_key);
    while (text::EqualsExactly(areas.Field("NR"), page_key) && !areas.AtEnd()) {
      std::string state = areas.Field("STATE");
      std::string city = areas.Field("CITY");
      std::string country = areas.Field("COUNTRY");
      std::string place_key = PlaceKey(city, state, country);

      // One patent more at the place.
      const int64_t record = counts.Find(place_key);
      if (record >= 0) counts.AddPatent(record);

      // Past the patent's other inventors at the same place.
      while (text::EqualsExactly(areas.Field("NR"), page_key) &&
             text::EqualsExactly(areas.Field("CITY"), city) &&
             text::EqualsExactly(areas.Field("STATE"), state) &&
             text::EqualsExactly(areas.Field("COUNTRY"), country) && !areas.AtEnd()) {
        areas.DBSKIP(1);
      }
    }

    areas.DBSELECTAREA(SecondPass::kTi);
    areas.DBSKIP(1);
  }
}

// Stores a count as the additions left it.  A count that passed its
// field's width asked the operator at each such addition; those asks
// come here, the last through the store itself when its sum stands.
void StoreCount(table::WorkAreas& areas, text::Operator& op, const StoredCount& count,
                const CountFormat& format) {
  if (!count.written()) return;
  const uint32_t earlier = count.overflows() - (count.last_overflowed() ? 1 : 0);
  for (uint32_t i = 0; i < earlier; ++i) op.Ask(table::DataWidthError(format.name));
  areas.Store(format.name, count.last());
}

// Writes the counts into words, opened in area 3, each record once, in
// record order.
void WriteCounts(table::WorkAreas& areas, text::Operator& op, const PlaceCounts& counts) {
  Use(areas, SecondPass::kWords, "words");
  while (!areas.AtEnd()) {
    const PlaceTally& tally = counts.tally(areas.RECNO() - 1);
    StoreCount(areas, op, tally.wordcount, counts.wordcount_format());
    StoreCount(areas, op, tally.fwordcount, counts.fwordcount_format());
    StoreCount(areas, op, tally.patcount, counts.patcount_format());
    areas.DBSKIP(1);
  }
}

}  // namespace

// Both passes leave the counts of a place blank when nothing matched it:
// a count is written only when one is added to it.
std::vector<CountOverflow> PlaceStats(table::WorkAreas& areas, text::Operator& op) {
  std::vector<CountOverflow> overflows;
  {
    PlaceCounts counts = ReadPlaces(areas);
    CountInventorEntries(areas, counts);
    CountPatents(areas, counts);
    WriteCounts(areas, op, counts);
    overflows = counts.Overflows();
  }
  areas.DBSELECTAREA(SecondPass::kTi);
  return overflows;
}

}  // namespace patdb::report
