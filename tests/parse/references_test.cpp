#include "parse/references.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "schema/areas.h"
#include "support/scratch.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using Lines = std::vector<std::string>;
using Row = std::map<std::string, std::string>;

// A page of its own in fresh tables, committed as the page loop does.
struct RefPage {
  explicit RefPage(const Lines& lines, const std::string& page_key = "n1") { Add(lines, page_key); }
  void Add(const Lines& lines, const std::string& page_key) { t.CommitLines(lines, page_key); }
  std::vector<Row> Patref() { return t.Records(schema::Area::kPatref); }
  std::vector<Row> Litref() { return t.Records(schema::Area::kLitref); }
  std::vector<std::string> PatNumbers() {
    std::vector<std::string> out;
    for (const Row& row : Patref()) out.push_back(row.at("PATNR"));
    return out;
  }
  std::vector<std::string> Refs() {
    std::vector<std::string> out;
    for (const Row& row : Litref()) out.push_back(row.at("REF"));
    return out;
  }
  // The memo of a litref record as stored, trailing blanks included.
  std::string FullRef(uint32_t recno) {
    t.areas->DBSELECTAREA(schema::Area::kLitref);
    t.areas->DBGOTOP();
    t.areas->DBSKIP(recno - 1);
    return t.areas->Field("FULLREF");
  }
  test_support::ParsingTables t;
};

// One US citation of three lines, in the layout of the saved pages.
Lines UsEntry(const std::string& number, const std::string& date = "Jan 1950",
              const std::string& name = "Able") {
  return {"<a href=\"/q?PN%2F" + number + "\">" + number + "</a></TD><TD align =left>",
          date + "</TD><TD align=left>", name + "</TD></TR><TR><TD align=left>"};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(ReferencesTest, WorkedExamplePatentDocuments) {
  RefPage p({
      "<HTML>",
      "<CENTER><B>U.S. Patent Documents</B></CENTER>",
      "<TR><TD>",
      "<a href=x1>4000001</a></TD><TD>",
      "Jan., 1980</TD><TD>",
      "Able</TD>",
      "</TR>",
      "",
      "<CENTER><B>Foreign Patent Documents</B></CENTER>",
      "<TR><TD align=left>2222222</TD>",
      "Feb., 1985</TD>",
      "XX</TD>",
      "</TR>",
      "",
      "</HTML>",
  });
  std::vector<Row> rows = p.Patref();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{{"NR", "n1"},
                          {"PATNR", "4000001"},
                          {"DATE", "Jan., 1980"},
                          {"NAME", "Able"},
                          {"US", "Y"},
                          {"REFNR", "1"}}));
  EXPECT_EQ(rows[1], (Row{{"NR", "n1"},
                          {"PATNR", "2222222"},
                          {"DATE", "Feb., 1985"},
                          {"NAME", "XX"},
                          {"US", "N"},
                          {"REFNR", "1001"}}));
  EXPECT_TRUE(p.Litref().empty());
}

TEST(ReferencesTest, WorkedExampleOtherReferences) {
  const std::string m = "<B>Other References</B><BR>Alpha: First paper,";
  RefPage p({"<HTML>", m, "vol. 3, 1990.", ".<BR>Beta: Second paper, 1991.",
             ".<BR>Gamma: Third paper, 1992.</TD></TR>", "</HTML>"});
  std::vector<Row> rows = p.Litref();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{{"NR", "n1"},
                          {"REF", "Alpha: First paper, vol. 3, 1990."},
                          {"FULLREF", ""},
                          {"REFNR", "1"}}));
  EXPECT_EQ(rows[1].at("REF"), "Beta: Second paper, 1991.");
  EXPECT_EQ(rows[1].at("REFNR"), "2");
  EXPECT_EQ(rows[2].at("REF"), "Gamma: Third paper, 1992.");
  EXPECT_EQ(rows[2].at("REFNR"), "3");

  // A continuation that closes the cell ends the list: no final reference,
  // and nothing below is read.
  RefPage q({m, "vol. 3, 1990.</TD></TR>", ".<BR>Beta.</TD>"});
  EXPECT_EQ(q.Refs(), (Lines{"Alpha: First paper, vol. 3, 1990."}));
}

