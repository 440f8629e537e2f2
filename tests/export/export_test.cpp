// The SQLite database and the CSV files made from small tables, and what a
// failed export leaves: nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <set>

#include "export/csv_export.h"
#include "export/export_fixture.h"
#include "export/sqlite_export.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers

// ti, inv and words of two pages, in the shape of a run's tables.
void WritePages(text::FileSystem& fs, const std::string& second_inventor_page = "n2",
                const std::string& second_word = "Zug, CH") {
  // The texts are in a single-byte encoding, so 0xBD and 0xFC are one byte each here and two in
  // the exported UTF-8. The second page has a blank year and no memo, which gives the NULLs.
  WriteTable(fs, "ti", {F("NR", 'C', 10), F("YEAR", 'N', 4), F("ABS", 'M', 10)},
             {{"n1", "2006", "A clamp \"ring\",\r\nturned \xBD way."}, {"n2", "", ""}});
  WriteTable(fs, "inv", {F("NR", 'C', 10), F("INV", 'C', 20), F("INVNR", 'N', 3)},
             {{"n1", "Kim; Min", "1"}, {second_inventor_page, "M\xFCller; Eva", "1"}});
  // A second_word equal to "Delft, NL" makes a key appear twice, as a second_inventor_page other
  // than n1 or n2 makes an inventor without a page. The asterisks fill COUNT as they do for a
  // number too wide for its field.
  WriteTable(fs, "words", {F("WORD", 'C', 20), F("COUNT", 'N', 6), F("FCOUNT", 'N', 10, 5)},
             {{"Delft, NL", "3", "0.66667"}, {second_word, "******", ""}});
}

std::vector<std::unique_ptr<FinishedTable>> OpenAll(text::FileSystem& fs) {
  std::vector<std::unique_ptr<FinishedTable>> tables;
  for (const char* name : {"ti", "inv", "words"}) {
    tables.emplace_back();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. The slot is added empty and Open fills it.
    EXPECT_TRUE(FinishedTable::Open(fs, name, &tables.back()).ok()) << name;
  }
  return tables;
}

// Every row of a query, each value as "type:value".
std::vector<std::string> Query(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      // Indexed by SQLite's type codes, which run from 1 for an integer to 5 for null; place 0 is
      // a filler. A NULL has no text and gives "null:".
      static const char* kTypes[] = {"", "integer", "real", "text", "blob", "null"};
      const unsigned char* text = sqlite3_column_text(statement, i);
      row += std::string(i ? " | " : "") + kTypes[sqlite3_column_type(statement, i)] + ":" +
             (text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(row);
  }
  // A statement left open would keep sqlite3_close from closing the database.
  sqlite3_finalize(statement);
  return rows;
}

using Rows = std::vector<std::string>;

