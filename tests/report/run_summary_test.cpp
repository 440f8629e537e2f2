// The wording of the run summary, from facts laid out by hand: numbers
// and plurals, the first few names and the count of the rest, how a page
// is named (its .htm, or the stale copy it was read from), and lines that
// appear only when they have something to say.
#include "report/run_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace patdb::report {
namespace {

// The fixed end of the line on written files. The names of the page copies go before it, so with
// no page converted the line begins at "the tables" directly. It closes with its own newline, so
// an expected later line, such as the time, is appended straight after it.
const std::string kWrote =
    "the tables ti, inv, ass, usclass, patref, litref, words, temp2 and temp with their memo and"
    " index files, list.txt and cit_inv.txt\n";

// One row of the table test. The summary is compared whole, so a row fixes the order of the lines
// as well as their words; name only labels a failure.
struct Case {
  const char* name;
  RunFacts facts;
  std::string summary;
};

// The two counts differ on purpose in some cases. Equal counts are an ordinary run, more parsed
// than converted means that stale copies were read too, and fewer means that a copy could not be
// made. All other facts keep their defaults, for which no extra line is expected.
RunFacts Read(int64_t converted, int64_t parsed) {
  RunFacts facts;
  facts.pages_converted = converted;
  facts.pages_parsed = parsed;
  return facts;
}

TEST(RunSummaryTest, LinesForEachKindOfFact) {
  std::vector<Case> cases;
  cases.push_back(
      {"one page", Read(1, 1), "patdb: read 1 page: r1.htm\npatdb: wrote r1.txt, " + kWrote});
  cases.push_back({"two pages", Read(2, 2),
                   "patdb: read 2 pages: r1.htm, r2.htm\npatdb: wrote r1.txt, r2.txt, " + kWrote});
  cases.push_back({"no page", Read(0, 0),
                   "patdb: read no page: the folder holds no r1.htm\npatdb: wrote " + kWrote});
  {
    RunFacts f = Read(0, 0);
    // One page under another name is enough for the hint, which stands between the line on pages
    // read and the line on files written.
    f.pages_named_otherwise = 1;
    cases.push_back({"a page named otherwise", f,
                     "patdb: read no page: the folder holds no r1.htm\n"
                     "patdb: the folder holds 1 page (.htm, .html) named otherwise; only r1.htm, "
                     "r2.htm, ... are read: give them those names with \"patdb number FILE...\", "
                     "for example \"patdb number *.htm\"\n"
                     "patdb: wrote " +
                         kWrote});
  }
  {
    // Pages 1 to 3 come from .htm files and 4 and 5 only from copies. A number up to 3 is
    // therefore named .htm and a higher one .txt: of the unrecognised 2 and 5, the names are
    // r2.htm and r5.txt. The last line still ends at r3.txt, since this run did not write r4.txt
    // and r5.txt.
    RunFacts f = Read(3, 5);
    f.unrecognised = {2, 5};
    f.without_inventors = {4};
    cases.push_back(
        {"stale copies, named as copies where they stand for a page", f,
         "patdb: read 3 pages: r1.htm ... r3.htm\n"
         "patdb: 2 copies without a page beside them read as pages: r4.txt, r5.txt (left from an "
         "earlier run: remove old copies together with their pages)\n"
         "patdb: 2 pages of a layout the reading does not recognise (no title line, or a date "
         "without a year): r2.htm, r5.txt; try --any-layout\n"
         "patdb: 1 page without inventors: r4.txt\n"
         "patdb: wrote r1.txt ... r3.txt, " +
             kWrote});
  }
  {
    RunFacts f = Read(30, 30);
    // Seven numbers give five names and 7 - 5 = 2 more. The line on unreadable pages is expected
    // before this one, whatever the order in which the facts are set.
    f.unrecognised = {1, 2, 3, 4, 5, 6, 7};
    f.unreadable = {{8, "Permission denied"}, {9, "Input/output error"}};
    cases.push_back({"the first five named, the rest counted", f,
                     "patdb: read 30 pages: r1.htm ... r30.htm\n"
                     "patdb: 2 pages could not be read and gave an empty record: r8.htm "
                     "(Permission denied), r9.htm (Input/output error)\n"
                     "patdb: 7 pages of a layout the reading does not recognise (no title line, "
                     "or a date without a year): r1.htm, r2.htm, r3.htm, r4.htm, r5.htm and 2 "
                     "more; try --any-layout\n"
                     "patdb: wrote r1.txt ... r30.txt, " +
                         kWrote});
  }
  // With one page parsed, the copy that failed is the next one, 1 + 1 = 2, hence r2.txt. The line
  // on written files still follows the three pages converted.
  cases.push_back({"a copy that could not be made", Read(3, 1),
                   "patdb: read 3 pages: r1.htm ... r3.htm\n"
                   "patdb: only r1.txt was read into the tables: r2.txt could not be made\n"
                   "patdb: wrote r1.txt ... r3.txt, " +
                       kWrote});
  {
    RunFacts f = Read(2, 2);
    // The line on written files is replaced, not followed, by the pointer to the messages, so a
    // broken run does not list files as written.
    f.completed = false;
    cases.push_back({"a run that did not complete", f,
                     "patdb: read 2 pages: r1.htm, r2.htm\n"
                     "patdb: the run did not complete: see the messages above\n"});
  }
  {
    RunFacts f = Read(1, 1);
    // Shown with one decimal, 12.345 becomes 12.3. The cases that leave seconds alone expect no
    // line on time.
    f.seconds = 12.345;
    cases.push_back(
        {"the time, at a terminal only", f,
         "patdb: read 1 page: r1.htm\npatdb: wrote r1.txt, " + kWrote + "patdb: took 12.3 s\n"});
  }
  {
    RunFacts f = Read(1, 1);
    // Each entry holds the place, the field, the value as stored and the true count. The numbers
    // are texts and are printed as they stand, so the asterisks of a sum too wide come through
    // unchanged.
    f.count_overflows = {{"Tokyo, JP", "FWORDCOUNT", "1783.5", "11783.5"},
                         {"Osaka, JP", "WORDCOUNT", "******", "1000000"}};
    cases.push_back({"counts past their fields' widths, each named", f,
                     "patdb: read 1 page: r1.htm\npatdb: wrote r1.txt, " + kWrote +
                         "patdb: 2 counts of words passed the width of their field; words.dbf "
                         "holds there the value the format keeps (a sum too wide is stored as "
                         "asterisks, which the next addition reads as 0), not the true count "
                         "from inv and ti.NRINV:\n"
                         "patdb:   Tokyo, JP: FWORDCOUNT 1783.5 in words.dbf, true count "
                         "11783.5\n"
                         "patdb:   Osaka, JP: WORDCOUNT ****** in words.dbf, true count "
                         "1000000\n"});
  }
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one differed.
    EXPECT_EQ(RunSummary(c.facts), c.summary) << c.name;
  }
}

