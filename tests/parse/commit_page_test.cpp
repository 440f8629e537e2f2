#include "parse/commit_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parse/read_page.h"
#include "schema/areas.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::parse {
namespace {

using Lines = std::vector<std::string>;

// Each page's count lands in its own ti record, whatever record the
// index over ti puts first.
TEST(CommitPageTest, CountGoesIntoTheRecordOfThePage) {
  test_support::ParsingTables t;
  const std::string line = " <B>A</B> (X, NY)<B>, B</B> (Y, NJ)</TD>";
  for (int k = 1; k <= 11; ++k) {
    t.CommitLines({"Inventors:", k == 1 ? line : " <B>A</B> (X, NY)</TD>"},
                  "n" + std::to_string(k));
  }
  for (auto& r : t.Records(schema::Area::kTi)) {
    EXPECT_EQ(r["NRINV"], r["NR"] == "n1" ? "2" : "1") << r["NR"];
  }
  EXPECT_EQ(t.areas->current_area(), schema::Area::kData);
}

// What a block never stored stays blank on disk; a stored 0 does not.
TEST(CommitPageTest, UnwrittenFieldsStayBlank) {
  test_support::ParsingTables t;
  t.CommitLines({"no markers at all"}, "n1");
  t.CommitLines({"Inventors:", "nothing", "Assignee:"}, "n2");
  t.areas->DBCLOSEALL();
  const std::string dump = testing::DumpTable("ti.dbf");
  const size_t second = dump.find("record 2");
  ASSERT_NE(second, std::string::npos) << dump;
  const std::string first_page = dump.substr(0, second), second_page = dump.substr(second);
  for (const char* field : {"NRINV", "NRASS", "ABS"}) {
    EXPECT_NE(first_page.find(std::string(field) + ": blank"), std::string::npos) << dump;
  }
  EXPECT_NE(second_page.find("NRINV: 0"), std::string::npos) << dump;
  EXPECT_NE(second_page.find("NRASS: 0"), std::string::npos) << dump;
}

// The store cuts every text to its field; the rows keep the page's order.
TEST(CommitPageTest, TextsCutToTheirFields) {
  PageRecords page;
  page.key = "n1";
  page.ti.patnr = std::string(30, 'p');
  page.ti.date = std::string(50, 'd');
  page.ti.title = std::string(300, 't');
  page.ti.attorn = std::string(100, 'a');
  page.patent_documents.push_back(
      {"Y", 1, std::string(30, '1'), std::string(40, 'd'), std::string(60, 'n')});
  page.other_references.push_back({1, std::string(300, 'r'), true});
  test_support::ParsingTables t;
  CommitPage(*t.areas, page);
  std::map<std::string, std::string> ti = t.Records(schema::Area::kTi).at(0);
  EXPECT_EQ(ti["PATNR"], std::string(25, 'p'));
  EXPECT_EQ(ti["DATE"], std::string(40, 'd'));
  EXPECT_EQ(ti["TI"], std::string(254, 't'));
  EXPECT_EQ(ti["ATTORN"], std::string(80, 'a'));
  std::map<std::string, std::string> patref = t.Records(schema::Area::kPatref).at(0);
  EXPECT_EQ(patref["PATNR"], std::string(25, '1'));
  EXPECT_EQ(patref["DATE"], std::string(30, 'd'));
  EXPECT_EQ(patref["NAME"], std::string(50, 'n'));
  std::map<std::string, std::string> litref = t.Records(schema::Area::kLitref).at(0);
  EXPECT_EQ(litref["REF"], std::string(254, 'r'));
  EXPECT_EQ(litref["FULLREF"], std::string(300, 'r'));
}

// Numbers too wide for their fields are reported in the order the blocks
// meet them on the page: the year, the assignees and their count, the
// US classes.
TEST(CommitPageTest, WidthErrorsComeInThePagesOrder) {
  Lines lines = {"May 5, 123456",
                 "x",
                 "x",
                 "x",
                 "x",
                 "<font size=+1>T</font>",
                 "<TD><B>Current U.S. Class:</B></TD>"};
  std::string classes = "<TD>";
  for (int i = 0; i < 1001; ++i) classes += "1;";
  lines.push_back(classes);
  lines.insert(lines.end(), {"Assignee:", "", ""});
  for (int i = 0; i < 1000; ++i) lines.insert(lines.end(), {"<B>Firm</B>", "<BR>"});
  test_support::ParsingTables t;
  t.CommitLines(lines);
  std::vector<std::string> operands;
  for (const auto& e : t.op.errors) {
    if (operands.empty() || operands.back() != e.operand) operands.push_back(e.operand);
  }
  EXPECT_EQ(operands, (std::vector<std::string>{"YEAR", "ASSNR", "NRASS", "CLASSNR"}));
  EXPECT_EQ(t.op.errors.size(), 1u + 1u + 1u + 3u);
}

}  // namespace
}  // namespace patdb::parse
