#include "parse/page_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse/read_page.h"
#include "schema/areas.h"
#include "support/scratch.h"

namespace patdb::parse {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const PageLines& page) {
  Lines out;
  for (size_t i = 1; i <= page.count(); ++i) out.emplace_back(page.Line(i));
  return out;
}

// The lines the line import puts into data, as a block reads them.
Lines ImportedLines(test_support::ParsingTables& t, const std::string& bytes) {
  test_support::WriteFile("page.txt", bytes);
  t.areas->DBSELECTAREA(schema::Area::kData);
  t.areas->DBEVAL([&] { t.areas->DBDELETE(); });
  t.areas->DBPACK();
  t.areas->DBSDF("page.txt");
  Lines out;
  for (t.areas->DBGOTOP(); !t.areas->EOF_(); t.areas->DBSKIP(1)) {
    out.push_back(t.areas->FieldTrimmed("LINE"));
  }
  return out;
}

// A page's lines are those the import gives data, byte for byte, at
// every edge of the splitting rules.
TEST(PageLinesTest, SameLinesAsTheImport) {
  const std::string long_line(8000, 'x');
  // A line whose CR is the last byte of its 7,694-byte window.
  const std::string window_edge = std::string(7693, 'w') + "\r\nnext";
  const std::string cases[] = {
      "",
      "\x1a",
      "a\r\nb\r\n",
      "a\r\n\r\nb",
      "a",
      "a\r\n\x1a",
      "x\x1a",
      "x\x1a\x1a",
      "a\r\n\x1a\x1a",
      "lone\nLF and lone\rCR\r\nCR CR LF\r\r\n",
      "trailing blanks   \r\n   \r\n\t \r\n",
      "cr at the end\r",
      long_line + "\r\nafter",
      long_line,
      window_edge,
      std::string(7690, 'y') + "   \r\n" + std::string(7688, 'z') + "   ",
  };
  test_support::ParsingTables t;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
    PageLines page(bytes);
    EXPECT_EQ(LinesOf(page), ImportedLines(t, bytes));
    EXPECT_EQ(page.Line(page.past_end()), "");
  }
}

TEST(PageLinesTest, FindSeesALineAsItReads) {
  const std::string cut_off = std::string(7685, 'a') + "Mark" + "er";
  PageLines page(
      test_support::JoinLines({"first Mark", "er second", cut_off, "", "  Marker", "Marker"}));
  // Not across a line end, not beyond the cut: the fifth line is the first.
  EXPECT_EQ(page.Find("Marker"), 5u);
  EXPECT_EQ(page.Find("first"), 1u);
  EXPECT_EQ(page.Find("absent"), page.past_end());
  // An empty marker is contained nowhere.
  EXPECT_EQ(page.Find(""), page.past_end());
  // With a condition on the line: the first line that satisfies it.
  EXPECT_EQ(page.Find("Marker", [](std::string_view line) { return line == "Marker"; }), 6u);
}

TEST(PageLinesTest, MovesStopAtTheEdgesAsATableDoes) {
  PageLines page(test_support::JoinLines({"1", "2", "3"}));
  struct Case {
    size_t from;
    int64_t n;
    size_t to;
  };
  const Case cases[] = {{1, -5, 1}, {3, -1, 2}, {4, -1, 3}, {4, -5, 1}, {2, 1, 3},
                        {3, 1, 4},  {4, 1, 4},  {1, 3, 4},  {2, 0, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(page.Skip(c.from, c.n), c.to) << c.from << " " << c.n;
  }
  PageLines empty("");
  EXPECT_EQ(empty.Skip(empty.past_end(), -5), empty.past_end());
  EXPECT_TRUE(empty.IsPastEnd(1));
}

// A page of nothing but line ends costs its text and four bytes a line,
// and reads to a page without records.
TEST(PageLinesTest, ManyLineEndsCostFourBytesALine) {
  const size_t kLines = 25'000'000;  // 50 MB of CR LF
  std::string text;
  text.reserve(2 * kLines);
  for (size_t i = 0; i < kLines; ++i) text += "\r\n";
  const size_t text_bytes = text.size();
  PageLines page(std::move(text));
  ASSERT_EQ(page.count(), kLines);
  EXPECT_LE(page.HeldBytes(), text_bytes + 4 * (kLines + 1));
  PageRecords records = ReadPage(page, "n1");
  EXPECT_EQ(records.ti.patnr, "");
  EXPECT_FALSE(records.ti.abstract.has_value());
  EXPECT_TRUE(records.inventors.empty());
  EXPECT_TRUE(records.us_classes.empty());
}

}  // namespace
}  // namespace patdb::parse
