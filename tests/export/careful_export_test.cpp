// The export writes as carefully as a run: never onto a page or a file a
// run makes, the CSV set in place as a whole or not at all, and a stop by
// SIGINT or SIGTERM leaves nothing of what it was writing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>

#include "export/export.h"
#include "export/export_fixture.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers
namespace fs = std::filesystem;

constexpr const char* kTables[] = {"ti", "inv", "ass", "usclass", "patref", "litref", "words"};

void WriteRunTables() {
  auto files = text::NewPosixFileSystem();
  WriteTable(*files, "ti", {F("NR", 'C', 10)}, {{"n1"}, {"n2"}});
  for (const char* name : {"inv", "ass", "usclass", "patref", "litref"}) {
    WriteTable(*files, name, {F("NR", 'C', 10)}, {{"n2"}});
  }
  WriteTable(*files, "words", {F("WORD", 'C', 20)}, {{"Delft, NL"}});
}

// Every file of a folder with its first bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadFile(entry.path().string()).substr(0, 16) : "<not a file>";
  }
  return files;
}

int Export(const std::vector<std::string>& args, std::string* errors,
           const volatile std::sig_atomic_t* stop = nullptr) {
  std::ostringstream out, err;
  const int status = RunExport(args, out, err, stop);
  *errors = err.str();
  return status;
}

TEST(CarefulExport, NeverOntoAPageOrAFileOfTheRun) {
  ScratchDir dir;
  WriteRunTables();
  for (const char* name : {"r1.htm", "r12.txt", "list.txt", "temp2.dbf", "city2.ntx",
                           "patdb-run.txt", "pages.csv", "sub/r3.htm"}) {
    SCOPED_TRACE(name);
    const bool exists = std::string(name) != "sub/r3.htm";
    if (exists) WriteFile(name, "the user's");
    std::string errors;
    EXPECT_EQ(Export({"sqlite", name}, &errors), 1);
    // Refused as a name of the program's or, where it exists and the
    // export reads it, as one of its inputs.
    EXPECT_EQ(errors.rfind(std::string("patdb export: ") + name + " is ", 0), 0u) << errors;
    EXPECT_NE(errors.find("; name a new file for the database\n"), std::string::npos) << errors;
    if (exists) {
      EXPECT_EQ(ReadFile(name), "the user's");
    }
  }
}

// The CSV files replace an earlier set only all together: when one of
// them cannot be put in place, every earlier file is as it was and no
// file of the export is left.
TEST(CarefulExport, TheCsvSetAsAWhole) {
  ScratchDir dir;
  WriteRunTables();
  fs::create_directory("csv");
  for (const char* table : kTables) {
    if (std::string(table) != "litref") WriteFile(std::string("csv/") + table + ".csv", "earlier");
  }
  fs::create_directory("csv/litref.csv");  // the sixth file cannot take its name
  const auto before = Files("csv");
  std::string errors;
  EXPECT_EQ(Export({"csv", "csv"}, &errors), 1);
  EXPECT_NE(errors.find("cannot put csv/litref.csv in place"), std::string::npos) << errors;
  EXPECT_EQ(Files("csv"), before);
  fs::remove("csv/litref.csv");
  EXPECT_EQ(Export({"csv", "csv"}, &errors), 0) << errors;
  for (const auto& [name, bytes] : Files("csv")) {
    EXPECT_EQ(name.find('.'), name.rfind('.')) << name << ": a file of the export left behind";
    EXPECT_NE(bytes, "earlier") << name;
  }
  EXPECT_EQ(ReadFile("csv/words.csv").rfind("WORD", 0), 0u);
}

// A stop asked for while the export writes: 128 + the signal, the
// earlier output as it was, nothing of the new one left.
TEST(CarefulExport, StoppedBySignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const char* format : {"sqlite", "csv", "geojson", "gpkg"}) {
      SCOPED_TRACE(std::string(format) + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
      ScratchDir dir;
      WriteRunTables();
      fs::create_directory("out");
      const std::string target = std::string(format) == "csv" ? "out" : "out/db.sqlite";
      WriteFile("out/ti.csv", "earlier");
      WriteFile("out/db.sqlite", "earlier");
      const volatile std::sig_atomic_t stop = signal;
      std::string errors;
      EXPECT_EQ(Export({format, target}, &errors, &stop), 128 + signal);
      EXPECT_NE(errors.find(signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
                std::string::npos)
          << errors;
      EXPECT_EQ(Files("out"), (std::map<std::string, std::string>{{"ti.csv", "earlier"},
                                                                  {"db.sqlite", "earlier"}}));
    }
    // The map picture, a command of its own, the same way.
    ScratchDir dir;
    WriteRunTables();
    WriteFile("map.svg", "earlier");
    const volatile std::sig_atomic_t stop = signal;
    std::ostringstream out, errors;
    EXPECT_EQ(RunMap({"map.svg"}, out, errors, &stop), 128 + signal) << errors.str();
    EXPECT_EQ(ReadFile("map.svg"), "earlier");
  }
}

// A replaced output keeps the permission bits the user gave it.
TEST(CarefulExport, AReplacedFileKeepsItsMode) {
  ScratchDir dir;
  WriteRunTables();
  WriteFile("db.sqlite", "earlier");
  ::chmod("db.sqlite", 0600);
  std::string errors;
  EXPECT_EQ(Export({"sqlite", "db.sqlite"}, &errors), 0) << errors;
  struct stat st {};
  ASSERT_EQ(::stat("db.sqlite", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadFile("db.sqlite"), "earlier");
}

}  // namespace
}  // namespace patdb::exporter