TEST(RunSummaryTest, TheGapNamesThePagesNotRead) {
  struct Gap {
    // The numbers of the pages that exist behind the missing one, in rising order.
    std::vector<int64_t> beyond;
    const char* line;
  };
  // The rows cover each form of the list: a single page with "was", two pages named in full, an
  // unbroken run of eight shortened to its ends, and seven pages with holes between them, of which
  // five are named and 7 - 5 = 2 counted.
  for (const Gap& g : std::vector<Gap>{
           {{3}, "page r3.htm was not read"},
           {{3, 4}, "pages r3.htm, r4.htm were not read"},
           {{3, 4, 5, 6, 7, 8, 9, 10}, "pages r3.htm ... r10.htm were not read"},
           {{3, 5, 7, 9, 11, 13, 40},
            "pages r3.htm, r5.htm, r7.htm, r9.htm, r11.htm and 2 more were not read"},
       }) {
    // One page read makes r2.htm the missing one in each row, which is why the lists begin at 3.
    RunFacts f = Read(1, 1);
    f.pages_beyond_gap = g.beyond;
    EXPECT_EQ(RunSummary(f),
              "patdb: read 1 page: r1.htm\npatdb: r2.htm is missing: " + std::string(g.line) +
                  " (number the pages without a gap)\npatdb: wrote r1.txt, " + kWrote);
  }
}

}  // namespace
}  // namespace patdb::report
