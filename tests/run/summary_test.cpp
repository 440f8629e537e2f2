// The run summary over small fixture folders: a whole run in process, the
// facts read back from the folder it leaves, and the lines they give.
// Also: reading the facts back changes no file, and the program prints the
// summary on standard error only, unless --quiet.
#include "run/summary.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "report/run_summary.h"
#include "run/run.h"
#include "run/run_state.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// A page of the layout the reading knows: number, date with its year five
// lines above the title, one inventor.
std::string Page(const std::string& number, const std::string& date = "April 4, 2006",
                 bool inventors = true) {
  std::string page = "<HTML><HEAD><TITLE>United States Patent: " + number +
                     "</TITLE></HEAD><BODY>\n<TABLE><TR><TD ALIGN=RIGHT><B>\n" + date +
                     "\n</B></TD></TR>\n</TABLE>\n<HR>\n<BR>\n<font size=+1>Bottle cap\n"
                     "</font><BR>\n";
  if (inventors) {
    page +=
        "<TABLE> <TR> <TH>Inventors:</TH> <TD>\n <B>Moss; Ivy</B> (Delft, <B>NL</B>) </TD>"
        " </TR>\n</TABLE>\n";
  }
  return page + "</BODY></HTML>\n";
}

// A page as an earlier run's copy holds it: CR LF line ends.
std::string Copy(const std::string& page) {
  std::string copy;
  for (char c : page) copy += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return copy;
}

const std::string kWrote =
    "the tables ti, inv, ass, usclass, patref, litref, words, temp2 and temp with their memo and"
    " index files, list.txt and cit_inv.txt\n";

struct Outcome {
  int status = -1;
  std::string console, errors, summary;
};

// One unattended run in the working directory, then its summary.
Outcome RunAndSum(text::FileSystem& files) {
  std::ostringstream out, errors;
  std::istringstream answers;
  Outcome outcome;
  {
    RunState state(files, out, errors, answers, false);
    outcome.status = MAIN(state, errors);
  }
  outcome.console = out.str();
  outcome.errors = errors.str();
  outcome.summary =
      report::RunSummary(GatherRunFacts(files, NamesInWorkingDirectory(), outcome.status));
  return outcome;
}

struct Case {
  const char* name;
  std::map<std::string, std::string> folder;
  std::function<void(test_support::FaultyFileSystem&)> faults;
  std::string summary;
};

TEST(RunSummaryOfFolders, EachCaseGivesItsLines) {
  const std::vector<Case> cases = {
      {"ordinary folder",
       {{"r1.htm", Page("7300001")}, {"r2.htm", Page("7300002")}},
       nullptr,
       "patdb: read 2 pages: r1.htm, r2.htm\npatdb: wrote r1.txt, r2.txt, " + kWrote},
      {"pages in UTF-8",
       {{"r1.htm", Page("7300001") + "Parr\xC3\xBC"
                                     "ck\n"},
        {"r2.htm", Page("7300002") + "Parr\xFC"
                                     "ck\n"},
        {"r3.htm", "<meta charset=\"utf-8\">" + Page("7300003")}},
       nullptr,
       "patdb: read 3 pages: r1.htm ... r3.htm\n"
       "patdb: 2 pages are written in UTF-8 (the tables keep the bytes as they stand; the "
       "export converts them): r1.htm, r3.htm\n"
       "patdb: wrote r1.txt ... r3.txt, " +
           kWrote},
      {"empty folder",
       {},
       nullptr,
       "patdb: read no page: the folder holds no r1.htm\npatdb: wrote " + kWrote},
      {"a gap",
       {{"r1.htm", Page("7300001")},
        {"r2.htm", Page("7300002")},
        {"r4.htm", Page("7300004")},
        {"r5.htm", Page("7300005")},
        {"r07.htm", Page("7300007")}},  // no page name of the run
       nullptr,
       "patdb: read 2 pages: r1.htm, r2.htm\n"
       "patdb: r3.htm is missing: pages r4.htm, r5.htm were not read (number the pages without a "
       "gap)\n"
       "patdb: wrote r1.txt, r2.txt, " +
           kWrote},
      {"stale copies",
       {{"r1.htm", Page("7300001")},
        {"r2.txt", Copy(Page("7000002"))},
        {"r3.txt", Copy(Page("7000003", "no year"))},
        {"r5.txt", Copy(Page("7000005"))}},
       nullptr,
       "patdb: read 1 page: r1.htm\n"
       "patdb: 2 copies without a page beside them read as pages: r2.txt, r3.txt (left from an "
       "earlier run: remove old copies together with their pages)\n"
       "patdb: 1 page of a layout the reading does not recognise (no title line, or a date without "
       "a year): r3.txt; try --any-layout\n"
       "patdb: wrote r1.txt, " +
           kWrote},
      {"pages named otherwise",
       {{"7300001.htm", Page("7300001")},
        {"7300002.HTML", Page("7300002")},
        {"r2.txt.htm~", "x"},
        {"notes.txt", "x"}},
       nullptr,
       "patdb: read no page: the folder holds no r1.htm\n"
       "patdb: the folder holds 2 pages (.htm, .html) named otherwise; only r1.htm, r2.htm, ... "
       "are "
       "read: give them those names with \"patdb number FILE...\", for example \"patdb number "
       "*.htm\"\n"
       "patdb: wrote " +
           kWrote},
      {"unrecognised pages and pages without inventors",
       {{"r1.htm", Page("7300001")},
        {"r2.htm", "Three lines\nof plain text,\nno marker at all\n"},
        {"r3.htm", Page("7300003", "Date unknown")},
        {"r4.htm", Page("7300004", "May 6, 2008", false)},
        {"r5.htm", ""}},
       nullptr,
       "patdb: read 5 pages: r1.htm ... r5.htm\n"
       "patdb: 3 pages of a layout the reading does not recognise (no title line, or a date "
       "without a year): r2.htm, r3.htm, r5.htm; try --any-layout\n"
       "patdb: 3 pages without inventors: r2.htm, r4.htm, r5.htm\n"
       "patdb: wrote r1.txt ... r5.txt, " +
           kWrote},
      {"an unreadable page",
       {{"r1.htm", Page("7300001")}, {"r2.htm", Page("7300002")}},
       [](test_support::FaultyFileSystem& files) { files.FailOpen("r2.htm", EACCES); },
       "patdb: read 2 pages: r1.htm, r2.htm\n"
       "patdb: 1 page could not be read and gave an empty record: r2.htm (Permission denied)\n"
       "patdb: wrote r1.txt, r2.txt, " +
           kWrote},
      {"a page whose bytes cannot be read",
       {{"r1.htm", Page("7300001")}, {"r2.htm", Page("7300002")}},
       [](test_support::FaultyFileSystem& files) { files.FailReads("r1.htm", EIO); },
       "patdb: read 2 pages: r1.htm, r2.htm\n"
       "patdb: 1 page could not be read and gave an empty record: r1.htm (Input/output error)\n"
       "patdb: wrote r1.txt, r2.txt, " +
           kWrote},
      {"a list that could not be written",
       {{"r1.htm", Page("7300001")}},
       [](test_support::FaultyFileSystem& files) { files.FailCreate("list0.txt", ENOSPC); },
       "patdb: read 1 page: r1.htm\n"
       "patdb: the run did not complete: see the messages above\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchDir dir;
    for (const auto& [name, bytes] : c.folder) WriteFile(name, bytes);
    test_support::FaultyFileSystem files;
    if (c.faults) c.faults(files);
    Outcome run = RunAndSum(files);
    EXPECT_EQ(run.summary, c.summary) << run.errors;
  }
}

// Every file of the folder, tables without their date bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    files[name] = ReadFile(name);
  }
  return files;
}

