#include "parse/filing_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/areas.h"
#include "support/scratch.h"

namespace patdb::parse {
namespace {

using Lines = std::vector<std::string>;
using Row = std::map<std::string, std::string>;

class FilingFieldsTest : public ::testing::Test {
 protected:
  // Commits the page of these lines as page page_key, as the page loop
  // does.
  void Run(const Lines& lines, const std::string& page_key = "n1") {
    t.CommitLines(lines, page_key);
  }
  Row Ti(size_t index = 0) {
    std::vector<Row> rows = t.Records(schema::Area::kTi);
    EXPECT_GT(rows.size(), index);
    return rows.size() > index ? rows[index] : Row{};
  }
  // The usclass rows of a page as (CLASSNR, USCLASS).
  std::vector<std::pair<std::string, std::string>> Classes(const std::string& vnr = "n1") {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : t.Records(schema::Area::kUsclass)) {
      if (row.at("NR") == vnr) out.emplace_back(row.at("CLASSNR"), row.at("USCLASS"));
    }
    return out;
  }
  // Only the class texts, when the numbering is not the point.
  std::vector<std::string> ClassTexts() {
    std::vector<std::string> out;
    for (const auto& [nr, text] : Classes()) out.push_back(text);
    return out;
  }

  test_support::ParsingTables t;
};

TEST_F(FilingFieldsTest, WorkedPageGivesEveryField) {
  Run({
      "<HTML>",
      "<TR><TD>Appl. No.:</TD>",
      "<TD>",
      "<B>10/123,456</B></TD></TR>",
      "<TR><TD>Filed:</TD>",
      "<TD>",
      "<B>March 3, 2002</B></TD></TR>",
      "<TABLE>",
      "<TD><B>Current U.S. Class:</B></TD>",
      "<TD><B>123/45</B>; <A NAME=c2>123/46; 7/1;</TD></TR>",
      "<TD><B>International Class:</B></TD>",
      "<TD><B>K01 1/00</B>&nbsp;K02 2/00</TD></TR>",
      "<TD><B>Field of Search:</B></TD>",
      "<TD>",
      "<B>  12/1, 12/2,</B>",
      "  13/5",
      "</TD></TR>",
      "</TABLE>",
      "<I>Primary Examiner:</I> Roe; Alex",
      "<I>Attorney or agent:</I> Smith and Jones",
      "</HTML>",
  });
  Row ti = Ti();
  EXPECT_EQ(ti["APPLNR"], "10/123,456");
  EXPECT_EQ(ti["FILED"], "March 3, 2002");
  EXPECT_EQ(ti["INTCLASS"], "K01 1/00 ;K02 2/00");
  EXPECT_EQ(ti["FIELDS"], "12/1, 12/2, 13/5");
  EXPECT_EQ(ti["PRIMEX"], "Roe; Alex");
  EXPECT_EQ(ti["ASSEX"], "");
  EXPECT_EQ(ti["ATTORN"], "Smith and Jones");
  using C = std::pair<std::string, std::string>;
  EXPECT_EQ(Classes(), (std::vector<C>{{"1", "123/45"}, {"2", "123/46"}, {"3", "7/1"}, {"4", ""}}));
}

TEST_F(FilingFieldsTest, PageWithoutMarkersWritesNothing) {
  Run({"<HTML>", "Applicant filed a claim.", "International class K01", "</HTML>"});
  Row ti = Ti();
  for (const char* field : {"APPLNR", "FILED", "INTCLASS", "FIELDS", "PRIMEX", "ASSEX", "ATTORN"}) {
    EXPECT_EQ(ti[field], "") << field;
  }
  EXPECT_TRUE(Classes().empty());
}

TEST_F(FilingFieldsTest, EmptyPageWritesNothing) {
  Run({});
  EXPECT_EQ(Ti()["APPLNR"], "");
  EXPECT_TRUE(Classes().empty());
}

// Each page's values land in its own ti record, whatever record the
// index puts first.
TEST_F(FilingFieldsTest, SecondPageWritesItsOwnRecord) {
  Run({"Appl. No.:", "", "<B>11/111</B>", "<I>Primary Examiner:</I> One"}, "n1");
  Run({"Appl. No.:", "", "<B>22/222</B>", "<I>Primary Examiner:</I> Two"}, "n2");
  EXPECT_EQ(Ti(0)["APPLNR"], "11/111");
  EXPECT_EQ(Ti(0)["PRIMEX"], "One");
  EXPECT_EQ(Ti(1)["NR"], "n2");
  EXPECT_EQ(Ti(1)["APPLNR"], "22/222");
  EXPECT_EQ(Ti(1)["PRIMEX"], "Two");
}

// A value line below the end of the page reads as blank: the move stops
// past the end, not on the last line.
TEST_F(FilingFieldsTest, MarkerNearTheEndReadsPastIt) {
  struct Case {
    Lines lines;
    const char* field;
    const char* expected;
  };
  const Case cases[] = {
      {{"x", "Appl. No.:", "<B>10/123,456</B></TD>"}, "APPLNR", ""},
      {{"x", "Filed:", "<B>March 3, 2002</B>"}, "FILED", ""},
      {{
           "x",
           "<TD>International Class:",
       },
       "INTCLASS",
       ""},
      {{"x", "Field of Search:", "<B>1/2</B>"}, "FIELDS", ""},
      // The first value line is the last line: it is the whole field.
      {{"Field of Search:", "", "<B>1/2,</B> 3/4"}, "FIELDS", "1/2, 3/4"},
      {{"x", "<I>Attorney:</I> Last Line"}, "ATTORN", "Last Line"},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables fresh;
    fresh.CommitLines(c.lines);
    EXPECT_EQ(fresh.Records(schema::Area::kTi).at(0).at(c.field), c.expected)
        << c.field << " " << c.lines[1];
  }
}

TEST_F(FilingFieldsTest, StoresCutToFieldWidths) {
  Run({
      "Appl. No.:",
      "",
      "<B>  10/123,456,789</B></TD></TR>",
      "Filed:",
      "",
      "<B>September 30, 2002 (PCT)</B>",
      "International Class:",
      "<TD>" + std::string(300, 'K'),
      "Field of Search:",
      "",
      std::string(200, 'a'),
      std::string(200, 'b'),
      "</TD>",
      "<I>Primary Examiner:</I> " + std::string(60, 'p'),
      "<I>Attorney, Agent or Firm:</I> " + std::string(90, 't'),
  });
  Row ti = Ti();
  EXPECT_EQ(ti["APPLNR"], "10/123,456");
  EXPECT_EQ(ti["FILED"], "September 30, 2002");
  EXPECT_EQ(ti["INTCLASS"], std::string(254, 'K'));
  EXPECT_EQ(ti["FIELDS"], std::string(200, 'a') + " " + std::string(53, 'b'));
  EXPECT_EQ(ti["PRIMEX"], std::string(50, 'p'));
  EXPECT_EQ(ti["ATTORN"], std::string(80, 't'));
}

TEST_F(FilingFieldsTest, UsClassLines) {
  struct Case {
    std::string line;
    std::vector<std::string> classes;
  };
  const Case cases[] = {
      {"<TD><B>1/2</B></TD>", {"1/2"}},
      {"<TD>1/2; 3/4;", {"1/2", "3/4", ""}},
      {"", {""}},
      // Without a ">" nothing is cut off in front.
      {"1/2; 3/4", {"1/2", "3/4"}},
      // An anchor in front of a class goes; a tag behind it takes the class.
      {"<TD><A NAME=x>5/6; 7/8</TD>", {"5/6", "7/8"}},
      {"<TD>5/6<BR>; 7/8", {"", "7/8"}},
      {"<TD>1/2; 3/4<BR>", {"1/2", ""}},
      // Italic tags are removed; lower-case bold ones are not, and a class
      // they close is lost.
      {"<TD><I>1/2</I>; <b>3/4</b>", {"1/2", ""}},
      // The rest of the line counts from the first ">" only.
      {"<TD VALIGN=TOP><B>9/9</B></TD></TR>", {"9/9"}},
      {"<TD>" + std::string(70, 'c') + "; " + std::string(70, 'd'),
       {std::string(60, 'c'), std::string(60, 'd')}},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables fresh;
    fresh.CommitLines({"<TD><B>Current U.S. Class:</B></TD>", c.line, "<TD>end</TD>"});
    std::vector<std::string> got;
    int expected_nr = 1;
    for (const Row& row : fresh.Records(schema::Area::kUsclass)) {
      EXPECT_EQ(row.at("NR"), "n1");
      EXPECT_EQ(row.at("CLASSNR"), std::to_string(expected_nr++));
      got.push_back(row.at("USCLASS"));
    }
    EXPECT_EQ(got, c.classes) << c.line;
  }
}

TEST_F(FilingFieldsTest, ClassesOnTheMarkerLineAreNotRead) {
  Run({"<TD><B>Current U.S. Class:</B> 1/2; 3/4</TD>",
       "<TD><B>Current International Class:</B></TD>"});
  // The line below is the next label, taken as the single class.
  EXPECT_EQ(ClassTexts(), (std::vector<std::string>{"Current International Class:"}));
}

// More classes than CLASSNR's three digits hold: each number from 1000 on
// is a data width error, the operator answers Default, and the page goes on.
TEST_F(FilingFieldsTest, ThousandsOfClassesOverflowTheNumber) {
  std::string line = "<TD>";
  for (int i = 0; i < 1500; ++i) line += "1/1; ";
  Run({"Current U.S. Class:", line, "Field of Search:", "", "<B>1/2</B></TD>",
       "<I>Attorney:</I> Able"});
  std::vector<std::pair<std::string, std::string>> classes = Classes();
  ASSERT_EQ(classes.size(), 1501u);
  EXPECT_EQ(classes[998], (std::pair<std::string, std::string>{"999", "1/1"}));
  EXPECT_EQ(classes[999].second, "1/1");
  EXPECT_EQ(classes[999].first, "***");
  EXPECT_EQ(classes[1500].second, "");
  ASSERT_EQ(t.op.errors.size(), 502u);
  EXPECT_EQ(t.op.errors[0].description, "Data width error");
  EXPECT_EQ(t.op.errors[0].operand, "CLASSNR");
  EXPECT_EQ(Ti()["FIELDS"], "1/2</TD>");
  EXPECT_EQ(Ti()["ATTORN"], "Able");
}

TEST_F(FilingFieldsTest, InternationalClassTags) {
  struct Case {
    std::string line;
    std::string intclass;
  };
  const Case cases[] = {
      {"<TD><B>A01B 1/00</B>&nbsp;A01B 3/00</TD></TR>", "A01B 1/00 ;A01B 3/00"},
      // Only these five bytes are replaced, each time.
      {"<TD>A&nbsp;&nbsp;B&NBSP;C&nbspD&nbs;E", "A ; ;B&NBSP;C D&nbs;E"},
      // Italic tags stay here.
      {"<TD><I>A01B</I>", "<I>A01B</I>"},
      // Leading blanks go after the cut, and the text counts from the first ">".
      {"   <TD>  <B>C07K</B> 14/00", "C07K 14/00"},
      {"C07K 14/00", "C07K 14/00"},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables fresh;
    fresh.CommitLines({"<TD><B>Current International Class: </B></TD>", c.line});
    EXPECT_EQ(fresh.Records(schema::Area::kTi).at(0).at("INTCLASS"), c.intclass) << c.line;
  }
}

TEST_F(FilingFieldsTest, FieldOfSearchGathering) {
  struct Case {
    Lines after_marker;
    std::string fields;
  };
  const Case cases[] = {
      // A single line that closes the cell keeps its "</TD>"; bold tags go.
      {{"<TD>", "<B>1/2, 3/4</B></TD></TR>", "5/6", "</TD>"}, "1/2, 3/4</TD></TR>"},
      // Three lines joined with single blanks, each once, left blanks dropped.
      {{"<TD>", "  1/1,", "   2/2,", "3/3", "</TD></TR>", "4/4"}, "1/1, 2/2, 3/3"},
      // No closing line: the gathering runs to the end of the page.
      {{"<TD>", "1/1,", "2/2,", "3/3"}, "1/1, 2/2, 3/3"},
      // Blank lines on the way add a blank each.
      {{"<TD>", "1/1,", "", "2/2", "</TD>"}, "1/1,  2/2"},
      // A "</TD>" on the marker's next line does not matter.
      {{"</TD>", "", "1/1", "</TD>"}, "1/1"},
  };
  for (const Case& c : cases) {
    test_support::ParsingTables fresh;
    Lines lines = {"<TD><B>Field of Search: </B></TD>"};
    lines.insert(lines.end(), c.after_marker.begin(), c.after_marker.end());
    fresh.CommitLines(lines);
    EXPECT_EQ(fresh.Records(schema::Area::kTi).at(0).at("FIELDS"), c.fields) << c.after_marker[1];
  }
}

TEST_F(FilingFieldsTest, ExaminersAndAttorneyFromTheFirstMarkerLine) {
  Run({
      "<P>The Attorney General ruled.</P>",
      "  <I>Primary Examiner:</I>   Roe; Alex   ",
      "<I>Primary Examiner:</I> Second",
      "Assistant Examiner: Doe; Bo",
      "<I>Attorney, Agent or Firm:</I> Smith",
  });
  Row ti = Ti();
  EXPECT_EQ(ti["PRIMEX"], "Roe; Alex");
  // Without "</I>" the line counts from its fourth character.
  EXPECT_EQ(ti["ASSEX"], "istant Examiner: Doe; Bo");
  // The first line with "Attorney" is taken, wherever it stands.
  EXPECT_EQ(ti["ATTORN"], "The Attorney General ruled.</P>");
}

// The blocks on their own: a label gives a value, blank or not; a page
// without the label gives none, so the field stays unwritten.
TEST(FilingFieldBlocks, ValueOrNone) {
  PageLines page(test_support::JoinLines({
      "<TR><TD>Appl. No.:</TD>",
      "<TD>",
      "<B>10/123,456,789,0</B></TD></TR>",
      "<TD><B>International Class:</B></TD>",
      "",
      "<I>Primary Examiner:</I> Roe; Alex",
      "<I>Attorney, Agent or Firm:</I> " + std::string(100, 'a'),
  }));
  // Whole: the store cuts APPLNR to 10 and ATTORN to 80.
  EXPECT_EQ(ApplicationNumber(page), "10/123,456,789,0");
  EXPECT_EQ(InternationalClass(page), "");
  EXPECT_EQ(PrimaryExaminer(page), "Roe; Alex");
  EXPECT_EQ(Attorney(page), std::string(100, 'a'));
  EXPECT_EQ(FilingDate(page), std::nullopt);
  EXPECT_EQ(FieldOfSearch(page), std::nullopt);
  EXPECT_EQ(AssistantExaminer(page), std::nullopt);
  EXPECT_TRUE(UsClasses(page).empty());
}

TEST(FilingFieldBlocks, UsClassPieces) {
  std::vector<UsClassRecord> classes = UsClasses(PageLines(test_support::JoinLines(
      {"<TD><B>Current U.S. Class:</B></TD>",
       "<TD><B>123/45</B>; <A NAME=c2>123/46; 5/6<BR>;" + std::string(70, '7') + "</TD></TR>"})));
  std::vector<std::string> texts;
  for (const UsClassRecord& c : classes) {
    texts.push_back(std::to_string(c.classnr.AsInteger()) + " " + c.usclass);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"1 123/45", "2 123/46", "3 ", "4 " + std::string(70, '7')}));
}

}  // namespace
}  // namespace patdb::parse
