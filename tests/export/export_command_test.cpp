/*
 * Runs the export command in process and checks its status, its messages and the files it leaves.
 * Where an export is to reach its tables, the test first makes a ScratchDir and calls
 * WriteRunTables, as the file names used after that are relative to the working folder. Export
 * hands the arguments to RunExport and keeps both streams as text. Status 2 stands for a wrong
 * command line, 1 for an export refused or failed, 0 for success or help.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "export/export.h"
#include "export/export_fixture.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers

// The seven tables of a run, small: two pages.
void WriteRunTables(text::FileSystem& fs) {
  // The memo field gives this table a second file, ti.dbt, which the listing at the end of the
  // last test counts on. Page n2 has an empty memo.
  WriteTable(fs, "ti", {F("NR", 'C', 10), F("ABS", 'M', 10)}, {{"n1", "abstract"}, {"n2", ""}});
  WriteTable(fs, "inv", {F("NR", 'C', 10), F("INV", 'C', 20)}, {{"n1", "Kim"}, {"n2", "Vos"}});
  for (const char* name : {"ass", "usclass", "patref", "litref"}) {
    WriteTable(fs, name, {F("NR", 'C', 10)}, {{"n2"}});
  }
  // The comma makes the CSV export quote the value. The width of 20 gives records of 21 bytes,
  // flag included, on which the damage done in the last test rests.
  WriteTable(fs, "words", {F("WORD", 'C', 20)}, {{"Delft, NL"}});
}

struct Outcome {
  int status;
  std::string out, errors;
};

Outcome Export(const std::vector<std::string>& args) {
  std::ostringstream out, errors;
  int status = RunExport(args, out, errors);
  return {status, out.str(), errors.str()};
}

TEST(ExportCommand, AWrongCommandLineIsStatusTwoWithItsErrorAndAPointerToTheHelp) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "export needs a format, sqlite, csv, geojson or gpkg"},
      {{"xml", "out.xml"}, "unknown export format 'xml' (sqlite, csv, geojson or gpkg)"},
      {{"sqlite"}, "export sqlite needs a FILE"},
      {{"gpkg"}, "export gpkg needs a FILE"},
      {{"csv"}, "export csv needs an OUTDIR"},
      {{"sqlite", "a.sqlite", "b.sqlite"}, "unexpected argument 'b.sqlite'"},
      {{"sqlite", "a.sqlite", "--fast"}, "unknown option '--fast'"},
      {{"sqlite", "a.sqlite", "-C"}, "-C needs a directory"},
  };
  for (const auto& [args, message] : cases) {
    Outcome outcome = Export(args);
    EXPECT_EQ(outcome.status, 2) << message;
    // The whole text is compared, so an extra message would fail too. These errors start with
    // "patdb: ", those of an export under way with "patdb export: ".
    EXPECT_EQ(outcome.errors, std::string("patdb: ") + message +
                                  "\npatdb: see \"patdb export --help\" for the command line\n");
    EXPECT_EQ(outcome.out, "");
  }
  Outcome help = Export({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kExportUsage);
  // A folder that does not exist counts as a wrong command line, though the arguments are well
  // formed.
  EXPECT_EQ(Export({"sqlite", "a.sqlite", "-C", "/no/such/folder"}).status, 2);
}

TEST(ExportCommand, WritesAndSaysWhat) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  Outcome sqlite = Export({"sqlite", "out.sqlite"});
  EXPECT_EQ(sqlite.status, 0) << sqlite.errors;
  // Eight counts for seven tables: no run.dbf is written above, the export adds the table run
  // itself.
  EXPECT_EQ(sqlite.errors,
            "patdb export: wrote out.sqlite (ti 2, inv 2, ass 1, usclass 1, patref 1, litref 1, "
            "words 1, run 1 records)\n");
  EXPECT_TRUE(std::filesystem::is_regular_file("out.sqlite"));
  // A missing OUTDIR is made, but not its parents.
  Outcome csv = Export({"csv", "missing/csv", "--directory=."});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.errors,
            "patdb export: cannot make the folder missing/csv: No such file or directory\n");
  csv = Export({"csv", "csv", "-C", "."});
  EXPECT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(ReadFile("csv/words.csv"), "WORD\r\n\"Delft, NL\"\r\n");
  // The report of a success goes to the error stream; the output stream stays empty.
  EXPECT_EQ(sqlite.out + csv.out, "");
}

TEST(ExportCommand, RefusesOrFailsWithoutLeavingAFile) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteRunTables(*fs);
  const std::string ti = ReadFile("ti.dbf");
  Outcome outcome = Export({"sqlite", "ti.dbf"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors,
            "patdb export: ti.dbf is one of the files the export reads; name a new file for the "
            "database\n");
  EXPECT_EQ(ReadFile("ti.dbf"), ti);
  // The user's list of the pages is read too.
  WriteFile("pages.csv", "NR,FILE\r\n");
  EXPECT_EQ(Export({"sqlite", "pages.csv"}).status, 1);
  EXPECT_EQ(ReadFile("pages.csv"), "NR,FILE\r\n");
  std::filesystem::remove("pages.csv");
  EXPECT_EQ(Export({"sqlite", "."}).status, 1);
  // Under other names too: a second name of a table, a link to a folder.
  std::filesystem::create_hard_link("ti.dbf", "other.sqlite");
  std::filesystem::create_directory_symlink(".", "folder.sqlite");
  for (const char* name : {"other.sqlite", "folder.sqlite"}) {
    outcome = Export({"sqlite", name});
    EXPECT_EQ(outcome.status, 1);
    // The first letter picks the message to look for: other.sqlite is the second name of ti.dbf,
    // folder.sqlite the link to the folder.
    EXPECT_NE(outcome.errors.find(std::string(name) + (name[0] == 'o' ? " is one of the files the "
                                                                        "export reads"
                                                                      : " is a directory")),
              std::string::npos)
        << outcome.errors;
  }
  EXPECT_EQ(ReadFile("ti.dbf"), ti);
  std::filesystem::remove("other.sqlite");
  std::filesystem::remove("folder.sqlite");
  // A run that holds the folder.
  int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  // An flock belongs to the open file description, so this lock also stands against another
  // opening of the folder within the same process. Closing the descriptor below releases it, which
  // the later exports need.
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  outcome = Export({"sqlite", "out.sqlite"});
  ::close(folder);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors,
            "patdb export: a run of patdb is writing this folder; export when it has finished\n");
  // A run stopped while it put its files in place: old and new tables
  // stand side by side until the next run completes the commit.
  std::filesystem::create_directory(".patdb-staging");
  WriteFile(".patdb-staging/.commit", "");
  outcome = Export({"sqlite", "out.sqlite"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("run patdb in this folder again"), std::string::npos)
      << outcome.errors;
  EXPECT_FALSE(std::filesystem::exists("out.sqlite"));
  std::filesystem::remove_all(".patdb-staging");

  // A damaged record: no database, and the CSV folder made for the export
  // goes again.
  const std::string words = ReadFile("words.dbf");
  // Byte 66 is the deletion flag of record 1, as the expected error shows. The length stays the
  // same, so nothing but the flag is wrong.
  WriteFile("words.dbf", words.substr(0, 66) + "x" + words.substr(67));
  for (const char* format : {"sqlite", "csv"}) {
    outcome = Export({format, "out"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors,
              "patdb export: words.dbf: record 1: deletion flag \"x\"\npatdb export: nothing "
              "written\n");
  }
  // A table cut short or missing: found before anything is written.
  WriteFile("words.dbf", words.substr(0, 70));
  // Record 1 takes bytes 66 to 86, so the 70 bytes kept end after its flag and three characters.
  outcome = Export({"csv", "out"});
  EXPECT_NE(outcome.errors.find("patdb export: words.dbf: cut short"), std::string::npos)
      << outcome.errors;
  std::filesystem::remove("words.dbf");
  outcome = Export({"csv", "csv"});
  EXPECT_EQ(outcome.errors,
            "patdb export: words.dbf is missing\n(the export reads the tables that a run of patdb "
            "leaves in its folder)\n");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    left.insert(entry.path().filename().string());
  }
  // What WriteRunTables wrote, less the words.dbf removed above. A leftover database, CSV folder
  // or temporary file would show up here as an extra name.
  EXPECT_EQ(left, (std::set<std::string>{"ti.dbf", "ti.dbt", "inv.dbf", "ass.dbf", "usclass.dbf",
                                         "patref.dbf", "litref.dbf"}));
}

}  // namespace
}  // namespace patdb::exporter
