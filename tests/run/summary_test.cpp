// The run summary: the lines that facts give for each way a run ends, and
// over small fixture folders a whole run in process, with the facts it
// notes of itself and the lines they give.  Also: the run opens no page
// twice for its summary, and the program prints the summary on standard
// error only, unless --quiet.
#include "run/summary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/run_state.h"
#include "support/faulty_file_system.h"
#include "support/forwarding.h"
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
  // The date must stay on the fifth line above "Bottle cap": a line break added or removed between
  // the two moves it away from where the reading looks. A date without a year, such as "Date
  // unknown", turns the same page into one of an unrecognised layout.
  std::string page = "<HTML><HEAD><TITLE>United States Patent: " + number +
                     "</TITLE></HEAD><BODY>\n<TABLE><TR><TD ALIGN=RIGHT><B>\n" + date +
                     "\n</B></TD></TR>\n</TABLE>\n<HR>\n<BR>\n<font size=+1>Bottle cap\n"
                     "</font><BR>\n";
  // Leaving this table out gives a page that the summary lists as without inventors, unless it is
  // a grant from before 1976: in the case with pages.csv, r4.htm is listed so and r6.htm is not.
  if (inventors) {
    page +=
        "<TABLE> <TR> <TH>Inventors:</TH> <TD>\n <B>Moss; Ivy</B> (Delft, <B>NL</B>) </TD>"
        " </TR>\n</TABLE>\n";
  }
  return page + "</BODY></HTML>\n";
}

// A page as an earlier run's copy holds it: CR LF line ends.
std::string Copy(const std::string& page) {
  // Works byte by byte, so "a\nb\n" becomes "a\r\nb\r\n" and other bytes pass unchanged. Both arms
  // of the conditional are built as strings because it needs one common type.
  std::string copy;
  for (char c : page) copy += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return copy;
}

// The end of the "wrote" line, after the names of the copies. It must end in exactly one line
// break and stand above kWroteAnyLayout, which cuts off the last character to go on with the
// sentence and is initialised after it, in the order of the file.
const std::string kWrote =
    "the tables ti, inv, ass, usclass, patref, litref, words, temp2 and temp with their memo and"
    " index files, list.txt and cit_inv.txt\n";

// The same line of a run with --any-layout, which writes more tables.
const std::string kWroteAnyLayout =
    kWrote.substr(0, kWrote.size() - 1) +
    ", and the tables of --any-layout cpcclass, intclass, applicant, details, related and "
    "priority\n";

// What a test can check after one run in process: the exit status, what was printed as errors, the
// facts noted and the lines made from them. The status starts at -1, so it cannot pass for a
// success before the run has set it.
struct Outcome {
  int status = -1;
  std::string errors, summary;
  RunFacts facts;
};

// One unattended run in the working directory, as the program makes it,
// then its summary; `wrap` puts a file system between the run and its
// staged folder.
Outcome RunAndSum(bool any_layout = false,
                  std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> wrap = {}) {
  std::ostringstream out, errors;
  // Holds no text, so a question put to it would meet the end of input at once instead of waiting.
  std::istringstream answers;
  RunSetup setup;
  setup.any_layout = any_layout;
  // With the default argument this stays an empty function, and no file system is put in between.
  // A wrapper may capture its caller's variables by reference, since they outlive this call.
  setup.wrap_files = std::move(wrap);
  Outcome outcome;
  // The run fills the facts through the pointer, so the summary can be made only after it has
  // returned.
  outcome.status = RunFolder(setup, out, errors, answers, false, &outcome.facts);
  outcome.errors = errors.str();
  // The lines of other steps (the located places) are their units' to
  // test; these cases are about the pages.
  outcome.facts.notes.clear();
  // Must follow the clearing of the notes: each note becomes a line of its own before the "wrote"
  // line, and the exact comparisons of the callers would fail on it.
  outcome.summary = RunSummary(outcome.facts);
  return outcome;
}

