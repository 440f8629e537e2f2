// Whole runs of MAIN, in process, over a scratch folder.
#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "run/run_state.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using test_support::ReadFile;

// The status starts at -1, so an outcome that no run has filled in cannot pass for a success,
// which is 0.
struct Outcome {
  int status = -1;
  std::string console;
  std::string errors;
};

// One run in the working directory, unattended.
Outcome RunOnce() {
  std::unique_ptr<text::FileSystem> files =
      text::NewPosixFileSystem(text::CalendarDate{2026, 12, 20});
  std::ostringstream out, errors;
  // Left empty, so a read from it meets the end of input at once instead of waiting for somebody
  // to type.
  std::istringstream answers;
  Outcome outcome;
  {
    // The block ends the state before the streams are read, so whatever its destructor still
    // writes is in the outcome; the file system, declared earlier, outlives it.
    RunState state(*files, out, errors, answers, false);
    outcome.status = MAIN(state, errors);
  }
  outcome.console = out.str();
  outcome.errors = errors.str();
  return outcome;
}

// Names in the working directory, without a path. The set puts them in a fixed order, whatever
// order the directory gives them in.
std::set<std::string> FilesOfFolder() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

// Every file the run leaves, by name, byte for byte (the runs fix the date).
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const std::string& name : FilesOfFolder()) files[name] = ReadFile(name);
  return files;
}

// The record count of each table, opened on its own.
std::map<std::string, uint32_t> RecordCounts(const std::vector<std::string>& tables) {
  std::unique_ptr<text::FileSystem> files = text::NewPosixFileSystem();
  text::Settings settings;
  test_support::RecordingOperator op;
  table::WorkAreas areas(*files, settings, op);
  std::map<std::string, uint32_t> counts;
  for (const std::string& name : tables) {
    areas.DBUSEAREA(name);
    // A table that did not open counts as 999999, not 0, so that it cannot pass for an empty one.
    counts[name] = areas.Used() ? areas.RECCOUNT() : 999999;
  }
  areas.DBCLOSEALL();
  EXPECT_TRUE(op.errors.empty());
  return counts;
}

const std::string kChecker = PATDB_SOURCE_DIR "/../shared/tools/xbdump.py";

// Both the script and a python3 that starts are needed; the tests skip their last check when
// either is absent.
bool CheckerAvailable() {
  return fs::exists(kChecker) && std::system("python3 -c '' >/dev/null 2>&1") == 0;
}

// The independent checker over every table and index of the folder, and
// over the indexes against their tables; "" when it found nothing.
std::string CheckerFindings() {
  std::string all;
  // The names are gathered before the first command creates checker.out. Each is quoted for the
  // shell, as in " 'ti.dbf' 'word.ntx'".
  for (const std::string& name : FilesOfFolder()) {
    std::string ext = fs::path(name).extension();
    if (ext == ".dbf" || ext == ".ntx") all += " '" + name + "'";
  }
  // The first command takes each file by itself; the other two read indexes together with the
  // table they were built over, which for nr.ntx is temp2 at the end of a run.
  const std::string commands[] = {
      "--check" + all,
      "--check --table temp2.dbf nr.ntx city2.ntx",
      "--check --table words.dbf word.ntx",
  };
  std::string findings;
  for (const std::string& arguments : commands) {
    std::string command = "python3 '" + kChecker + "' " + arguments + " >checker.out 2>&1";
    int rc = std::system(command.c_str());
    std::string report = ReadFile("checker.out");
    // Removed at once, so that a later listing or snapshot of the folder does not take it for a
    // file of the run.
    fs::remove("checker.out");
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      // A line such as "ti.dbf: OK" passes; any other, even a blank one, is a finding. The length
      // is tested first because size() - 4 would wrap round on a shorter line and compare would
      // throw.
      if (line.size() < 4 || line.compare(line.size() - 4, 4, ": OK") != 0) {
        findings += arguments + ": " + line + "\n";
      }
    }
    // Catches a checker that fails without printing a complaint. Once there are findings the
    // result is non-empty anyway, and the callers ask for no more than that.
    if (rc != 0 && findings.empty()) findings += arguments + ": exit " + std::to_string(rc) + "\n";
  }
  return findings;
}

// temp is left out: it has five rows even after a run without pages, so it is counted separately.
const std::vector<std::string> kTables = {"ti",  "patref",  "litref", "inv",
                                          "ass", "usclass", "words",  "temp2"};

