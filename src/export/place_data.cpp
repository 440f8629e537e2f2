#include "export/place_data.h"

#include <charconv>
#include <map>
#include <set>
#include <tuple>

#include "export/export_tables.h"
#include "places/locate.h"
#include "report/place_list.h"

namespace patdb::exporter {

const char* const kExactCountColumns[3] = {"PATCOUNT_EXACT", "WORDCOUNT_EXACT", "FWORDCOUNT_EXACT"};

namespace {

// The indexes of the named columns; false when one is missing.
bool Columns(const FinishedTable& table, const std::vector<const char*>& names,
             std::vector<int>* at) {
  for (const char* name : names) {
    at->push_back(table.ColumnIndex(name));
    if (at->back() < 0) return false;
  }
  return true;
}

int64_t Whole(const Cell& cell) {
  if (cell.kind == Cell::Kind::kInteger) return cell.integer;
  if (cell.kind == Cell::Kind::kReal) return static_cast<int64_t>(cell.real);
  return 0;  // blank, or a number too wide: no weight, as in the run
}

Cell IntegerCell(int64_t value) {
  Cell cell;
  cell.kind = Cell::Kind::kInteger;
  cell.integer = value;
  return cell;
}

}  // namespace

std::string NumberText(double value) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

text::Status CountPlaces(text::FileSystem& fs, places::PlaceCounter* counter) {
  std::unique_ptr<FinishedTable> table;
  std::vector<Cell> cells;
  std::vector<int> at;
  // The export has checked that words has WORD and ti NR; a table of
  // another program without the place fields has no places.
  text::Status status = FinishedTable::Open(fs, "words", &table);
  if (!status.ok()) return status;
  if (!Columns(*table, {"WORD"}, &at)) return text::Status::Ok();
  while (table->Next(&cells)) counter->AddWord(cells[at[0]].text);
  if (!table->status().ok()) return table->status();

  at.clear();
  status = FinishedTable::Open(fs, "ti", &table);
  if (!status.ok()) return status;
  if (!Columns(*table, {"NR"}, &at)) return text::Status::Ok();
  // Without NRINV no entry has a weight, as in the run.
  const int inventors = table->ColumnIndex("NRINV");
  while (table->Next(&cells)) {
    counter->AddPatent(cells[at[0]].text, inventors < 0 ? 0 : Whole(cells[inventors]));
  }
  if (!table->status().ok()) return table->status();

  at.clear();
  status = FinishedTable::Open(fs, "inv", &table);
  if (!status.ok()) return status;
  if (!Columns(*table, {"NR", "CITY", "STATE", "COUNTRY"}, &at)) return text::Status::Ok();
  while (table->Next(&cells)) {
    counter->AddInventor(cells[at[0]].text, cells[at[1]].text, cells[at[2]].text,
                         cells[at[3]].text);
  }
  return table->status();
}

void AddExactCounts(FinishedTable& words, std::vector<places::PlaceCount> counts) {
  // Beside the stored counts; a words table without them has no place
  // for these either.
  std::vector<int> stored;
  if (!Columns(words, {"PATCOUNT", "WORDCOUNT", "FWORDCOUNT"}, &stored)) return;
  std::vector<Column> columns = {{kExactCountColumns[0], ColumnType::kInteger},
                                 {kExactCountColumns[1], ColumnType::kInteger},
                                 {kExactCountColumns[2], ColumnType::kReal}};
  words.AddColumns(columns, [&words, counts = std::move(counts)](std::vector<Cell>* cells) {
    // given() counts the records before this one.
    const places::PlaceCount count =
        words.given() < counts.size() ? counts[words.given()] : places::PlaceCount{};
    cells->push_back(IntegerCell(count.patents));
    cells->push_back(IntegerCell(count.entries));
    Cell weighted;
    weighted.kind = Cell::Kind::kReal;
    weighted.real = count.weighted;
    weighted.text = NumberText(count.weighted);
    cells->push_back(std::move(weighted));
  });
}

text::Status GatherPlaces(text::FileSystem& fs, const places::PlaceCounter& counter,
                          std::vector<PlaceFeature>* out) {
  // Each place as the export gives it (every page's text read in its own
  // character set), by place key first, so that the features come in the
  // order of words; with the keys its records have in the tables' bytes,
  // by which the counts were made.  A place of a UTF-8 page and the same
  // place of a latin-1 page are one place with two such keys.
  using Place = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<Place, std::set<std::string>> distinct;
  std::vector<std::string> notes;  // the export has told them already
  const RunFacts facts = ReadRunFacts(fs, &notes);
  for (const char* name : {"inv", "ass"}) {
    std::unique_ptr<FinishedTable> bytes, table;
    std::vector<int> at;
    text::Status status = FinishedTable::Open(fs, name, &bytes);
    if (status.ok()) status = FinishedTable::Open(fs, name, &table, &facts);
    if (!status.ok()) return status;
    if (!Columns(*table, {"CITY", "STATE", "COUNTRY"}, &at)) continue;
    std::vector<Cell> raw, cells;
    // Both read the same records: the table's own columns come first.
    while (bytes->Next(&raw) && table->Next(&cells)) {
      const std::string& city = cells[at[0]].text;
      const std::string& state = cells[at[1]].text;
      const std::string& country = cells[at[2]].text;
      distinct[{report::PlaceKey(city, state, country), city, state, country}].insert(
          report::PlaceKey(raw[at[0]].text, raw[at[1]].text, raw[at[2]].text));
    }
    if (!bytes->status().ok()) return bytes->status();
    if (!table->status().ok()) return table->status();
  }
  std::vector<places::PlaceQuery> queries;
  queries.reserve(distinct.size());
  for (const auto& [place, keys] : distinct) {
    const auto& [key, city, state, country] = place;
    queries.push_back({city, state, country});
  }
  std::vector<places::LocatedPlace> located = places::LocatePlaces(queries);
  queries = {};
  const std::vector<places::PlaceCount> counts = counter.Finish();
  out->clear();
  out->reserve(located.size());
  auto place = distinct.begin();
  for (places::LocatedPlace& located_place : located) {
    PlaceFeature feature;
    for (const std::string& key : place->second) {
      const int word = counter.Find(key);
      if (word < 0) continue;
      feature.count.patents += counts[word].patents;
      feature.count.entries += counts[word].entries;
      feature.count.weighted += counts[word].weighted;
    }
    ++place;
    feature.place = std::move(located_place);
    out->push_back(std::move(feature));
  }
  return text::Status::Ok();
}

text::Status CountPages(text::FileSystem& fs, uint64_t* pages) {
  std::unique_ptr<FinishedTable> table;
  text::Status status = FinishedTable::Open(fs, "ti", &table);
  if (!status.ok()) return status;
  std::vector<Cell> cells;
  while (table->Next(&cells)) {
  }
  *pages = table->given();
  return table->status();
}

}  // namespace patdb::exporter