// The lines of facts for each way a run can end, and the advice that
// depends on the facts alone.
TEST(RunSummaryLines, EachEndingAndAdvice) {
  // The facts of a run without trouble, where every page found was copied and parsed. 3 gives
  // "r1.htm ... r3.htm", 1 gives "r1.htm", and 0 gives "read no page" with no copies named in the
  // "wrote" line.
  auto completed = [](int64_t found) {
    RunFacts facts;
    facts.ending = RunEnding::kCompleted;
    facts.pages_found = facts.pages_copied = facts.pages_parsed = found;
    return facts;
  };
  struct Case {
    const char* name;
    // Alters facts that start at their defaults. Cases built on completed() assign the whole
    // object first, so their own changes have to come after that or be lost.
    std::function<void(RunFacts&)> make;
    std::string summary;
  };
  // The lambdas that capture by reference use completed() above, which lives as long as this table
  // does.
  const std::vector<Case> cases = {
      {"refused",
       [](RunFacts& f) {
         // No folder is set here, so the line says "."; the 3000 pages found do not show, because
         // none was read.
         f.ending = RunEnding::kRefused;
         f.pages_found = 3000;
       },
       "patdb: the run did not start: no page was read and no file in . was changed\n"},
      {"stopped",
       [](RunFacts& f) {
         // The signal and the 102 pages parsed before the stop leave no trace in the line, which
         // tells only what became of the folder. It names the folder given in the facts, here
         // "pages".
         f.ending = RunEnding::kStopped;
         f.signal = 2;
         f.pages_found = 3000;
         f.pages_parsed = 102;
         f.folder = "pages";
       },
       "patdb: the run was stopped before it completed: no table was written and no file in "
       "pages was changed\n"},
      {"failed on a full disk",
       [](RunFacts& f) {
         // The failure text is set between a colon and a semicolon; when it is empty, as in the
         // next case, the colon goes too.
         f.ending = RunEnding::kFailed;
         f.pages_found = 30;
         f.failure = "could not write r17.txt: the disk is full";
       },
       "patdb: the run failed: could not write r17.txt: the disk is full; no table was written "
       "and no file in . was changed\n"},
      {"failed without a word of why", [](RunFacts& f) { f.ending = RunEnding::kFailed; },
       "patdb: the run failed; no table was written and no file in . was changed\n"},
      {"failed after the commit began",
       [](RunFacts& f) {
         // commit_begun alone changes the last clause: from then on the line may no longer say
         // that no file was changed.
         f.ending = RunEnding::kFailed;
         f.failure = "could not put the new files in place: put list.txt in place (Is a directory)";
         f.commit_begun = true;
       },
       "patdb: the run failed: could not put the new files in place: put list.txt in place (Is a "
       "directory); some files in . are new and the others old until the next run completes "
       "them\n"},
      {"no advice the run took already",
       [&](RunFacts& f) {
         // The 2 is the number of a page and comes out as r2.htm. Since any_layout is set, the
         // line drops "try --any-layout" and says that this reading failed on the page as well.
         f = completed(3);
         f.any_layout = true;
         f.unrecognised = {2};
       },
       "patdb: read 3 pages: r1.htm ... r3.htm\n"
       "patdb: 1 page of a layout that --any-layout does not recognise either (no title line, or "
       "a date without a year): r2.htm\n"
       "patdb: wrote r1.txt ... r3.txt, " +
           kWroteAnyLayout},
      {"the user's names beside the keys, and a note of another step",
       [&](RunFacts& f) {
         // User names are keyed by page number: 12 has one, so it reads "r12.htm (7654321.htm)",
         // while 13 has none and stands alone. The note comes after the lines on pages and before
         // the "wrote" line.
         f = completed(13);
         f.without_inventors = {12, 13};
         f.user_names = {{12, "7654321.htm"}};
         f.notes = {"a line of another step"};
       },
       "patdb: read 13 pages: r1.htm ... r13.htm\n"
       "patdb: 2 pages without inventors: r12.htm (7654321.htm), r13.htm\n"
       "patdb: a line of another step\n"
       "patdb: wrote r1.txt ... r13.txt, " +
           kWrote},
      {"counts past their fields' widths, each named after the files",
       [&](RunFacts& f) {
         // Each entry gives the place, the field, the value the table holds and the true count.
         // Both held values are six characters wide and both true counts seven: 11783.5 loses its
         // leading digit and leaves 1783.5, while 1000000 leaves asterisks. The lines follow
         // "wrote" because they speak of a table just written.
         f = completed(1);
         f.count_overflows = {{"Tokyo, JP", "FWORDCOUNT", "1783.5", "11783.5"},
                              {"Osaka, JP", "WORDCOUNT", "******", "1000000"}};
       },
       "patdb: read 1 page: r1.htm\npatdb: wrote r1.txt, " + kWrote +
           "patdb: 2 counts of words passed the width of their field; words.dbf holds there the "
           "value the format keeps (a sum too wide is stored as asterisks, which the next "
           "addition reads as 0), not the true count from inv and ti.NRINV:\n"
           "patdb:   Tokyo, JP: FWORDCOUNT 1783.5 in words.dbf, true count 11783.5\n"
           "patdb:   Osaka, JP: WORDCOUNT ****** in words.dbf, true count 1000000\n"},
      {"a first page that is no page",
       [&](RunFacts& f) {
         // Page 1 itself is the missing one, so the reason in first_missing joins the "read no
         // page" line instead of giving a line about a gap.
         f = completed(0);
         f.first_missing = MissingPage::kBrokenLink;
       },
       "patdb: read no page: r1.htm is a link to no file\npatdb: wrote " + kWrote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh facts for each case, so that nothing set by one reaches the next.
    RunFacts facts;
    c.make(facts);
    EXPECT_EQ(RunSummary(facts), c.summary);
  }
}

// One folder and the exact summary its run must give. any_layout stands last with a default, so a
// row that does not need it can leave it out.
struct FolderCase {
  const char* name;
  // File names with their bytes. Where a byte is written as a hex escape before a letter that is
  // also a hex digit, the literal is split: "\xBC" followed directly by "ck" would take the c into
  // the escape.
  std::map<std::string, std::string> folder;
  // Sets which file operations fail, or is null for none. A page that cannot be opened or read
  // still counts as read and gives an empty record, while a copy that cannot be created fails the
  // whole run.
  std::function<void(test_support::FaultyFileSystem&)> faults;
  // Names from pages.csv show without their folder, and only for pages a line speaks of:
  // "saved/notes, old.htm" gives "r2.htm (notes, old.htm)", and 7300001.htm does not appear
  // because nothing is said of r1.htm.
  std::string summary;
  bool any_layout = false;
};

// In the UTF-8 case r1.htm counts for its bytes C3 BC and r3.htm for its declaration, though it is
// plain ASCII; r2.htm has a lone FC, which is not valid UTF-8, and is not listed.
TEST(RunSummaryOfFolders, EachCaseGivesItsLines) {
  // In the case of old copies, copying stops at the missing r2.htm, but reading goes on through
  // r2.txt to r6.txt and ends where there is no r7.txt, so r8.txt goes unmentioned. The layout
  // line names r3.txt, not r3.htm, because the old copy without a year is what was read. Only
  // r1.txt is reported as written.
  const std::vector<FolderCase> cases = {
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
      // An earlier run's copies r1.txt ... r6.txt, then r2.htm and r6.htm
      // deleted: only the copies whose page is gone are named as such.
      {"old copies with and without their pages",
       {{"r1.htm", Page("7300001")},
        {"r2.txt", Copy(Page("7000002"))},
        {"r3.htm", Page("7300003")},
        {"r3.txt", Copy(Page("7000003", "no year"))},
        {"r4.htm", Page("7300004")},
        {"r4.txt", Copy(Page("7000004"))},
        {"r5.htm", Page("7300005")},
        {"r5.txt", Copy(Page("7000005"))},
        {"r6.txt", Copy(Page("7000006"))},
        {"r8.txt", Copy(Page("7000008"))}},
       nullptr,
       "patdb: read 1 page: r1.htm\n"
       "patdb: r2.htm is missing: pages r3.htm ... r5.htm were not copied, and their copies left "
       "from an earlier run were read instead (number the pages without a gap)\n"
       "patdb: 2 copies whose page is missing were read as pages: r2.txt, r6.txt (left from an "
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
       "are read: give them those names with \"patdb number FILE...\", for example \"patdb number "
       "--sort natural *.htm\"\n"
       "patdb: wrote " +
           kWrote},
      {"pages of every kind, named by pages.csv",
       {{"r1.htm", Page("7300001")},
        {"r2.htm", "Three lines\nof plain text,\nno marker at all\n"},
        {"r3.htm", Page("7300003", "Date unknown")},
        {"r4.htm", Page("7300004", "May 6, 2008", false)},
        {"r5.htm", ""},
        {"r6.htm", Page("3113620", "December 10, 1963", false)},
        // A patent page whose title line the default reading misses.
        {"r7.htm", "<html><head><title>United States Patent: 7300007</title>\n"},
        {"pages.csv",
         "NR,FILE\r\nn1,7300001.htm\r\nn2,\"saved/notes, old.htm\"\r\nn4,7300004.htm\r\n"}},
       nullptr,
       "patdb: read 7 pages: r1.htm ... r7.htm\n"
       "patdb: 2 pages are not a patent full-text page (no patent number): r2.htm (notes, "
       "old.htm), "
       "r5.htm\n"
       "patdb: 1 page of a grant from before 1976, which the full-text pages show without its text "
       "(only the number, date and classes were read): r6.htm\n"
       "patdb: 2 pages of a layout the reading does not recognise (no title line, or a date "
       "without a year): r3.htm, r7.htm; try --any-layout\n"
       "patdb: 2 pages without inventors: r4.htm (7300004.htm), r7.htm\n"
       "patdb: wrote r1.txt ... r7.txt, " +
           kWrote},
      {"an unrecognised page under --any-layout",
       {{"r1.htm", Page("7300001", "Date unknown")}},
       nullptr,
       "patdb: read 1 page: r1.htm\n"
       "patdb: 1 page of a layout that --any-layout does not recognise either (no title line, or "
       "a date without a year): r1.htm\n"
       "patdb: wrote r1.txt, " +
           kWroteAnyLayout,
       true},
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
      // The first failure is named, not the first copy.
      {"a copy that could not be written",
       {{"r1.htm", Page("7300001")}, {"r2.htm", Page("7300002")}, {"r3.htm", Page("7300003")}},
       [](test_support::FaultyFileSystem& files) { files.FailCreate("r3.txt", ENOSPC); },
       "patdb: the run failed: could not write r3.txt: the disk is full; no table was written and "
       "no file in . was changed\n"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and before the files, whose names are relative; it has to last until
    // the run is over.
    test_support::ScratchDir dir;
    for (const auto& [name, bytes] : c.folder) WriteFile(name, bytes);
    Outcome run = RunAndSum(c.any_layout, [&c](text::FileSystem& staged) {
      auto files = std::make_shared<test_support::FaultyFileSystem>(staged);
      // The faults are set before the run receives the file system, so they hold from its first
      // access. The test for null is needed because calling an empty function throws.
      if (c.faults) c.faults(*files);
      return files;
    });
    // The status is not compared, since the table mixes runs that complete with one that fails;
    // the ending shows in the summary. The error text is printed only on a mismatch.
    EXPECT_EQ(run.summary, c.summary) << run.errors;
  }
}

// What stands under the first missing page's name is named for what it
// is: the run reads only regular files, and links to them.
TEST(RunSummaryOfFolders, NamesWhatStandsInPlaceOfAPage) {
  struct Entry {
    const char* name;
    // Called inside the scratch folder, after the pages are written. What it makes takes the place
    // of r2.htm.
    std::function<void()> make;
    const char* line;
  };
  // Opening a FIFO for reading waits for a writer, and none comes here, so the run has to tell
  // what kind of entry it is without such an open. An assertion that fails inside a lambda leaves
  // only the lambda, not the test.
  const std::vector<Entry> entries = {
      {"a directory", [] { fs::create_directory("r2.htm"); },
       "patdb: r2.htm is a directory, not a page: page r3.htm was not read"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("r2.htm", 0600), 0); },
       "patdb: r2.htm is no regular file: page r3.htm was not read"},
      {"a dangling link", [] { fs::create_symlink("gone.htm", "r2.htm"); },
       "patdb: r2.htm is a link to no file: page r3.htm was not read"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    test_support::ScratchDir dir;
    WriteFile("r1.htm", Page("7300001"));
    // Gives the line a page to name beyond the gap: "page r3.htm was not read".
    WriteFile("r3.htm", Page("7300003"));
    e.make();
    Outcome run = RunAndSum();
    // A gap in the numbers is reported but is no failure; the run completes with r1.htm alone.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.summary.find(std::string(e.line) + " (number the pages without a gap)\n"),
              std::string::npos)
        << run.summary;
  }
}