TEST(RunSummaryOfFolders, ReadingTheFactsBackChangesNoFile) {
  test_support::ScratchDir dir;
  WriteFile("r1.htm", Page("7300001"));
  WriteFile("r2.htm", "no marker\n");
  std::unique_ptr<text::FileSystem> files = text::NewPosixFileSystem();
  Outcome run = RunAndSum(*files);
  ASSERT_EQ(run.status, 0);
  const auto before = Snapshot();
  report::RunFacts facts = GatherRunFacts(*files, NamesInWorkingDirectory(), 0);
  EXPECT_EQ(facts.unrecognised, std::vector<int64_t>{2});
  EXPECT_TRUE(Snapshot() == before) << "reading the facts back changed a file";
}

struct ProgramRun {
  int status = -1;
  std::string out, err, dump;
};

// The program in a fresh copy of the folder, standard input from /dev/null.
ProgramRun RunProgram(const std::string& arguments,
                      const std::map<std::string, std::string>& pages) {
  test_support::ScratchDir dir;
  fs::create_directory("pages");
  for (const auto& [name, bytes] : pages) WriteFile("pages/" + name, bytes);
  std::string command = std::string("'") + PATDB_BINARY + "' " + arguments +
                        " -C pages </dev/null >stdout.txt 2>stderr.txt";
  int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile("stdout.txt");
  run.err = ReadFile("stderr.txt");
  run.dump = testing::DumpFolder("pages");
  return run;
}

TEST(RunSummaryOfProgram, OnStandardErrorOnlyAndDroppedByQuiet) {
  const std::map<std::string, std::string> pages = {{"r1.htm", Page("7300001")},
                                                    {"r3.htm", Page("7300003")}};
  ProgramRun plain = RunProgram("", pages);
  ProgramRun quiet = RunProgram("--quiet", pages);
  ProgramRun short_quiet = RunProgram("-q", pages);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err,
            "patdb: read 1 page: r1.htm\n"
            "patdb: r2.htm is missing: page r3.htm was not read (number the pages without a gap)\n"
            "patdb: wrote r1.txt, " +
                kWrote + "patdb: located 1 inventor entry: 1 at a city\n");
  EXPECT_EQ(plain.out, "7300001\nx\nDelft, NL\n\n");
  for (const ProgramRun* run : {&quiet, &short_quiet}) {
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->err, "");
    EXPECT_EQ(run->out, plain.out);
    EXPECT_EQ(run->dump, plain.dump);
  }
}

// A default run over a folder that an --any-layout run left says that
// its tables replace that reading; a run of the same reading says nothing.
TEST(RunSummaryOfProgram, SaysWhenADefaultRunReplacesAnyLayoutTables) {
  test_support::ScratchDir dir;
  fs::create_directory("pages");
  WriteFile("pages/r1.htm", Page("7300001"));
  auto run = [](const std::string& arguments) {
    const std::string command = std::string("'") + PATDB_BINARY + "' " + arguments +
                                " -C pages </dev/null >/dev/null 2>stderr.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << arguments;
    return ReadFile("stderr.txt");
  };
  const std::string replaces = "replace those of the earlier run with --any-layout";
  EXPECT_EQ(run("--any-layout").find(replaces), std::string::npos);
  EXPECT_NE(run("").find(replaces), std::string::npos);
  EXPECT_EQ(run("").find(replaces), std::string::npos);
}

}  // namespace
}  // namespace patdb::run