TEST(ReferencesTest, NoMarkersNoRows) {
  RefPage p({"<HTML>", "<a href=x>123</a>", "Jan 1990<", "Name<", "<TD align=left>456</TD>",
             "Cited references<BR>none</TD>", "</HTML>"});
  EXPECT_TRUE(p.Patref().empty());
  EXPECT_TRUE(p.Litref().empty());
  RefPage empty({});
  EXPECT_TRUE(empty.Patref().empty());
  EXPECT_TRUE(empty.Litref().empty());
  // A heading on the last line has nothing below it.
  RefPage last({"<a href=x>1</a>", "d<", "n<", "<B>Foreign Patent Documents</B>",
                "<B>U.S. Patent Documents</B>"});
  EXPECT_TRUE(last.Patref().empty());
}

// Numbers restart on every page and rows carry their page's key.
TEST(ReferencesTest, NumberingRestartsOnEachPage) {
  const Lines page =
      Join({{"<B>U.S. Patent Documents</B>"},
            UsEntry("1111111"),
            UsEntry("2222222"),
            {"", "<B>Foreign Patent Documents</B>", "<TD align=left>EP1</TD>", "Jan 2000</TD>",
             "EP</TD>", "", "<B>Other References</B><BR>One.", ".<BR>Two.</TD>"}});
  RefPage p(page, "n1");
  p.Add(page, "n2");
  std::vector<std::string> got;
  for (const Row& row : p.Patref()) got.push_back(row.at("NR") + ":" + row.at("REFNR"));
  EXPECT_EQ(got, (Lines{"n1:1", "n1:2", "n1:1001", "n2:1", "n2:2", "n2:1001"}));
  got.clear();
  for (const Row& row : p.Litref()) got.push_back(row.at("NR") + ":" + row.at("REFNR"));
  EXPECT_EQ(got, (Lines{"n1:1", "n1:2", "n2:1", "n2:2"}));
}

// The heading of the continuation data, "Related U.S. Patent Documents",
// stands above the citations and is followed by a blank line before any
// link; it must not be taken for the citation heading.
TEST(ReferencesTest, RelatedDocumentsHeadingIsPassedOver) {
  const Lines related = {
      "<HR><CENTER><B>Related U.S. Patent Documents</B></CENTER><HR>",
      "<TABLE><TR><TD align=center>07/123,456</TD><TD align=center>Feb., 1990</TD></TR>",
      "</TABLE>",
      "",
  };
  const Lines cited =
      Join({{"<CENTER><B>References Cited</B></CENTER>",
             "<CENTER><b>U.S. Patent Documents</b></CENTER>", "<TABLE> <TR> <TD ALIGN=\"left\">"},
            UsEntry("4123456", "March 1977", "Baker et al."),
            UsEntry("4234567"),
            {"</TABLE>", ""}});
  RefPage with_related(Join({{"<HTML>"}, related, {"<P>Abstract text</P>"}, cited}));
  ASSERT_EQ(with_related.PatNumbers(), (Lines{"4123456", "4234567"}));
  EXPECT_EQ(with_related.Patref()[0].at("NAME"), "Baker et al.");

  // Without the related section the page gives the same rows.
  RefPage without(Join({{"<HTML>"}, cited}));
  EXPECT_EQ(without.Patref(), with_related.Patref());

  // A related section alone is no citation list, even with links below it.
  RefPage only_related(Join({{related[0]}, UsEntry("5000000"), {""}}));
  EXPECT_TRUE(only_related.Patref().empty());
}

TEST(ReferencesTest, CitationHeadingLines) {
  struct Case {
    std::string heading;
    bool counts;
  };
  const Case cases[] = {
      {"U.S. Patent Documents", true},
      {"<b>U.S. Patent Documents</b>", true},
      {"Related U.S. Patent Documents", false},
      {"<B>Related U.S. Patent Documents</B> <B>Related U.S. Patent Documents</B>", false},
      // Both headings on one line: the line counts.
      {"<B>Related U.S. Patent Documents</B><HR><B>U.S. Patent Documents</B>", true},
      {"<B>U.S. Patent Documents</B> Related U.S. Patent Documents", true},
      // Only "Related " directly in front, byte for byte, is passed over.
      {"related U.S. Patent Documents", true},
      {"Related  U.S. Patent Documents", true},
      {"NotRelated U.S. Patent Documents", false},
      {"U.S. Patent Document", false},
  };
  for (const Case& c : cases) {
    RefPage p(Join({{"<HTML>", c.heading}, UsEntry("4000001"), {""}}));
    EXPECT_EQ(p.Patref().size(), c.counts ? 1u : 0u) << c.heading;
  }
}