// A commit that fails says whether it had begun: before, no file changed;
// after, some are new until the next run completes them.
TEST(RunSummaryOfFolders, AFailedCommitSaysWhatItLeft) {
  // Both rounds put a directory where list.txt belongs, which a file cannot replace. They differ
  // in when it appears: before the commit begins, or at the step that renames list.txt.
  for (const char* step : {"replace", "rename"}) {
    SCOPED_TRACE(step);
    test_support::ScratchDir dir;
    WriteFile("r1.htm", Page("7300001"));
    std::ostringstream out, errors;
    std::istringstream answers;
    RunSetup setup;
    if (std::string(step) == "rename") {
      // Runs in the middle of the commit, so the check made before it has already passed and the
      // rename itself fails.
      setup.commit_step = [](std::string_view at) {
        if (at == "rename list.txt") fs::create_directory("list.txt");
      };
    } else {
      // Made while the run works: the commit finds it before it begins.
      class Blocking final : public test_support::ForwardingFileSystem {
       public:
        using ForwardingFileSystem::ForwardingFileSystem;
        std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override {
          // The creation of words.dbf serves as a moment when the run is under way. The directory
          // goes into the working folder, not the staged one, and a second call would do no harm:
          // create_directory accepts a directory that exists.
          if (name == "words.dbf") fs::create_directory("list.txt");
          return ForwardingFileSystem::Create(name, status);
        }
      };
      setup.wrap_files = [](text::FileSystem& staged) {
        return std::make_shared<Blocking>(staged);
      };
    }
    RunFacts facts;
    EXPECT_EQ(RunFolder(setup, out, errors, answers, false, &facts), 1);
    const std::string summary = RunSummary(facts);
    // A search backwards from position 0 can match only at the start, so this tests a prefix. The
    // reason that follows differs between the rounds and is left open.
    EXPECT_EQ(summary.rfind("patdb: the run failed: could not put the new files in place: ", 0), 0u)
        << summary;
    // The closing bracket ends the reason from the system, as in "(Is a directory); some files
    // ...", so the match ties the last clause to the failure text right before it.
    EXPECT_NE(summary.find(std::string(step) == "rename"
                               ? "); some files in . are new and the others old until the next "
                                 "run completes them\n"
                               : "); no table was written and no file in . was changed\n"),
              std::string::npos)
        << summary << errors.str();
    fs::remove("list.txt");
  }
}

