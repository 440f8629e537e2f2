// The export as research data, through the command: the columns beside
// the tables' own, each page's texts from its own character set, the
// tables of --any-layout, and the table run from the run's note.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <sstream>

#include "export/export.h"
#include "export/export_fixture.h"
#include "schema/run_record.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers
using Rows = std::vector<std::string>;

const char kUe8[] = "\xC3\xBC";  // u umlaut in UTF-8
const char kUe1[] = "\xFC";      // and in latin-1

// Pages n1 (saved as UTF-8), n2 and n10 (latin-1), with the same names.
void WriteRunTables(text::FileSystem& fs) {
  const std::string parrueck8 = std::string("Parr") + kUe8 + "ck";
  const std::string parrueck1 = std::string("Parr") + kUe1 + "ck";
  WriteTable(
      fs, "ti",
      {F("NR", 'C', 10), F("TI", 'C', 14), F("YEAR", 'N', 4), F("DATE", 'C', 40), F("ABS", 'M', 10),
       F("FILED", 'C', 18)},
      {// The title is cut in the middle of its UTF-8 "ue".
       {"n1", "Gears of Parr\xC3", "2010", "February 2, 2010", parrueck8, "December 27, 2006"},
       {"n2", "Gears of Parr\xFC", "0", "", parrueck1, "Filed <b>"},
       {"n10", "Spokes", "1963", "December 10, 1963", "", ""}});
  const std::vector<table::FieldDef> place = {F("NR", 'C', 10), F("INV", 'C', 20),
                                              F("CITY", 'C', 20), F("STATE", 'C', 2),
                                              F("COUNTRY", 'C', 2)};
  const std::string muenchen8 = std::string("M") + kUe8 + "nchen";
  const std::string muenchen1 = std::string("M") + kUe1 + "nchen";
  WriteTable(fs, "inv", place,
             {{"n1", parrueck8 + "; Eva", muenchen8, "", "DE"},
              {"n2", parrueck1 + "; Eva", muenchen1, "", "DE"},
              {"n10", "Kim; Min", "Austin", "TX", "US"}});
  WriteTable(fs, "ass", place, {});
  WriteTable(fs, "usclass", {F("NR", 'C', 10)}, {{"n2"}});
  WriteTable(fs, "patref", {F("NR", 'C', 10), F("DATE", 'C', 30)},
             {{"n1", "February 1984"}, {"n10", "Aug 13, 2009"}, {"n10", "October 2001/TD>"}});
  WriteTable(fs, "litref", {F("NR", 'C', 10)}, {});
  WriteTable(fs, "words",
             {F("WORD", 'C', 40), F("PATCOUNT", 'N', 6), F("WORDCOUNT", 'N', 6),
              F("FWORDCOUNT", 'N', 10, 5)},
             {{"Austin TX, US", "1", "1", "1.00000"},
              {muenchen8 + ", DE", "1", "1", "0.50000"},
              {muenchen1 + ", DE", "1", "2", "0.33333"}});
}

void WriteNote(const char* reading, bool utf8_page) {
  schema::RunRecord note;
  note.reading = reading;
  note.version = "9.8.7";
  note.time = "2027-01-02T13:45:00Z";
  note.pages = 3;
  if (utf8_page) note.charsets[1] = schema::Charset::kUtf8;
  WriteFile(schema::kRunRecordName, schema::FormatRunRecord(note));
}

struct Outcome {
  int status;
  std::string errors;
};

Outcome Export(const std::vector<std::string>& args) {
  std::ostringstream out, errors;
  int status = RunExport(args, out, errors);
  return {status, errors.str()};
}