TEST(RunTest, EmptyFolderIsAnOrdinaryRun) {
  test_support::ScratchDir dir;
  Outcome run = RunOnce();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.console, "x\n\n");

  // Compared as a whole set, so a leftover file fails the test as much as a missing one.
  EXPECT_EQ(FilesOfFolder(),
            (std::set<std::string>{"ti.dbf", "ti.dbt", "litref.dbf", "litref.dbt", "patref.dbf",
                                   "inv.dbf", "ass.dbf", "usclass.dbf", "words.dbf", "temp2.dbf",
                                   "temp.dbf", "nr.ntx", "city2.ntx", "word.ntx", "list0.txt",
                                   "list.txt", "temp.txt", "cit_inv.txt", "patdb-run.txt"}));
  std::map<std::string, uint32_t> empty;
  for (const std::string& name : kTables) empty[name] = 0;
  EXPECT_EQ(RecordCounts(kTables), empty);
  // The descriptor table keeps the rows of words.
  EXPECT_EQ(RecordCounts({"temp"}).at("temp"), 5u);

  // Each of these texts ends with the byte 0x1A, the old DOS end-of-file mark; cit_inv.txt, with
  // nothing to list, holds that byte alone.
  EXPECT_EQ(ReadFile("list0.txt"), "\r\nx\x1A"s);
  EXPECT_EQ(ReadFile("list.txt"), "x\x1A"s);
  EXPECT_EQ(ReadFile("temp.txt"), "\r\n\x1A"s);
  EXPECT_EQ(ReadFile("cit_inv.txt"), "\x1A"s);
  // nr ends up over temp2.
  std::string nr = patdb::testing::DumpIndex("nr.ntx");
  EXPECT_NE(nr.find("# key_text \"nr + city + state + country\"\n"), std::string::npos) << nr;

  // Skipping leaves the test here, so this stands after the checks that need no checker.
  if (!CheckerAvailable()) GTEST_SKIP() << kChecker << " or python3 not found";
  EXPECT_EQ(CheckerFindings(), "");
}

// Everything is erased and made anew, the stale nr.ntx over temp2 of the
// first run included.
TEST(RunTest, SecondRunInTheSameFolderGivesTheSameFiles) {
  test_support::ScratchDir dir;
  Outcome first = RunOnce();
  ASSERT_EQ(first.status, 0) << first.errors;
  // Taken before the second run, which replaces these files in the same folder.
  std::map<std::string, std::string> before = Snapshot();
  Outcome second = RunOnce();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.errors, "");
  EXPECT_EQ(second.console, first.console);
  std::map<std::string, std::string> after = Snapshot();
  // The sizes are compared before the loop because after[name] adds an empty entry for a missing
  // name; the loop alone would also overlook files that only the second run left.
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(after[name], bytes) << name;
  }
}

// The saved pages of the project, when they are there: two runs over them
// give the same tables, and the checker finds nothing in them.
TEST(RunTest, SavedPagesTwice) {
  const fs::path pages = PATDB_SOURCE_DIR "/../shared/pages";
  if (!fs::is_directory(pages)) GTEST_SKIP() << pages << " not found";
  std::vector<fs::path> htm;
  for (const auto& entry : fs::directory_iterator(pages)) {
    if (entry.path().extension() == ".htm") htm.push_back(entry.path());
  }
  // Directory order is not fixed; sorting makes the numbering repeatable, the first path becoming
  // r1.htm, the second r2.htm.
  std::sort(htm.begin(), htm.end());
  if (htm.empty()) GTEST_SKIP() << "no pages in " << pages;

  test_support::ScratchDir dir;
  for (size_t k = 0; k < htm.size(); ++k) {
    fs::copy_file(htm[k], "r" + std::to_string(k + 1) + ".htm");
  }
  Outcome first = RunOnce();
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(first.errors, "");
  EXPECT_FALSE(fs::exists("data.dbf"));
  std::map<std::string, std::string> before = Snapshot();
  Outcome second = RunOnce();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.console, first.console);
  std::map<std::string, std::string> after = Snapshot();
  for (const auto& [name, bytes] : before) {
    // Only the tables are compared byte for byte here; indexes, memo files and lists are passed
    // over.
    if (fs::path(name).extension() != ".dbf") continue;
    // EXPECT_TRUE keeps a mismatch from printing two whole binary tables.
    EXPECT_TRUE(after[name] == bytes) << name << " differs in the second run";
  }

  if (!CheckerAvailable()) GTEST_SKIP() << kChecker << " or python3 not found";
  EXPECT_EQ(CheckerFindings(), "");
}

}  // namespace
}  // namespace patdb::run