// The summary is made from what the run noted: no page is opened a second
// time for it, whatever it has to say of the pages.
TEST(RunSummaryOfFolders, OpensNoPageAgain) {
  test_support::ScratchDir dir;
  WriteFile("r1.htm", Page("7300001"));
  // Not a patent page, so the summary has something to say of it, which is where a second look at
  // the page would be tempting.
  WriteFile("r2.htm", "no marker\n");
  std::map<std::string, int> opens;
  Outcome run = RunAndSum(false, [&opens](text::FileSystem& staged) {
    class Counting final : public test_support::ForwardingFileSystem {
     public:
      // Keeps a reference to the map of the test, so the counts can still be read once the run has
      // let go of this object.
      Counting(text::FileSystem& inner, std::map<std::string, int>& counts)
          : ForwardingFileSystem(inner), counts_(counts) {}
      std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
        // Counted before the call is passed on, so an open that fails counts too.
        ++counts_[std::string(name)];
        return ForwardingFileSystem::OpenRead(name, status);
      }

     private:
      std::map<std::string, int>& counts_;
    };
    return std::make_shared<Counting>(staged, opens);
  });
  ASSERT_EQ(run.status, 0) << run.errors;
  // Shows that the run did note a page to report; without it the counts below would prove little.
  EXPECT_EQ(run.facts.not_patent_pages, std::vector<int64_t>{2});
  // Exactly one: a page opened past this wrapper would read 0 here, since looking up an unknown
  // name adds it with 0, and the test would fail as well.
  EXPECT_EQ(opens["r1.htm"], 1);
  EXPECT_EQ(opens["r2.htm"], 1);
}