// The scan starts below the first line that qualifies, from the top of
// the page, and stops at the first blank line.
TEST(ReferencesTest, FirstCitationHeadingOfThePageIsUsed) {
  RefPage p(Join({{"<B>Related U.S. Patent Documents</B>"},
                  UsEntry("1000001"),
                  {"<B>U.S. Patent Documents</B>"},
                  UsEntry("2000002"),
                  {""},
                  {"<B>U.S. Patent Documents</B>"},
                  UsEntry("3000003")}));
  EXPECT_EQ(p.PatNumbers(), (Lines{"2000002"}));
}

// Without a blank line behind the US list the scan runs on into the
// foreign list: a foreign entry with a link counts as a US document too.
TEST(ReferencesTest, UsScanRunsIntoTheForeignList) {
  RefPage p(Join({{"<B>U.S. Patent Documents</B>"},
                  UsEntry("4000001"),
                  {"</TABLE>", "<B>Foreign Patent Documents</B>", "<TR><TD align=left>DE111</TD>",
                   "Mar 1990</TD>", "DE</TD></TR>", "<TD align=left><a href=\"/x\">WO222</a></TD>",
                   "Apr 1991</TD>", "WO</TD></TR>", ""}}));
  std::vector<Row> rows = p.Patref();
  ASSERT_EQ(rows.size(), 4u);
  // The US rows: both links, numbered on from 1.
  EXPECT_EQ(rows[0].at("PATNR"), "4000001");
  EXPECT_EQ(rows[1].at("PATNR"), "WO222");
  EXPECT_EQ(rows[1].at("US"), "Y");
  EXPECT_EQ(rows[1].at("REFNR"), "2");
  // The foreign rows: both "=left" lines; the link line cut six behind "=left".
  EXPECT_EQ(rows[2].at("PATNR"), "DE111");
  EXPECT_EQ(rows[2].at("REFNR"), "1001");
  EXPECT_EQ(rows[3].at("PATNR"), "");
  EXPECT_EQ(rows[3].at("US"), "N");
  EXPECT_EQ(rows[3].at("REFNR"), "1002");
}

TEST(ReferencesTest, PatentEntryShapes) {
  struct Case {
    Lines lines;  // below the heading line
    Row expected;
  };
  const std::string us = "U.S. Patent Documents";
  const std::string fo = "Foreign Patent Documents";
  const Case cases[] = {
      // A link line that ends the page: no date, no name.
      {{us, "<a href=x>4000001</a>"}, {{"PATNR", "4000001"}, {"DATE", ""}, {"NAME", ""}}},
      // A date line without "<" gives no date; leading blanks stay.
      {{us, "<a href=x>1</a>", "Jan 1990", "  Name</TD>"},
       {{"PATNR", "1"}, {"DATE", ""}, {"NAME", "  Name"}}},
      {{us, "  <a href=x>2</a>", "   Jan 1990</TD>", "Name"},
       {{"PATNR", "2"}, {"DATE", "   Jan 1990"}, {"NAME", ""}}},
      // Cut by the store to 25 and 30, the name to 50.
      {{us, "<a href=x>" + std::string(30, '9') + "</a>", std::string(40, 'd') + "<",
        std::string(60, 'n') + "<"},
       {{"PATNR", std::string(25, '9')},
        {"DATE", std::string(30, 'd')},
        {"NAME", std::string(50, 'n')}}},
      // The number counts from the first "href", behind the next ">".
      {{us, "<a href=\"/y\" >55</a>", "d<", "n<"}, {{"PATNR", "55"}, {"DATE", "d"}, {"NAME", "n"}}},
      {{us, "<TD class=href><a href=x>56</a>", "d<", "n<"},
       {{"PATNR", ""}, {"DATE", "d"}, {"NAME", "n"}}},
      // Foreign numbers are cut to 20.
      {{fo, "<TD align=left>" + std::string(22, '7') + "</TD>", "d<", "n<"},
       {{"PATNR", std::string(20, '7')}, {"DATE", "d"}, {"NAME", "n"}}},
      // Six characters behind the start of "=left", whatever they are.
      {{fo, "<TD align=left >JP3</TD>", "d<", "n<"},
       {{"PATNR", ">JP3"}, {"DATE", "d"}, {"NAME", "n"}}},
      {{fo, "<TD align=leftJP4", "d<", "n<"}, {{"PATNR", ""}, {"DATE", "d"}, {"NAME", "n"}}},
  };
  for (const Case& c : cases) {
    RefPage p(c.lines);
    std::vector<Row> rows = p.Patref();
    ASSERT_EQ(rows.size(), 1u) << c.lines[1];
    for (const auto& [field, value] : c.expected) EXPECT_EQ(rows[0].at(field), value) << c.lines[1];
  }
}

