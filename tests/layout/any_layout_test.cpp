// The reading of --any-layout on one small invented page per layout
// (fixtures/*.htm), each with its expected records as readable text
// (fixtures/*.tsv, format in tests/support/page_expectations.h).
#include "layout/any_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "intake/normalise.h"
#include "layout/recognise.h"
#include "parse/read_page.h"
#include "support/page_expectations.h"
#include "text/strings.h"

namespace patdb::layout {
namespace {

const std::string kFixtures = PATDB_SOURCE_DIR "/tests/layout/fixtures/";
const char* const kPages[] = {"layout_2006", "layout_2010", "layout_2015", "browser_copy"};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A page's bytes as r<k>.txt holds them after intake.
std::string AsTextFile(const std::string& page) { return intake::ConvertedText(page); }

// The expectations that the records do not meet, one message each.
std::vector<std::string> Unmet(const parse::PageRecords& records, const parse::PageLines& lines,
                               const std::string& table) {
  std::vector<std::string> unmet;
  for (const auto& e : test_support::ReadExpectations(table)) {
    std::optional<std::string> wrong;
    if (e.field == "layout") {
      std::string name(LayoutName(Recognise(lines)));
      if (name != e.value) wrong = name;
    } else {
      wrong = test_support::Mismatch(records, e);
    }
    if (wrong) {
      unmet.push_back(table + ":" + std::to_string(e.line) + ": " + e.field + " should be «" +
                      e.value + "», is «" + *wrong + "»");
    }
  }
  return unmet;
}

TEST(AnyLayout, EachLayoutsPageGivesItsExpectedRecords) {
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    parse::PageLines lines(AsTextFile(ReadBytes(kFixtures + name + ".htm")));
    std::vector<std::string> unmet =
        Unmet(ReadAnyLayout(lines, "n1"), lines, kFixtures + name + ".tsv");
    for (const std::string& message : unmet) ADD_FAILURE() << message;
  }
}

// The fixtures show what the option is for: the default reading gets some
// of their fields wrong (the layout rows aside, which it does not read).
TEST(AnyLayout, TheDefaultReadingGetsEachFixtureWrong) {
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    parse::PageLines lines(AsTextFile(ReadBytes(kFixtures + name + ".htm")));
    EXPECT_GT(Unmet(parse::ReadPage(lines, "n1"), lines, kFixtures + name + ".tsv").size(), 0u);
  }
}

// A copy that a repository indented (an empty first line, the <HTML> line
// as it was, four blanks in front of every later line) reads as the page.
TEST(AnyLayout, AnIndentedCopyReadsAsThePageItself) {
  std::istringstream page(ReadBytes(kFixtures + "layout_2015.htm"));
  std::string indented = "\n";
  std::string line;
  for (bool first = true; std::getline(page, line); first = false) {
    indented += (first || line.empty() ? "" : "    ") + line + "\n";
  }
  parse::PageLines lines(AsTextFile(indented));
  std::vector<std::string> unmet =
      Unmet(ReadAnyLayout(lines, "n1"), lines, kFixtures + "layout_2015.tsv");
  for (const std::string& message : unmet) ADD_FAILURE() << message;
}

// A browser saves a page of any year: a 2015-2022 page saved so (tags in
// lower case, "&" spelt out, a comment at the top) reads as the page.
TEST(AnyLayout, ABrowserCopyOfA2015PageReadsAsThePageItself) {
  std::string copy = "<!-- saved from url=(0030)http://patft.example/x -->\n" +
                     ReadBytes(kFixtures + "layout_2015.htm");
  const std::pair<const char*, const char*> browser[] = {
      {"&nbsp", "\x01"},        {"&", "&amp;"},   {"\x01", "&nbsp;"}, {"<TITLE>", "<title>"},
      {"</TITLE>", "</title>"}, {"<B>", "<b>"},   {"</B>", "</b>"},   {"</TD>", "</td>"},
      {"</TR>", "</tr>"},       {"<BR>", "<br>"}, {"<TD", "<td"},     {"<FONT", "<font"},
      {"</FONT>", "</font>"},   {"<TR>", "<tr>"},
  };
  for (const auto& [server, saved] : browser) copy = text::STRTRAN(copy, server, saved);
  parse::PageLines lines(AsTextFile(copy));
  ASSERT_EQ(Recognise(lines), Layout::kBrowserCopy);
  for (const std::string& message :
       Unmet(ReadAnyLayout(lines, "n1"), lines, kFixtures + "layout_2015.tsv")) {
    if (message.find(": layout ") == std::string::npos) ADD_FAILURE() << message;
  }
}

// Pages that are no patent page at all, or are cut short anywhere, give
// no rows, never a crash.
TEST(AnyLayout, PagesCutShortGiveNoRows) {
  const char* const pages[] = {
      "",
      "\r\n\r\n",
      "    <TITLE>United States Patent: 1</TITLE>\r\n",
      "<title>x</title>\r\n<font size=\"+1\">",
      "<FONT size=\"+1\">Title without end\r\n",
      "<CENTER><b>Abstract</b></CENTER>\r\n",
      "<CENTER><B>Abstract</B></CENTER><P>no end",
      "<b>Current U.S. Class:</b></TD> <TD>",
      "<b>Current International Class: </b></TD>\r\n<TD>",
      "<i>Primary Examiner:</i>",
  };
  for (const char* text : pages) {
    SCOPED_TRACE(text);
    parse::PageRecords records = ReadAnyLayout(std::string(text), "n1");
    EXPECT_EQ(records.key, "n1");
    EXPECT_TRUE(records.inventors.empty());
    EXPECT_TRUE(records.patent_documents.empty());
    EXPECT_LE(records.us_classes.size(), 1u);
  }
}

}  // namespace
}  // namespace patdb::layout