// What one run of the program left: its exit status, both output streams and, in dump, the
// folder's contents as text, so that two runs can be compared.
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
  // The path is quoted for the shell but the arguments are not, so they may be several words or
  // none. The output files lie beside "pages", not in it, which keeps them out of the dump.
  std::string command = std::string("'") + PATDB_BINARY + "' " + arguments +
                        " -C pages </dev/null >stdout.txt 2>stderr.txt";
  int raw = std::system(command.c_str());
  ProgramRun run;
  // std::system returns a wait status, not the exit code, so it has to be unpacked. -1 stands for
  // a shell that could not be started or did not exit normally, and no exit code equals it.
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile("stdout.txt");
  run.err = ReadFile("stderr.txt");
  run.dump = testing::DumpFolder("pages");
  return run;
}

TEST(RunSummaryOfProgram, OnStandardErrorOnlyAndDroppedByQuiet) {
  // The gap at r2.htm makes the summary carry a complaint as well as plain reports, so the quiet
  // runs show that both are dropped.
  const std::map<std::string, std::string> pages = {{"r1.htm", Page("7300001")},
                                                    {"r3.htm", Page("7300003")}};
  // Each call gets its own folder; in a shared one the later runs would find the tables and copies
  // of the first.
  ProgramRun plain = RunProgram("", pages);
  ProgramRun quiet = RunProgram("--quiet", pages);
  ProgramRun short_quiet = RunProgram("-q", pages);
  EXPECT_EQ(plain.status, 0);
  // The "located" line appears here because the program prints its notes, which RunAndSum clears.
  EXPECT_EQ(plain.err,
            "patdb: read 1 page: r1.htm\n"
            "patdb: r2.htm is missing: page r3.htm was not read (number the pages without a gap)\n"
            "patdb: located 1 inventor entry: 1 at a city\n"
            "patdb: wrote r1.txt, " +
                kWrote);
  // Compared whole, so a summary line that strayed to standard output would fail here.
  EXPECT_EQ(plain.out, "7300001\nx\nDelft, NL\n\n");
  for (const ProgramRun* run : {&quiet, &short_quiet}) {
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->err, "");
    // Quiet may change nothing but standard error: the output and the files left must equal those
    // of the plain run.
    EXPECT_EQ(run->out, plain.out);
    EXPECT_EQ(run->dump, plain.dump);
  }
}

