#include "parse/header_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "schema/areas.h"
#include "support/scratch.h"

namespace patdb::parse {
namespace {

using Record = std::map<std::string, std::string>;

// The header blocks on their own, as the fields they give ("<none>" for
// an abstract the page lacks).
Record Header(const std::vector<std::string>& lines) {
  PageLines page(test_support::JoinLines(lines));
  IssueDate issued = ReadIssueDate(page);
  std::optional<std::string> abstract = Abstract(page);
  return {{"PATNR", PatentNumber(page)},
          {"DATE", issued.date},
          {"YEAR", std::to_string(issued.year.AsInteger())},
          {"TI", Title(page)},
          {"ABS", abstract.value_or("<none>")}};
}

// The page committed as the page key, and its ti record.
Record Committed(test_support::ParsingTables& t, const std::vector<std::string>& lines,
                 const std::string& page_key = "n1") {
  t.CommitLines(lines, page_key);
  for (const Record& r : t.Records(schema::Area::kTi)) {
    if (r.at("NR") == page_key) return r;
  }
  ADD_FAILURE() << "no ti record " << page_key;
  return {};
}

const std::vector<std::string> kPage7 = {
    "<HTML><HEAD>",
    "<TITLE>Document Number: 7654321</TITLE></HEAD>",
    "<BODY>",
    "<TABLE><TR><TD ALIGN=RIGHT>",
    "     May 5, 2001",
    "</TD></TR>",
    "</TABLE>",
    "<HR>",
    "<BR>",
    "<font size=+1>Gear wheel with a <B>hollow</B>",
    "   hub and bent spokes",
    "</font><BR>",
    "<CENTER><B>Abstract</B></CENTER>",
    "<P>   A gear wheel has a hollow hub.",
    "  Its spokes are bent.",
    "</P>",
};

TEST(HeaderFieldsTest, WorkedExample) {
  test_support::ParsingTables t;
  Record r = Committed(t, kPage7, "n7");
  EXPECT_EQ(r["NR"], "n7");
  EXPECT_EQ(r["PATNR"], "7654321");
  EXPECT_EQ(r["DATE"], "May 5, 2001");
  EXPECT_EQ(r["YEAR"], "2001");
  EXPECT_EQ(r["TI"], "Gear wheel with a hollow hub and bent spokes");
  EXPECT_EQ(r["ABS"], "   A gear wheel has a hollow hub. Its spokes are bent.");
  EXPECT_TRUE(t.op.errors.empty());
  EXPECT_EQ(Header(kPage7),
            (Record{{"PATNR", "7654321"},
                    {"DATE", "May 5, 2001"},
                    {"YEAR", "2001"},
                    {"TI", "Gear wheel with a hollow hub and bent spokes"},
                    {"ABS", "   A gear wheel has a hollow hub. Its spokes are bent."}}));
}

// From the second page on the index build leaves ti at another page's
// record; every later store of the page still goes into the page's own
// record, also for a key that begins like longer ones ("n1" and "n10").
TEST(HeaderFieldsTest, LaterStoresGoIntoThePagesOwnRecord) {
  test_support::ParsingTables t;
  for (int k = 1; k <= 12; ++k) {
    const std::string key = "n" + std::to_string(k);
    t.CommitLines(
        {"Inventors:", " <B>A</B> (X, NY)</TD>", "Appl. No.:", "", key, "<I>Attorney:</I> " + key},
        key);
  }
  for (const Record& r : t.Records(schema::Area::kTi)) {
    EXPECT_EQ(r.at("APPLNR"), r.at("NR"));
    EXPECT_EQ(r.at("ATTORN"), r.at("NR"));
    EXPECT_EQ(r.at("NRINV"), "1") << r.at("NR");
  }
}

TEST(HeaderFieldsTest, EmptyPageStillGetsItsRecord) {
  test_support::ParsingTables t;
  Record r = Committed(t, {}, "n3");
  EXPECT_EQ(r["NR"], "n3");
  EXPECT_EQ(r["PATNR"], "");
  EXPECT_EQ(r["DATE"], "");
  EXPECT_EQ(r["YEAR"], "0");
  EXPECT_EQ(r["TI"], "");
  EXPECT_EQ(r["ABS"], "");
}

TEST(HeaderFieldsTest, PatentNumberCuts) {
  struct Case {
    const char* line;
    const char* patnr;
  };
  const Case cases[] = {
      {"<TITLE>United States Patent: 7654321</TITLE></HEAD> ", "7654321"},
      // Without a colon: from the second character up to the first "<".
      {"<TITLE>7654321</TITLE>", "TITLE>7654321"},
      // Without a "<" behind the colon: nothing.
      {"<TITLE>Patent: 7654321", ""},
      // Cut to the field's 25 characters.
      {"<TITLE>Patent: 12345678901234567890123456789</TITLE>", "1234567890123456789012345"},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables t;
    EXPECT_EQ(Committed(t, {"<HTML>", c.line})["PATNR"], c.patnr) << c.line;
  }
}

// The date line is the fifth above the "font size=" line, by the moves of
// the store at both ends of data.
TEST(HeaderFieldsTest, DateLineFiveAboveTheTitle) {
  struct Case {
    int lines;   // the page has lines "D 1, 2001" .. "D n, 200n" (years 2001+)
    int marker;  // the line replaced by the title line; 0: none
    int year;    // the year of the line read
  };
  const Case cases[] = {
      {12, 10, 2005}, {12, 6, 2001},  // five lines above: the first
      {12, 3, 2001},                  // fewer than five above: stopped at the first
      {12, 1, 0},                     // the title line itself, which holds no date
      {12, 7, 2002},  {12, 0, 2008},  // no title: the fifth line from the end
      {3, 0, 2001},                   // no title, short page: the first line
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (int i = 1; i <= c.lines; ++i) {
      lines.push_back(i == c.marker ? "<font size=+1>Title</font>"
                                    : "D " + std::to_string(i) + ", " + std::to_string(2000 + i));
    }
    Record r = Header(lines);
    EXPECT_EQ(r["YEAR"], std::to_string(c.year)) << c.lines << " lines, title at " << c.marker;
  }
}

TEST(HeaderFieldsTest, YearIsTheNumberBehindTheFirstComma) {
  struct Case {
    const char* line;
    const char* date;
    const char* year;
  };
  const Case cases[] = {
      {"May 2001", "May 2001", "0"},
      {"  May 5, 2001 ", "May 5, 2001", "2001"},
      {"May 5,2001, x", "May 5,2001, x", "2001"},
      {"2001", "2001", "2001"},
      {"5, 2001", "5, 2001", "2001"},
      {"Tuesday, the fifth of May in the year two thousand and one, long",
       "Tuesday, the fifth of May in the year tw", "0"},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables t;
    Record r = Committed(t, {c.line, "x", "x", "x", "x", "<font size=+1>T"});
    EXPECT_EQ(r["DATE"], c.date) << c.line;
    EXPECT_EQ(r["YEAR"], c.year) << c.line;
  }
}

TEST(HeaderFieldsTest, YearTooWideIsReportedAndTheRunGoesOn) {
  test_support::ParsingTables t;
  Record r =
      Committed(t, {"May 5, 123456", "x", "x", "x", "x", "<font size=+1>Title</font>", "y</font>"});
  ASSERT_EQ(t.op.errors.size(), 1u);
  EXPECT_EQ(t.op.errors[0].operand, "YEAR");
  EXPECT_EQ(r["YEAR"], "****");
  EXPECT_EQ(r["TI"], "Title</font>");
}

TEST(HeaderFieldsTest, TitleGathering) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string ti;
  };
  const Case cases[] = {
      {"the first line is never tested; other tags stay",
       {"<font size=+1>Short</font>", "<BR>", "more</font>", "after"},
       "Short</font> <BR>"},
      {"bold and italic removed, lines joined by one blank",
       {"<font size=\"+1\">A <I>b</I>", "   <B>c</B>  ", "</font>"},
       "A b c"},
      {"no end line: to the end of data", {"<font size=+1>A", "b", "c"}, "A b c"},
      {"nothing behind the font tag", {"<font size=+1>", "</font>"}, ""},
      {"the title start on the last line", {"x", "<font size=+1>Last"}, "Last"},
      {"cut to 254", {"<font size=+1>" + std::string(300, 'w'), "</font>"}, std::string(254, 'w')},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables t;
    EXPECT_EQ(Committed(t, c.lines)["TI"], c.ti) << c.what;
  }
}

TEST(HeaderFieldsTest, AbstractGathering) {
  const std::string long_line(5000, 'a');
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string abs;
  };
  const Case cases[] = {
      {"the first line is never tested",
       {"<B>Abstract</B>", "<P>One.</P>", "Two.", "</P>", "Three."},
       "One.</P> Two."},
      {"no end line: to the end of data",
       {">Abstract", "<P>One.", "Two.", "Three."},
       "One. Two. Three."},
      {"the heading is the last line", {"x", "<CENTER><B>Abstract</B></CENTER>"}, "<none>"},
      {"no heading", {"<P>One.", "</P>"}, "<none>"},
      {"an empty abstract is one", {">Abstract", "<P>", "</P>"}, ""},
      {"no \">\" on the first line: all of it", {">Abstract", "  One.  ", "</P>"}, "  One."},
      {"stored whole",
       {">Abstract", "<P>" + long_line, long_line, "</P>"},
       long_line + " " + long_line},
  };
  for (const Case& c : cases) EXPECT_EQ(Header(c.lines)["ABS"], c.abs) << c.what;
}

}  // namespace
}  // namespace patdb::parse