// Every row of a query on out.sqlite, its values parted by " | ", NULL
// as "-".
Rows Query(const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2("out.sqlite", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db) << " in " << sql;
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      row += std::string(i ? " | " : "") + (text ? reinterpret_cast<const char*>(text) : "-");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

TEST(ResearchExport, TheSameNamesOnAUtf8AndALatin1PageGiveTheSameUtf8) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  WriteNote("default", true);
  Outcome sqlite = Export({"sqlite", "out.sqlite"});
  ASSERT_EQ(sqlite.status, 0) << sqlite.errors;
  ASSERT_EQ(Export({"csv", "csv"}).status, 0);

  const std::string parrueck = std::string("Parr") + kUe8 + "ck";
  EXPECT_EQ(Query("SELECT DISTINCT INV, CITY FROM inv WHERE COUNTRY = 'DE'"),
            (Rows{parrueck + "; Eva | M" + kUe8 + "nchen"}));
  // The cut character is left out, not shown as a latin-1 letter.
  EXPECT_EQ(Query("SELECT TI, ABS, CHARSET FROM ti ORDER BY PAGE"),
            (Rows{"Gears of Parr | " + parrueck + " | utf-8",
                  "Gears of Parr" + std::string(kUe8) + " | " + parrueck + " | latin-1",
                  "Spokes | - | latin-1"}));
  // One place in UTF-8, two in the table's bytes: one row, counts added,
  // the exact counts (from inv and ti, whose NRINV is blank here) too.
  EXPECT_EQ(Query("SELECT * FROM words"),
            (Rows{"Austin TX, US | 1 | 1 | 1.0 | 1 | 1 | 0.0",
                  std::string("M") + kUe8 + "nchen, DE | 2 | 3 | 0.83333 | 2 | 2 | 0.0"}));
  EXPECT_NE(sqlite.errors.find("words 2, run 1 records"), std::string::npos) << sqlite.errors;
  const std::string inv = ReadFile("csv/inv.csv");
  EXPECT_EQ(inv,
            "NR,INV,CITY,STATE,COUNTRY,PAGE\r\n"
            "n1," +
                parrueck + "; Eva,M" + kUe8 +
                "nchen,,DE,1\r\n"
                "n2," +
                parrueck + "; Eva,M" + kUe8 +
                "nchen,,DE,2\r\n"
                "n10,Kim; Min,Austin,TX,US,10\r\n");
  EXPECT_NE(ReadFile("csv/words.csv")
                .find("\r\n\"M" + std::string(kUe8) + "nchen, DE\",2,3,0.83333,2,2,0\r\n"),
            std::string::npos);
  // The places of the GIS files too: one München, with the entries of
  // both pages.
  ASSERT_EQ(Export({"geojson", "out.geojson"}).status, 0);
  const std::string geojson = ReadFile("out.geojson");
  const std::string city = "\"CITY\":\"M" + std::string(kUe8) + "nchen\"";
  EXPECT_NE(geojson.find(city), std::string::npos) << geojson;
  EXPECT_EQ(geojson.find(city), geojson.rfind(city)) << geojson;
  EXPECT_EQ(geojson.find("\xC3\x83"), std::string::npos) << geojson;  // no UTF-8 read as latin-1
  EXPECT_NE(geojson.find("\"WORDCOUNT_EXACT\":2"), std::string::npos) << geojson;
}

TEST(ResearchExport, PagesFilesDatesAndTheRun) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  WriteNote("default", true);
  WriteFile("pages.csv", "NR,FILE\r\nn1,7654321.htm\r\nn2,\"a,\"\"b\"\".htm\"\r\nn3,x.htm\r\n");
  ASSERT_EQ(Export({"sqlite", "out.sqlite"}).status, 0);
  ASSERT_EQ(Export({"csv", "csv"}).status, 0);

  // PAGE orders the pages as numbers; YEAR 0 and a date that is none
  // are no value; a page pages.csv does not list has no FILE.
  EXPECT_EQ(Query("SELECT NR, PAGE, FILE, YEAR, DATE_ISO, FILED_ISO FROM ti ORDER BY PAGE"),
            (Rows{"n1 | 1 | 7654321.htm | 2010 | 2010-02-02 | 2006-12-27",
                  "n2 | 2 | a,\"b\".htm | - | - | -", "n10 | 10 | - | 1963 | 1963-12-10 | -"}));
  EXPECT_EQ(Query("SELECT typeof(PAGE), typeof(YEAR) FROM ti WHERE NR = 'n1'"),
            (Rows{"integer | integer"}));
  EXPECT_EQ(Query("SELECT PAGE, DATE_ISO FROM patref"),
            (Rows{"1 | 1984-02", "10 | 2009-08-13", "10 | -"}));
  EXPECT_EQ(Query("SELECT * FROM run"), (Rows{"default | 9.8.7 | 2027-01-02T13:45:00Z | 3 | 1"}));
  // The tables' own columns first, as they are; CSV has the same.
  const std::string ti = ReadFile("csv/ti.csv");
  EXPECT_EQ(ti.substr(0, ti.find('\r')),
            "NR,TI,YEAR,DATE,ABS,FILED,PAGE,FILE,CHARSET,DATE_ISO,FILED_ISO");
  EXPECT_EQ(ReadFile("csv/run.csv"),
            "READING,VERSION,TIME,PAGES,UTF8_PAGES\r\ndefault,9.8.7,2027-01-02T13:45:00Z,3,1\r\n");
}