// A default run over a folder that an --any-layout run left says that
// its tables replace that reading; a run of the same reading says nothing.
TEST(RunSummaryOfProgram, SaysWhenADefaultRunReplacesAnyLayoutTables) {
  // One folder for the three runs below, unlike RunProgram, since each depends on the tables the
  // one before it left.
  test_support::ScratchDir dir;
  fs::create_directory("pages");
  WriteFile("pages/r1.htm", Page("7300001"));
  auto run = [](const std::string& arguments) {
    const std::string command = std::string("'") + PATDB_BINARY + "' " + arguments +
                                " -C pages </dev/null >/dev/null 2>stderr.txt";
    // Expects rather than asserts, because an assertion cannot be used in a function that returns
    // a value. The redirection empties stderr.txt at each start, so the text returned is of this
    // run alone.
    EXPECT_EQ(std::system(command.c_str()), 0) << arguments;
    return ReadFile("stderr.txt");
  };
  const std::string replaces = "replace those of the earlier run with --any-layout";
  // The order of these three calls is the test: the first has no earlier tables to replace, the
  // second replaces those of --any-layout and says so, and the third finds tables of its own
  // reading and is silent.
  EXPECT_EQ(run("--any-layout").find(replaces), std::string::npos);
  EXPECT_NE(run("").find(replaces), std::string::npos);
  EXPECT_EQ(run("").find(replaces), std::string::npos);
}

}  // namespace
}  // namespace patdb::run