TEST(SqliteExport, ValuesKeysAndSource) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WritePages(*fs);
  ASSERT_TRUE(WriteSqlite(OpenAll(*fs), "9.8.7", "out.sqlite").ok());

  sqlite3* db = nullptr;
  // Without the CREATE flag a missing file is an error and not a new empty database. Write access
  // is needed for the INSERT at the end.
  ASSERT_EQ(sqlite3_open_v2("out.sqlite", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(Query(db, "SELECT * FROM ti"),
            (Rows{"text:n1 | integer:2006 | text:A clamp \"ring\",\r\nturned \xC2\xBD way.",
                  "text:n2 | null: | null:"}));
  EXPECT_EQ(Query(db, "SELECT * FROM inv"),
            (Rows{"text:n1 | text:Kim; Min | integer:1",
                  "text:n2 | text:M\xC3\xBCller; Eva | integer:1"}));
  EXPECT_EQ(Query(db, "SELECT * FROM words"),
            (Rows{"text:Delft, NL | integer:3 | real:0.66667", "text:Zug, CH | null: | null:"}));
  EXPECT_EQ(Query(db, "SELECT * FROM source"),
            (Rows{"text:r1.htm | text:r2.htm | integer:2 | text:patdb 9.8.7"}));

  // Columns in the tables' order; ti.NR the key, inv.NR refers to it with
  // an index, words.WORD unique.
  EXPECT_EQ(Query(db, "SELECT name, type, pk FROM pragma_table_info('ti')"),
            (Rows{"text:NR | text:TEXT | integer:1", "text:YEAR | text:INTEGER | integer:0",
                  "text:ABS | text:TEXT | integer:0"}));
  // These column names are SQL keywords and need the quotes.
  EXPECT_EQ(Query(db, "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('inv')"),
            (Rows{"text:ti | text:NR | text:NR"}));
  EXPECT_EQ(Query(db, "SELECT name FROM pragma_index_info('inv_NR')"), (Rows{"text:NR"}));
  // FCOUNT has 5 decimals and becomes REAL; YEAR, with none, is INTEGER above.
  EXPECT_EQ(Query(db, "SELECT type FROM pragma_table_info('words') WHERE name = 'FCOUNT'"),
            (Rows{"text:REAL"}));
  EXPECT_NE(
      sqlite3_exec(db, "INSERT INTO words (WORD) VALUES ('Delft, NL')", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

TEST(CsvExport, FieldsAreQuotedWhereTheyMustBe) {
  // A comma, a quote, CR or LF brings the quotes, and a quote inside is doubled; blanks at the
  // ends and semicolons do not.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {" lead and trail ", " lead and trail "},
      {"Austin TX, US", "\"Austin TX, US\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"lone\rCR", "\"lone\rCR\""},
      {"semi;colon", "semi;colon"},
  };
  for (const auto& [value, want] : cases) {
    std::string out;
    AppendCsvField(value, &out);
    EXPECT_EQ(out, want) << value;
  }
}

TEST(CsvExport, OneFilePerTableWithAHeaderRowAndCrLf) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WritePages(*fs);
  // WriteCsv needs a folder that is there already; given a missing one it fails, as the last test
  // shows.
  std::filesystem::create_directory("csv");
  ASSERT_TRUE(WriteCsv(OpenAll(*fs), "csv").ok());
  // The line break of the memo stays inside its quotes, so one record may take several lines. A
  // NULL is written as nothing, without quotes, and n2 ends in two commas.
  EXPECT_EQ(ReadFile("csv/ti.csv"),
            "NR,YEAR,ABS\r\n"
            "n1,2006,\"A clamp \"\"ring\"\",\r\nturned \xC2\xBD way.\"\r\n"
            "n2,,\r\n");
  EXPECT_EQ(ReadFile("csv/inv.csv"),
            "NR,INV,INVNR\r\nn1,Kim; Min,1\r\nn2,M\xC3\xBCller; Eva,1\r\n");
  EXPECT_EQ(ReadFile("csv/words.csv"),
            "WORD,COUNT,FCOUNT\r\n\"Delft, NL\",3,0.66667\r\n\"Zug, CH\",,\r\n");
}

std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Export, AFailureLeavesNoFileAndKeepsTheOldOne) {
  struct Case {
    const char* what;
    std::function<void(text::FileSystem&)> write;
    const char* message;
  };
  const Case cases[] = {
      {"a damaged record",
       [](text::FileSystem& fs) {
         WritePages(fs);
         // Takes the place of the sound words table just written. It is the table that OpenAll
         // puts last, behind two without a fault.
         WriteTable(fs, "words", {F("WORD", 'C', 20), F("COUNT", 'N', 6)}, {{"Delft, NL", "3x"}});
       },
       "words.dbf: record 1: field COUNT holds \"3x\", which is no number"},
      {"an inventor of no page", [](text::FileSystem& fs) { WritePages(fs, "n3"); },
       "inv.dbf: record 2: NR \"n3\" is the NR of no record of ti.dbf"},
      {"a place key twice", [](text::FileSystem& fs) { WritePages(fs, "n2", "Delft, NL"); },
       "words.dbf: record 2: WORD \"Delft, NL\" a second time"},
  };
  for (const Case& c : cases) {
    for (bool sqlite : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sqlite ? " into SQLite" : " into CSV"));
      // A new folder for each round, so that what one export leaves cannot be taken for the work
      // of the next.
      ScratchDir dir;
      auto fs = text::NewPosixFileSystem();
      c.write(*fs);
      std::filesystem::create_directory("out");
      const std::string old_file = sqlite ? "out/db.sqlite" : "out/ti.csv";
      // A file of an earlier export, under a name this one would replace. For CSV it is ti.csv,
      // whose own table is sound: it must stay as it is although the fault is in words.
      WriteFile(old_file, "old");
      text::Status status =
          sqlite ? WriteSqlite(OpenAll(*fs), "1", "out/db.sqlite") : WriteCsv(OpenAll(*fs), "out");
      // The condition compares the text of what, so rewording that case changes which rounds are
      // expected to succeed.
      if (!sqlite && std::string(c.what) != "a damaged record") {
        // CSV files know no keys: only a damaged table stops them.
        EXPECT_TRUE(status.ok()) << status.ToString();
        continue;
      }
      EXPECT_NE(status.ToString().find(c.message), std::string::npos) << status.ToString();
      // substr(4) takes off "out/". A set of just this name also rules out a temporary file left
      // behind.
      EXPECT_EQ(Files("out"), std::set<std::string>{old_file.substr(4)});
      EXPECT_EQ(ReadFile(old_file), "old");
    }
  }
}

TEST(Export, ATargetFolderThatCannotBeWrittenIsNamed) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WritePages(*fs);
  text::Status status = WriteSqlite(OpenAll(*fs), "1", "missing/db.sqlite");
  // The message names the folder and not the database file, so both exports give the same text.
  EXPECT_EQ(status.ToString(), "cannot create a file in missing (No such file or directory)");
  status = WriteCsv(OpenAll(*fs), "missing");
  EXPECT_EQ(status.ToString(), "cannot create a file in missing (No such file or directory)");
}

}  // namespace
}  // namespace patdb::exporter