TEST(ReferencesTest, OtherReferenceShapes) {
  struct Case {
    Lines lines;
    Lines refs;
  };
  const std::string m = "<B>Other References</B><BR>";
  const Case cases[] = {
      // The marker line closes the cell: its text is the final reference.
      {{m + "Only one.</TD></TR>", ".<BR>Not read.</TD>"}, {"Only one."}},
      // A reference line without "<BR>" loses its first three characters.
      {{m + "A.", ".Beta paper.", ".<BR>C.</TD>"}, {"A.", "ta paper.", "C."}},
      // A reference over three lines: the third is a reference line itself.
      {{m + "A1", "A2", "third line", ".<BR>B</TD>"}, {"A1 A2", "rd line", "B"}},
      // A continuation keeps its leading blanks, and a leading blank makes
      // a "." line a continuation.
      {{m + "Alpha", "   vol. 3", ".<BR>C</TD>"}, {"Alpha    vol. 3", "C"}},
      {{m + "Alpha", " .<BR>Beta", ".<BR>C</TD>"}, {"Alpha  .<BR>Beta", "C"}},
      // The reference is behind the last "<BR>" of its line.
      {{m + "x<BR>y<BR>Last one,", "1990.</TD>"}, {"Last one, 1990."}},
      // The final reference: before the first "</TD>", behind its last "<BR>".
      {{m + "A.", ".<BR>B1<BR>B2</TD>C</TD>"}, {"A.", "B2"}},
      // The page ends inside the list: the last reference line is joined to
      // the blank past the end, and an empty final reference follows.
      {{m + "Alpha,", "vol 1.", ".<BR>Beta."}, {"Alpha, vol 1.", "Beta.", ""}},
      {{m + "Alpha,"}, {"Alpha,", ""}},
  };
  for (const Case& c : cases) {
    RefPage p(c.lines);
    EXPECT_EQ(p.Refs(), c.refs) << c.lines[0] << " / " << c.lines[1];
    int refnr = 1;
    for (const Row& row : p.Litref()) EXPECT_EQ(row.at("REFNR"), std::to_string(refnr++));
  }
}

// The memo takes a reference whole when it is longer than 254 characters
// in the list, and already at 254 for the final reference.
TEST(ReferencesTest, FullReferenceThresholds) {
  const std::string m = "<B>Other References</B><BR>";
  struct Case {
    size_t length;
    bool final_reference;
    bool has_full;
  };
  const Case cases[] = {
      {253, false, false}, {254, false, false}, {255, false, true},
      {253, true, false},  {254, true, true},   {255, true, true},
  };
  for (const Case& c : cases) {
    const std::string ref(c.length, 'r');
    Lines lines = c.final_reference ? Lines{m + "A.", ".<BR>" + ref + "</TD>"}
                                    : Lines{m + ref, ".<BR>Z.</TD>"};
    RefPage p(lines);
    const uint32_t recno = c.final_reference ? 2 : 1;
    std::vector<Row> rows = p.Litref();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[recno - 1].at("REF"), ref.substr(0, 254)) << c.length;
    EXPECT_EQ(p.FullRef(recno), c.has_full ? ref : "")
        << c.length << " final " << c.final_reference;
  }
}

// A 254-character reference on the last line of the page gets the blank
// past the end joined to it, and so a memo.
TEST(ReferencesTest, LastLineReferenceGetsTheJoinedBlank) {
  const std::string ref(254, 'q');
  RefPage p({"<B>Other References</B><BR>A.", ".<BR>" + ref});
  EXPECT_EQ(p.Refs(), (Lines{"A.", ref, ""}));
  EXPECT_EQ(p.FullRef(2), ref + " ");
}

