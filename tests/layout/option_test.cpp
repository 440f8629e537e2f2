// --any-layout through the program: the fixture pages of each layout in a
// scratch folder, run once with the option and once without.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/table_dump.h"

namespace {

namespace fs = std::filesystem;

const char* const kFixtures[] = {"layout_2006", "layout_2010", "layout_2015", "browser_copy"};

// Runs the program over copies of the fixtures as r1.htm ... r4.htm;
// returns the dump of the folder (empty when the run failed).
std::string RunOverFixtures(const std::string& options, const std::string& folder_name) {
  const fs::path folder = fs::path(PATDB_BINARY).parent_path() / folder_name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  int k = 1;
  for (const char* name : kFixtures) {
    fs::copy_file(
        fs::path(PATDB_SOURCE_DIR) / "tests/layout/fixtures" / (std::string(name) + ".htm"),
        folder / ("r" + std::to_string(k++) + ".htm"));
  }
  std::string command = std::string("'") + PATDB_BINARY + "' -C '" + folder.string() + "' " +
                        options + " </dev/null >/dev/null 2>&1";
  int raw = std::system(command.c_str());
  if (raw == -1 || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return "";
  std::string dump = patdb::testing::DumpFolder(folder.string());
  fs::remove_all(folder);
  return dump;
}

// The dump of one table of a folder's dump.
std::string Section(const std::string& dump, const std::string& table) {
  const size_t at = dump.find("=== " + table + ".dbf\n");
  return at == std::string::npos ? "" : dump.substr(at, dump.find("\n=== ", at + 1) - at);
}

TEST(AnyLayoutOption, ReadsEachPageByItsLayoutAndOnlyWhenAsked) {
  const std::string any = Section(RunOverFixtures("--any-layout", "any_layout_scratch"), "ti");
  const std::string fixed = Section(RunOverFixtures("", "fixed_layout_scratch"), "ti");
  ASSERT_NE(any, "");
  ASSERT_NE(fixed, "");
  EXPECT_EQ(any.find("# problem"), std::string::npos) << any;
  // One date of each layout as the page writes it.
  for (const char* date :
       {"March 7, 2006", "February 21, 2012", "April 17, 2018", "September 19, 2006"}) {
    EXPECT_NE(any.find(std::string("DATE: \"") + date), std::string::npos) << date << "\n" << any;
  }
  EXPECT_NE(any.find("TI: \"Umbrella that folds into its handle\""), std::string::npos) << any;
  EXPECT_NE(any.find("ATTORN: \"Smith & Jones\""), std::string::npos) << any;
  // Without the option the fixed layout reads the 2015 page's date and the
  // browser copy's title wrong, as it always has.
  EXPECT_EQ(fixed.find("April 17, 2018"), std::string::npos) << fixed;
  EXPECT_EQ(fixed.find("TI: \"Umbrella"), std::string::npos) << fixed;
  EXPECT_NE(fixed.find("February 21, 2012"), std::string::npos) << fixed;
}

// The tables of what else a page holds come with the option only, one
// details record per page and rows keyed by their page; the run's note
// names the reading.
TEST(AnyLayoutOption, WritesTheMoreTablesAndNamesItsReading) {
  const std::string any = RunOverFixtures("--any-layout", "any_layout_more_scratch");
  const std::string fixed = RunOverFixtures("", "fixed_layout_more_scratch");
  ASSERT_NE(any, "");
  ASSERT_NE(fixed, "");
  EXPECT_EQ(any.find("# problem"), std::string::npos) << any;
  for (const char* table :
       {"cpcclass", "intclass", "applicant", "details", "related", "priority"}) {
    const std::string heading = std::string("=== ") + table + ".dbf\n";
    EXPECT_NE(any.find(heading), std::string::npos) << table;
    EXPECT_EQ(fixed.find(heading), std::string::npos) << table;
  }
  auto section = [&](const char* table) { return Section(any, table); };
  const std::string details = section("details");
  EXPECT_NE(details.find("# records 4"), std::string::npos) << details;
  EXPECT_NE(details.find("FAMILYID: \"41234567\""), std::string::npos) << details;
  EXPECT_NE(details.find("memo \"FEDERAL SUPPORT\\x0D\\x0AMade with support"), std::string::npos)
      << details;
  EXPECT_NE(section("related").find("RELATION: \"Reissue of\""), std::string::npos);
  EXPECT_NE(section("applicant").find("NR: \"n3\""), std::string::npos);
  EXPECT_NE(any.find("reading\\x09any-layout"), std::string::npos);
  EXPECT_NE(fixed.find("reading\\x09default"), std::string::npos);
}

}  // namespace