TEST(ResearchExport, AFolderWithoutASoundNoteIsLatin1) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  // An earlier version's run left no note: all is latin-1, the run table
  // knows the pages only.
  Outcome outcome = Export({"sqlite", "out.sqlite"});
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("patdb-run.txt"), std::string::npos) << outcome.errors;
  EXPECT_EQ(Query("SELECT * FROM run"), (Rows{"- | - | - | 3 | -"}));
  EXPECT_EQ(Query("SELECT CITY FROM inv WHERE NR = 'n1'"), (Rows{"M\xC3\x83\xC2\xBCnchen"}));
  // A note and a list that are not what a run and patdb number write:
  // said, and passed over.
  WriteFile(schema::kRunRecordName, "patdb-run\t7\n");
  WriteFile("pages.csv", "NR,NAME\r\nn1,x.htm\r\n");
  outcome = Export({"sqlite", "out.sqlite"});
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_NE(outcome.errors.find("patdb export: patdb-run.txt is not a note of a run of patdb: "
                                "every page is taken as latin-1\n"),
            std::string::npos)
      << outcome.errors;
  EXPECT_NE(outcome.errors.find("patdb export: pages.csv is not a list of pages"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(Query("SELECT count(FILE), count(*) FROM ti"), (Rows{"0 | 3"}));
}

// A table of --any-layout, of pages n1 and n10.
void WriteMoreTables(text::FileSystem& fs) {
  WriteTable(fs, "related",
             {F("NR", 'C', 10), F("RELNR", 'N', 3), F("FILED", 'C', 18), F("ISSUED", 'C', 18),
              F("RELATION", 'C', 30)},
             {{"n1", "1", "Oct 13, 1995", "", "Reissue of"}, {"n10", "1", "", "", ""}});
  WriteTable(fs, "details", {F("NR", 'C', 10), F("PRIORPUB", 'C', 40), F("GOVINT", 'M', 10)},
             {{"n1", "US 20090199676 A1; Aug 13, 2009", "Made with funds of M\xC3\xBCnchen"}});
}

TEST(ResearchExport, TablesOfAnyLayoutAfterARunThatMadeThem) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  WriteMoreTables(*fs);
  WriteNote("any-layout", true);
  Outcome outcome = Export({"sqlite", "out.sqlite"});
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_NE(outcome.errors.find("words 2, details 1, related 2, run 1 records"), std::string::npos)
      << outcome.errors;
  EXPECT_EQ(Query("SELECT PAGE, FILED_ISO, ISSUED_ISO, RELATION FROM related"),
            (Rows{"1 | 1995-10-13 | - | Reissue of", "10 | - | - | "}));
  EXPECT_EQ(Query("SELECT PRIORPUB_ISO, GOVINT FROM details"),
            (Rows{"2009-08-13 | Made with funds of M\xC3\xBCnchen"}));
  EXPECT_EQ(Query("SELECT count(*) FROM pragma_foreign_key_list('related')"), (Rows{"1"}));

  // After a run without --any-layout the tables are an earlier reading's.
  const std::pair<bool, const char*> after[] = {
      {true, ", and the last run was one without it\n"},
      {false, ", and no note of such a run (patdb-run.txt) is here\n"}};
  for (const auto& [note, reason] : after) {
    if (note) {
      WriteNote("default", true);
    } else {
      std::remove(schema::kRunRecordName);
    }
    outcome = Export({"sqlite", "out.sqlite"});
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("patdb export: details.dbf, related.dbf not exported: only a run "
                                  "with --any-layout makes them" +
                                  std::string(reason)),
              std::string::npos)
        << outcome.errors;
    EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE name IN ('related', 'details')"), Rows{});
  }
}

}  // namespace
}  // namespace patdb::exporter
