// The command line through the built program: a wrong one gives its one
// error and a pointer to the help, each command has its help, and the
// folder may be named before a command as well as behind it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using patdb::test_support::ReadFile;
using patdb::test_support::WriteFile;

// The status stays -1 when the command gave no exit status, so it cannot be taken for a real one,
// which is never negative.
struct Result {
  int status = -1;
  std::string out, err;
};

// Runs the program through the shell and collects what it left. The arguments are not quoted, so
// the shell splits them into words. Input comes from /dev/null, so a run cannot wait for a
// terminal. The two output files go into the current folder and are overwritten by the next call,
// so a test makes its scratch folder first.
Result Patdb(const std::string& arguments) {
  const std::string command =
      std::string("'") + PATDB_BINARY + "' " + arguments + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  Result result;
  // std::system gives -1 when no child could be started, and otherwise a wait status, which holds
  // an exit code only after a normal exit. Both other cases become -1.
  result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFile("stdout.txt");
  result.err = ReadFile("stderr.txt");
  return result;
}

TEST(CommandLine, AWrongOneGivesItsErrorAndAPointerToTheHelp) {
  struct Case {
    const char* arguments;
    const char* error;
    const char* help;
  };
  // The pointer names the help of the command once one is given, even with the folder before it,
  // as in "-C . number --bogus"; errors outside a command point to the general help.
  const std::vector<Case> cases = {
      {"--bogus", "unknown argument '--bogus'", "patdb --help"},
      {"-j 0", "the number of threads must be a whole number from 1 to 1024, not '0'",
       "patdb --help"},
      {"-C", "-C needs a directory", "patdb --help"},
      {"number", "number: name the pages to number, for example: patdb number *.htm",
       "patdb number --help"},
      {"-C . number --bogus", "number: unknown option '--bogus'", "patdb number --help"},
      {"export xml out.xml", "unknown export format 'xml' (sqlite, csv, geojson or gpkg)",
       "patdb export --help"},
      {"map", "map needs a FILE", "patdb map --help"},
  };
  patdb::test_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = Patdb(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of the error output is compared, so a second message or a usage text behind the
    // two lines would fail the test.
    EXPECT_EQ(result.err, std::string("patdb: ") + c.error + "\npatdb: see \"" + c.help +
                              "\" for the command line\n");
  }
}

TEST(CommandLine, EachCommandHasItsHelp) {
  patdb::test_support::ScratchDir dir;
  // The blank at the end of an entry keeps "--help" a word of its own. The empty entry asks for
  // the general help, and the last one shows that help is given even though a.htm does not exist
  // in the scratch folder.
  const std::pair<const char*, const char*> commands[] = {
      {"", "Usage: patdb [-C DIR"},
      {"number ", "Usage: patdb number"},
      {"export ", "Usage: patdb export"},
      {"map ", "Usage: patdb map"},
      {"-C . number ", "Usage: patdb number"},
      {"number a.htm ", "Usage: patdb number"},
  };
  for (const auto& [command, usage] : commands) {
    SCOPED_TRACE(command);
    const Result result = Patdb(std::string(command) + "--help");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(result.out.rfind(usage, 0), 0u) << result.out;
  }
  // Behind "--" it is a page's name.
  const Result named = Patdb("number -- --help");
  // Status 1, not the 2 of a wrong command line: the arguments are valid, but no page of that name
  // exists here.
  EXPECT_EQ(named.status, 1) << named.err;
  EXPECT_EQ(named.out, "");
}

// `patdb -C DIR export ...` is `patdb export ... -C DIR`, and so for number.
TEST(CommandLine, TheFolderBeforeACommand) {
  patdb::test_support::ScratchDir dir;
  fs::create_directory("saved");
  WriteFile("saved/7300001.htm", "<HTML><TITLE>United States Patent: 7300001</TITLE>\n");
  // The page is named from the current folder, not from the one behind -C. The steps build on each
  // other: numbering makes r1.htm, the run reads it into tables, and the exports need those
  // tables. Hence ASSERT at each step.
  ASSERT_EQ(Patdb("-C saved number saved/7300001.htm").status, 0) << ReadFile("stderr.txt");
  EXPECT_TRUE(fs::exists("saved/r1.htm"));
  ASSERT_EQ(Patdb("-C saved -q").status, 0) << ReadFile("stderr.txt");
  ASSERT_EQ(Patdb("-C saved export csv before").status, 0) << ReadFile("stderr.txt");
  // The long form with "=" behind the command must reach the same folder as -C before it.
  ASSERT_EQ(Patdb("export csv behind --directory=saved").status, 0) << ReadFile("stderr.txt");
  ASSERT_EQ(Patdb("--directory saved export sqlite db.sqlite").status, 0) << ReadFile("stderr.txt");
  EXPECT_TRUE(fs::exists("saved/db.sqlite"));
  for (const char* table : {"ti.csv", "inv.csv", "words.csv"}) {
    SCOPED_TRACE(table);
    // Two empty texts would compare equal, so one side is first shown to hold something.
    EXPECT_FALSE(ReadFile(std::string("saved/before/") + table).empty());
    EXPECT_EQ(ReadFile(std::string("saved/before/") + table),
              ReadFile(std::string("saved/behind/") + table));
  }
}

}  // namespace
