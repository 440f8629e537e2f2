// The exact counts of words, the GIS files and the map command, on small
// tables written here.  GDAL's ogrinfo reads the GIS files where it is
// installed (Debian gdal-bin; CI installs it).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "export/export.h"
#include "export/export_fixture.h"
#include "export/geojson_export.h"
#include "export/gpkg_export.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers

// Gives the exit status of the command, or -1 when no process could be started or it did not exit
// normally, as after a signal. What system returns is a wait status, not the exit status, so it
// has to be unpacked first.
int Shell(const std::string& command) {
  int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool Have(const char* tool) {
  return Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// Only the value 1 turns a missing reader from a skip into a failure; with the variable unset, or
// set to "0" or "true", the test is skipped.
bool Required() {
  const char* required = std::getenv("PATDB_REQUIRE_READERS");
  return required != nullptr && std::string(required) == "1";
}

// A run's tables, small: Zug, CH has three inventors of one patent, whose
// three additions of 1/3 the stored field keeps as 0.99999; Austin TX, US
// has a weighted count too wide for its field.
void WriteTables(text::FileSystem& fs) {
  const auto place = [](const char* nr, const char* city, const char* state, const char* country) {
    return std::vector<std::string>{nr, city, state, country};
  };
  const std::vector<table::FieldDef> places = {F("NR", 'C', 10), F("CITY", 'C', 60),
                                               F("STATE", 'C', 2), F("COUNTRY", 'C', 2)};
  // NRINV is the number by which the share of each inventor is weighed. Zug gets 3 times 1/3 from
  // n1, so 1; Austin gets 1/1 from n2 and 1/2 from n3, so 1.5. The first test expects these as the
  // exact counts, so a change here or in inv changes them.
  WriteTable(fs, "ti", {F("NR", 'C', 10), F("NRINV", 'N', 3)},
             {{"n1", "3"}, {"n2", "1"}, {"n3", "2"}});
  WriteTable(fs, "inv", places,
             {place("n1", "Zug", "", "CH"), place("n1", "Zug", "", "CH"),
              place("n1", "Zug", "", "CH"), place("n2", "Austin", "TX", "US"),
              place("n3", "Austin", "TX", "US"), place("n3", "", "", "DE")});
  WriteTable(fs, "ass", places, {place("n2", "Delft", "", "NL")});
  for (const char* name : {"usclass", "patref", "litref"}) {
    WriteTable(fs, name, {F("NR", 'C', 10)}, {{"n1"}});
  }
  // The ten stars fill the whole width of FWORDCOUNT, as a number too wide for it is stored. The
  // export has to turn them into no value, not into text or 0.
  WriteTable(fs, "words",
             {F("WORD", 'C', 80), F("VARNAME", 'C', 10), F("PATCOUNT", 'N', 6),
              F("WORDCOUNT", 'N', 6), F("FWORDCOUNT", 'N', 10, 5)},
             {{"Zug, CH", "", "1", "3", "0.99999"}, {"Austin TX, US", "", "2", "2", "**********"}});
}

struct Outcome {
  int status;
  std::string errors;
};

// The first argument picks the command and is not passed on, so args must not be empty. Any name
// but "map" goes to the export.
Outcome Command(const std::vector<std::string>& args) {
  std::ostringstream out, errors;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  int status = args[0] == "map" ? RunMap(rest, out, errors) : RunExport(rest, out, errors);
  return {status, errors.str()};
}

TEST(GisExport, WordsCarriesTheExactCountsBesideTheStoredOnes) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteTables(*fs);
  ASSERT_EQ(Command({"export", "csv", "csv"}).status, 0);
  // The stored fields come first and keep their values, 0.99999 included. The stars of Austin
  // become an empty field, yet its exact count is there, since it is worked out from inv and ti.
  EXPECT_EQ(ReadFile("csv/words.csv"),
            "WORD,VARNAME,PATCOUNT,WORDCOUNT,FWORDCOUNT,PATCOUNT_EXACT,WORDCOUNT_EXACT,"
            "FWORDCOUNT_EXACT\r\n"
            "\"Zug, CH\",,1,3,0.99999,1,3,1\r\n"
            "\"Austin TX, US\",,2,2,,2,2,1.5\r\n");
  ASSERT_EQ(Command({"export", "sqlite", "out.sqlite"}).status, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2("out.sqlite", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT typeof(FWORDCOUNT), PATCOUNT_EXACT, FWORDCOUNT_EXACT FROM "
                               "words WHERE WORD = 'Austin TX, US'",
                               -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "null");
  EXPECT_EQ(sqlite3_column_int64(query, 1), 2);
  // 1.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(sqlite3_column_double(query, 2), 1.5);
  sqlite3_finalize(query);
  sqlite3_close(db);
}

// Three places: one with a name JSON and XML must escape, one the
// gazetteer could not place at all.
std::vector<PlaceFeature> Features() {
  std::vector<PlaceFeature> features(3);
  // The latitude stands before the longitude here, while the files must give them the other way
  // round: 52.0116, 4.3571 is read back as POINT (4.3571 52.0116).
  features[0].place = {"Delft", "",     "NL", "Delft, NL", 52.0116, 4.3571, places::Level::kCity,
                       2757345, "Delft"};
  features[0].count = {1, 2, 0.75};
  features[1].place = {"Zürich \"Nord\"",       "", "CH", "Zürich \"Nord\", CH", 47.4, 8.55,
                       places::Level::kCountry, 0,  ""};
  // With the level kNone, 0, 0 is no position. The place must still be in both files, but without
  // a point, or it would be drawn in the sea off Africa.
  features[2].place = {"Nowhere", "", "QQ", "Nowhere, QQ", 0, 0, places::Level::kNone, 0, ""};
  return features;
}

TEST(GisExport, GdalReadsTheGeoPackageAndTheGeoJson) {
  if (!Have("ogrinfo")) {
    // CI installs it and must not pass by skipping.
    if (Required()) FAIL() << "ogrinfo is missing (apt-get install gdal-bin)";
    GTEST_SKIP() << "ogrinfo is missing (apt-get install gdal-bin)";
  }
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteTables(*fs);
  std::vector<std::unique_ptr<FinishedTable>> tables;
  for (const char* name : {"ti", "inv", "ass", "usclass", "patref", "litref", "words"}) {
    tables.emplace_back();
    ASSERT_TRUE(FinishedTable::Open(*fs, name, &tables.back()).ok());
  }
  ASSERT_TRUE(WriteGeoPackage(tables, Features(), "test", "places.gpkg").ok());
  ASSERT_TRUE(WriteGeoJson(Features(), "places.geojson").ok());
  // The text goes into the shell command as it stands. For the GeoPackage it names the layer after
  // the file, since the file holds the other tables too; the GeoJSON needs only its file name.
  for (const std::string layer : {"places.gpkg places", "places.geojson"}) {
    ASSERT_EQ(Shell("ogrinfo -ro -al -q " + layer + " >out.txt 2>err.txt"), 0) << layer;
    // A warning of GDAL's is a fault of the file.
    EXPECT_EQ(ReadFile("err.txt"), "") << layer;
    const std::string out = ReadFile("out.txt");
    // GEONAMEID is looked for in two pieces, so that it matches whether ogrinfo calls the type
    // Integer or Integer64.
    for (const char* want :
         {"POINT (4.3571 52.0116)", "POINT (8.55 47.4)", "PLACE (String) = Zürich \"Nord\", CH",
          "LEVEL (String) = city", "GEONAMEID (Integer", ") = 2757345",
          "FWORDCOUNT_EXACT (Real) = 0.75", "PLACE (String) = Nowhere, QQ"}) {
      EXPECT_NE(out.find(want), std::string::npos) << layer << ": no " << want << " in\n" << out;
    }
    EXPECT_EQ(out.find("POINT (0 0)"), std::string::npos) << layer;
    // An unknown place has no level, no name matched: null, not "".
    EXPECT_EQ(out.find("LEVEL (String) = \n"), std::string::npos) << layer;
  }
  // The export's tables are in the GeoPackage beside the layer.
  ASSERT_EQ(Shell("ogrinfo -ro -q places.gpkg >out.txt 2>err.txt"), 0);
  EXPECT_NE(ReadFile("out.txt").find("places (Point)"), std::string::npos) << ReadFile("out.txt");
  // ogrinfo shows None as the geometry type of a table that has no geometry.
  EXPECT_NE(ReadFile("out.txt").find("words (None)"), std::string::npos);
  EXPECT_EQ(ReadFile("err.txt"), "");
}

TEST(GisExport, EachCommandWritesItsFileOrLeavesNothing) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteTables(*fs);
  // The target has to be the last argument of each command, as the loop below replaces that one.
  const std::vector<std::vector<std::string>> commands = {
      {"export", "geojson", "out.geojson"}, {"export", "gpkg", "out.gpkg"}, {"map", "out.svg"}};
  const auto listing = [] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.insert(entry.path().filename());
    }
    return names;
  };
  std::set<std::string> before = listing();
  // The loop takes a copy because it changes the target. Each command runs first into a folder
  // that does not exist, which must fail and leave the listing as it was, and then with the plain
  // name, which must succeed.
  for (std::vector<std::string> command : commands) {
    const std::string target = command.back();
    command.back() = "missing/" + target;
    Outcome failed = Command(command);
    EXPECT_EQ(failed.status, 1) << target;
    EXPECT_NE(failed.errors.find("nothing written"), std::string::npos) << failed.errors;
    EXPECT_EQ(listing(), before) << target;
    command.back() = target;
    Outcome done = Command(command);
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_NE(done.errors.find("wrote " + target), std::string::npos) << done.errors;
    // The file just written belongs to what the next command finds, so its failed attempt is
    // compared with a listing that includes it.
    before.insert(target);
  }
  EXPECT_NE(ReadFile("out.geojson").find("\"PLACE\":\"Delft, NL\""), std::string::npos);
  EXPECT_NE(ReadFile("out.svg").find("</svg>"), std::string::npos);
  EXPECT_EQ(Command({"map"}).status, 2);
  // Without the tables there is nothing to draw.
  std::filesystem::remove("inv.dbf");
  EXPECT_EQ(Command({"map", "again.svg"}).status, 1);
  EXPECT_FALSE(std::filesystem::exists("again.svg"));
}

}  // namespace
}  // namespace patdb::exporter
