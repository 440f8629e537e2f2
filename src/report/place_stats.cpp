#include <string>
#include <vector>

#include "report/page_keys.h"
#include "report/place_counts.h"
#include "report/place_list.h"
#include "report/reports.h"
#include "schema/areas.h"
#include "table/key_sort.h"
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
  // change, so it is written now.
  areas.WriteIndex("word", "word");
  return counts;
}

// The width of a field of the current table (0 when it has none).
size_t WidthOf(table::WorkAreas& areas, std::string_view name) {
  for (const table::FieldDef& field : areas.Fields()) {
    if (field.name == name) return field.width;
  }
  return 0;
}

// The inventor count of each page key, as a key search in nr over ti
// gives it: the first record of the key in record order.  A table without
// the count field gives no weight.
InventorCounts ReadInventorCounts(table::WorkAreas& areas, const std::string& count_field) {
  Use(areas, FirstPass::kTi, "ti");
  InventorCounts counts(WidthOf(areas, "NR"));
  counts.Reserve(areas.RECCOUNT());
  const bool has_count = areas.HasField(count_field);
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    counts.Add(areas.Field("NR"), has_count ? areas.FieldNumber(count_field) : text::Number(0));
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
  const InventorCounts inventors = ReadInventorCounts(areas, "nr" + counted_table);

  Use(areas, FirstPass::kTemp2, "temp2");
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    const int64_t record =
        counts.Find(PlaceKey(areas.Field("CITY"), areas.Field("STATE"), areas.Field("COUNTRY")));
    if (record >= 0) {
      // 0 for a page key ti does not hold, as the blank record past the
      // end of a failed search reads.
      const text::Number* found = inventors.Find(areas.Field("NR"));
      counts.AddEntry(record, found ? *found : text::Number(0));
    }
    areas.DBSKIP(1);
  }

  areas.DBCLOSEALL();
}

SortedPageKeys ReadPageKeys(table::WorkAreas& areas) {
  SortedPageKeys keys;
  keys.width = WidthOf(areas, "NR");
  keys.block.reserve(size_t{areas.RECCOUNT()} * keys.width);
  areas.DBGOTOP();
  while (!areas.AtEnd()) {
    keys.block.append(areas.Field("NR"));
    areas.DBSKIP(1);
  }
  keys.order = table::SortKeyBlock(keys.block.data(), keys.width, keys.block.size() / keys.width);
  return keys;
}

// Patents: for every ti record, one more PATCOUNT at each distinct place
// of its inventors, as a search for its page key in temp2 ordered by page
// key and place would count them: the entries of nr over temp2 with that
// page key, equal ones once.  nr's entries come in that order as the
// index is written, and so do ti's page keys once sorted: one walk along
// both finds, for each distinct page key and place, the ti records of the
// page key, each of which counts the place once.  Every count goes up by
// one at a time, so the order of the additions does not matter.
void CountPatents(table::WorkAreas& areas, PlaceCounts& counts) {
  Use(areas, SecondPass::kTi, "ti");
  const SortedPageKeys page_keys = ReadPageKeys(areas);

  Use(areas, SecondPass::kTemp2, "temp2");
  const size_t nr = WidthOf(areas, "NR");
  const size_t city = WidthOf(areas, "CITY");
  const size_t state = WidthOf(areas, "STATE");
  const size_t country = WidthOf(areas, "COUNTRY");
  const size_t ti_records = page_keys.size();
  std::string previous;
  bool first = true;
  size_t at = 0;       // the first sorted ti key not below the entry's
  size_t records = 0;  // ti records of the entry's page key
  std::string matched;
  // nr.ntx is written by the final tidy, after its changes to the
  // states; this walk only needs the order.
  areas.WalkIndex("nr", "nr + city + state + country", [&](std::string_view key, uint32_t) {
    if (!first && key == previous) return;
    first = false;
    previous.assign(key);
    const std::string_view page_key = key.substr(0, nr);
    if (page_key != matched) {
      while (at < ti_records && page_keys.at(at) < page_key) ++at;
      records = 0;
      while (at + records < ti_records && page_keys.at(at + records) == page_key) ++records;
      matched.assign(page_key);
    }
    if (records == 0) return;
    const std::string_view place = key.substr(nr);
    const int64_t record = counts.Find(PlaceKey(place.substr(0, city), place.substr(city, state),
                                                place.substr(city + state, country)));
    if (record < 0) return;
    for (size_t i = 0; i < records; ++i) counts.AddPatent(record);
  });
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
    const PlaceTally tally = counts.tally(areas.RECNO() - 1);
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
