/*
 * Holds the field lists of the run's tables and turns them into table files. Each list is built on
 * its first call and kept for the life of the program, so a reference to it stays good.
 * SetUpTables and CreateFromRows append a list to the shared table temp, one record per field, and
 * create the wanted table from it. Since temp passes from one table to the next, it has to hold
 * the current table's rows alone when DBCREATE reads it.
 */
#include "schema/layouts.h"

#include "schema/areas.h"
#include "text/strings.h"

namespace patdb::schema {

namespace {

using Rows = std::vector<DescriptorRow>;

DescriptorRow C(const char* name, int width) { return {name, "c", width, std::nullopt}; }
// Leaving out decimals and passing 0 differ: the first writes nothing to FIELD_DEC, the second
// stores a 0 there, as for patcount.
DescriptorRow N(const char* name, int width, std::optional<int> decimals = std::nullopt) {
  return {name, "n", width, decimals};
}
// Memo rows leave their width unset: a memo field is always 10 wide.
DescriptorRow M(const char* name) { return {name, "m", std::nullopt, std::nullopt}; }

}  // namespace

// LINE is 10 + 256 * 30 = 7690 wide: a character field's decimals are the
// high byte of its width.
const Rows& DataRows() {
  static const Rows rows = {{"line", "c", 10, 30}};
  return rows;
}

const Rows& TiRows() {
  static const Rows rows = {C("nr", 10),        C("patnr", 25),   C("ti", 254),    N("year", 4),
                            C("date", 40),      M("abs"),         C("applnr", 10), C("filed", 18),
                            C("intclass", 254), C("fields", 254), C("primex", 50), C("assex", 50),
                            C("attorn", 80),    N("tc", 5),       N("nrinv", 3),   N("nrass", 3)};
  return rows;
}

const Rows& PatrefRows() {
  static const Rows rows = {C("nr", 10),   C("patnr", 25), C("date", 30),
                            C("name", 50), C("us", 1),     N("refnr", 10)};
  return rows;
}

const Rows& LitrefRows() {
  static const Rows rows = {C("nr", 10), C("ref", 254), M("fullref"), N("refnr", 10)};
  return rows;
}

namespace {

// inv and ass: a person's name and number in the page's list, and the
// person's place.
Rows PersonRows(const char* name, const char* number) {
  // inv and ass share this layout and differ only in the names of two fields, so a width changed
  // here changes in both tables.
  return {C("nr", 10), C(name, 160), N(number, 3), C("city", 60), C("state", 2), C("country", 2)};
}

}  // namespace

const Rows& InvRows() {
  static const Rows rows = PersonRows("inv", "invnr");
  return rows;
}

const Rows& AssRows() {
  static const Rows rows = PersonRows("ass", "assnr");
  return rows;
}

const Rows& UsclassRows() {
  static const Rows rows = {C("nr", 10), C("usclass", 60), N("classnr", 3)};
  return rows;
}

// The place table: the counts' rows give their decimals, 0 included.
const Rows& WordsRows() {
  // A numeric width counts the decimal point too: fwordcount, 10 wide with 5 decimals, has 10 - 5
  // - 1 = 4 places before it and reaches 9999.99999, while patcount and wordcount reach 999999.
  static const Rows rows = {C("word", 80), C("varname", 10), N("patcount", 6, 0),
                            N("wordcount", 6, 0), N("fwordcount", 10, 5)};
  return rows;
}

const Rows& CpcclassRows() {
  static const Rows rows = {C("nr", 10), N("classnr", 3), C("cpc", 20), C("version", 8)};
  return rows;
}

const Rows& IntclassRows() {
  static const Rows rows = {C("nr", 10), N("classnr", 3), C("ipc", 20), C("version", 8)};
  return rows;
}

const Rows& ApplicantRows() {
  static const Rows rows = {C("nr", 10),   N("appnr", 3),   C("name", 160), C("city", 60),
                            C("state", 2), C("country", 2), C("type", 30)};
  return rows;
}

// Dates as the page writes them, "September 30, 2000" at the longest.
const Rows& DetailsRows() {
  static const Rows rows = {C("nr", 10),    C("familyid", 12), C("kind", 2),    N("claims", 4),
                            C("pctnr", 20), C("pctfiled", 18), C("pct371", 18), C("priorpub", 40),
                            M("govint"),    M("parent")};
  return rows;
}

const Rows& RelatedRows() {
  static const Rows rows = {C("nr", 10),    N("relnr", 3),   C("applnr", 10),  C("filed", 18),
                            C("patnr", 25), C("issued", 18), C("relation", 30)};
  return rows;
}

const Rows& PriorityRows() {
  static const Rows rows = {C("nr", 10), N("prinr", 3), C("date", 18), C("country", 2),
                            C("applnr", 20)};
  return rows;
}

const std::vector<std::string>& MoreTableNames() {
  // Kept in step by hand with more_plan in SetUpTables: the first name stands in area 8, the last
  // in area 13. A table added to one list has to be added to the other at the same place.
  static const std::vector<std::string> names = {"cpcclass", "intclass", "applicant",
                                                 "details",  "related",  "priority"};
  return names;
}

void AppendDescriptorRows(table::WorkAreas& areas, const Rows& rows) {
  for (const DescriptorRow& row : rows) {
    areas.DBAPPEND();
    areas.Store("FIELD_NAME", row.name);
    areas.Store("FIELD_TYPE", row.type);
    // The test is whether a value is present, not whether it is nonzero, so decimals of 0 are
    // still written. For a memo row such as abs, which has neither value, only the name and the
    // type are stored.
    if (row.width) areas.Store("FIELD_LEN", text::Number(*row.width));
    if (row.decimals) areas.Store("FIELD_DEC", text::Number(*row.decimals));
  }
}

void EmptyDescriptorTable(table::WorkAreas& areas) {
  // DBDELETE only marks a record; DBPACK then takes the marked ones out, so both steps are needed
  // before new rows are appended.
  areas.DBEVAL([&] { areas.DBDELETE(); });
  areas.DBPACK();
}

void SetUpTables(table::WorkAreas& areas, text::TextFiles& files, bool more) {
  // Area 1: the descriptor table, then data from it.
  areas.DBSELECTAREA(Area::kData);
  files.FERASE("temp.dbf");
  areas.DBCREATE("temp");
  AppendDescriptorRows(areas, DataRows());
  files.FERASE("data.dbf");
  areas.DBCREATE("data", "temp");
  // data is emptied and refilled on every page and erased at the end, so
  // its 7,691-byte records never need to reach the disk.
  areas.HoldInMemory();

  struct Plan {
    int area;
    const char* name;
    const Rows& rows;
  };
  const Plan plan[] = {{Area::kTi, "ti", TiRows()},
                       {Area::kPatref, "patref", PatrefRows()},
                       {Area::kLitref, "litref", LitrefRows()},
                       {Area::kInv, "inv", InvRows()},
                       {Area::kAss, "ass", AssRows()},
                       {Area::kUsclass, "usclass", UsclassRows()}};
  const Plan more_plan[] = {{MoreArea::kCpcclass, "cpcclass", CpcclassRows()},
                            {MoreArea::kIntclass, "intclass", IntclassRows()},
                            {MoreArea::kApplicant, "applicant", ApplicantRows()},
                            {MoreArea::kDetails, "details", DetailsRows()},
                            {MoreArea::kRelated, "related", RelatedRows()},
                            {MoreArea::kPriority, "priority", PriorityRows()}};
  auto set_up = [&](const Plan& step) {
    areas.DBSELECTAREA(step.area);
    areas.DBUSEAREA("temp");
    // temp still holds the rows of the table made before, which for the first step are those of
    // data. Without this, ti would begin with a field named line.
    EmptyDescriptorTable(areas);
    AppendDescriptorRows(areas, step.rows);
    files.FERASE(std::string(step.name) + ".dbf");
    areas.DBCREATE(step.name, "temp");
    // Puts the new table in temp's place in this area, so that it stays open here while the next
    // step opens temp in an area of its own.
    areas.DBUSEAREA(step.name);
  };
  for (const Plan& step : plan) set_up(step);
  if (more) {
    for (const Plan& step : more_plan) set_up(step);
  }
}

// Works in whichever area is current, so the caller selects it first; on return the new table is
// open there, not temp. A table that already has this name is erased with its records.
void CreateFromRows(table::WorkAreas& areas, text::TextFiles& files, const std::string& name,
                    const Rows& rows) {
  files.FERASE("temp.dbf");
  areas.DBCREATE("temp");
  EmptyDescriptorTable(areas);
  AppendDescriptorRows(areas, rows);
  files.FERASE(name + ".dbf");
  areas.DBCREATE(name, "temp");
  areas.DBUSEAREA(name);
}

}  // namespace patdb::schema