TEST(ReferencesTest, VeryLongReferencesAreKeptWhole) {
  const std::string first = std::string(5000, 'a');
  const std::string second = std::string(3000, 'b');
  RefPage p({"<B>Other References</B><BR>" + first, second, ".<BR>" + first + "</TD>"});
  std::vector<Row> rows = p.Litref();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("REF"), std::string(254, 'a'));
  EXPECT_EQ(p.FullRef(1), first + " " + second);
  EXPECT_EQ(p.FullRef(2), first);
}

// The saved pages of ../shared: every page whose citation list links US
// patents gets them, also behind a related-documents section.
TEST(ReferencesTest, RealPagesKeepTheirUsCitations) {
  const std::filesystem::path dir = PATDB_SOURCE_DIR "/../shared/pages";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real pages at " << dir;
  int pages = 0;
  int with_related = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".htm") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cited links stand below the citation heading that "References
    // Cited" introduces.
    const size_t cited = bytes.find("References Cited");
    if (cited == std::string::npos || bytes.find("<a href=", cited) == std::string::npos ||
        bytes.find("U.S. Patent Documents", cited) == std::string::npos) {
      continue;
    }
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(bytes.substr(start, end - start));
    }
    lines.push_back(bytes.substr(start));
    RefPage p(lines);
    ++pages;
    if (bytes.find("Related U.S. Patent Documents") != std::string::npos) ++with_related;
    std::vector<Row> us;
    for (const Row& row : p.Patref()) {
      if (row.at("US") == "Y") us.push_back(row);
    }
    ASSERT_FALSE(us.empty()) << entry.path();
    EXPECT_NE(us[0].at("PATNR"), "") << entry.path();
  }
  EXPECT_GT(pages, 0);
  EXPECT_GT(with_related, 0);
}

// The blocks on their own: documents and references as the page gives
// them, before any store cuts them.
TEST(ReferenceBlocks, RecordsBeforeTheStore) {
  const std::string long_number(30, '9');
  PageLines page(test_support::JoinLines(Join({
      {"<CENTER><B>U.S. Patent Documents</B></CENTER>"},
      UsEntry(long_number, "  Jan., 1980", std::string(60, 'n')),
      {"<TR><TD align=left>" + std::string(22, '8') + "</TD>", "Feb., 1985</TD>", "XX</TD>", ""},
      {"<CENTER><B>Foreign Patent Documents</B></CENTER>",
       "<TR><TD align=left>" + std::string(22, '8') + "</TD>", "Feb., 1985</TD>", "XX</TD>", ""},
      {"<B>Other References</B><BR>" + std::string(300, 'r'), ".<BR>Beta.</TD>"},
  })));
  std::vector<PatentDocumentRecord> us = UsPatentDocuments(page);
  ASSERT_EQ(us.size(), 1u);
  EXPECT_EQ(us[0].us, "Y");
  EXPECT_EQ(us[0].refnr.AsInteger(), 1);
  // Cut to the field's 25 by the store, not here; the name to 50 likewise.
  EXPECT_EQ(us[0].patnr, long_number);
  EXPECT_EQ(us[0].date, "  Jan., 1980");
  EXPECT_EQ(us[0].name, std::string(60, 'n'));
  std::vector<PatentDocumentRecord> foreign = ForeignPatentDocuments(page);
  ASSERT_EQ(foreign.size(), 1u);
  EXPECT_EQ(foreign[0].us, "N");
  EXPECT_EQ(foreign[0].refnr.AsInteger(), 1001);
  // A foreign number is cut to 20 by its own rule.
  EXPECT_EQ(foreign[0].patnr, std::string(20, '8'));
  std::vector<OtherReferenceRecord> other = OtherReferences(page);
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0].ref, std::string(300, 'r'));
  EXPECT_TRUE(other[0].fullref);
  EXPECT_EQ(other[1].ref, "Beta.");
  EXPECT_FALSE(other[1].fullref);
  EXPECT_EQ(other[1].refnr.AsInteger(), 2);
}

}  // namespace
}  // namespace patdb::parse
