#include "parse/inventors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace patdb::parse {
namespace {

// The page's inventors as "INVNR INV|CITY|STATE|COUNTRY", and NRINV
// ("" when the block leaves it unwritten).
struct Result {
  std::vector<std::string> rows;
  std::string nrinv;
};

Result Parse(const std::vector<std::string>& lines) {
  Result result;
  std::optional<std::vector<PersonRecord>> inventors =
      Inventors(PageLines(test_support::JoinLines(lines)));
  if (!inventors) return result;
  for (const PersonRecord& p : *inventors) {
    result.rows.push_back(std::to_string(p.number.AsInteger()) + " " + p.name + "|" + p.city + "|" +
                          p.state + "|" + p.country);
  }
  result.nrinv = std::to_string(inventors->size());
  return result;
}

Result ParseLine(const std::string& inventor_line) {
  return Parse({"<TR><TD>Inventors: </TD><TD>", inventor_line, "</TABLE>"});
}

using Rows = std::vector<std::string>;

TEST(InventorsTest, WorkedExample) {
  Result r = ParseLine(
      " <B>Smith; John A.</B> (Springfield, IL)<B>, Berg; Anna</B> (Uppsala, <B>SE</B>)<B>, "
      "Kim; Min-Ho</B> (Suwon-Si, <B>KR</B>)</TD></TR>");
  EXPECT_EQ(r.rows, (Rows{"1 Smith; John A.|Springfield|IL|US", "2 Berg; Anna|Uppsala||SE",
                          "3 Kim; Min-Ho|Suwon-si||KR"}));
  EXPECT_EQ(r.nrinv, "3");
}

TEST(InventorsTest, LineLayouts) {
  struct Case {
    const char* what;
    std::string line;
    Rows rows;
  };
  const Case cases[] = {
      {"a single inventor",
       " <B>Smith; John</B> (Springfield, IL)</TD>",
       {"1 Smith; John|Springfield|IL|US"}},
      {"the first column's \"<\" hides the first of two",
       "<B>Smith; John</B> (Springfield, IL)<B>, Berg; Anna</B> (Uppsala, <B>SE</B>)</TD>",
       {"1 Berg; Anna|Uppsala||SE"}},
      {"the first column's \"<\" before a single inventor",
       "<B>Smith; John</B> (Springfield, IL)</TD>",
       {"1 Smith; John|Springfield|IL|US"}},
      {"the comma outside the bold run: only the first",
       " <B>Smith; John</B> (Springfield, IL), <B>Berg; Anna</B> (Uppsala, <B>SE</B>)</TD>",
       {"1 Smith; John|Springfield|IL|US"}},
      {"the rest of the line after the first </TD> is ignored",
       " <B>A</B> (X, NY)</TD><TD><B>, B</B> (Y, NJ)</TD>",
       {"1 A|X|NY|US"}},
      {"a name ending in a part in parentheses, further inventors following",
       " <B>Smith; Mary (Jones)</B> (Springfield, IL)<B>, Berg; Anna</B> (Uppsala, "
       "<B>SE</B>)</TD>",
       {"1 Smith; Mary (Jones)|Springfield|IL|US", "2 Berg; Anna|Uppsala||SE"}},
      {"country codes",
       " <B>A</B> (Beijing, <B>CN</B>)<B>, B</B> (Shanghai, <B>C</B>)<B>, C</B> (Paris, "
       "<B><I>FR</I></B>)<B>, D</B> (Bern, <B>CHE</B>)</TD>",
       {"1 A|Beijing||CN", "2 B|Shanghai||CN", "3 C|Paris||FR", "4 D|Bern||CH"}},
      {"two commas: the middle part is dropped",
       " <B>A</B> (Paris, Ile de France, <B>FR</B>)<B>, B</B> (Springfield, Clark County, "
       "OH)</TD>",
       {"1 A|Paris||FR", "2 B|Springfield|OH|US"}},
      {"no comma: no city, the state from the second character",
       " <B>A</B> (Springfield)</TD>",
       {"1 A||pr|US"}},
      {"a leading \";\" and then \",\" removed",
       " <B>; A</B> (X, NY)<B>,; B</B> (Y, NJ)</TD>",
       {"1 A|X|NY|US", "2 ; B|Y|NJ|US"}},
      {"the place rules apply, all ten",
       " <B>A</B> (29 Palms, CA)<B>, B</B> (.ANG.rhus, <B>DK</B>)</TD>",
       {"1 A|alms|CA|US", "2 B|Arhus||DK"}},
      {"no \")\" before the </TD>", " <B>A</B> (X, NY</TD>)", {}},
      {"no </TD>", " <B>A</B> (X, NY)", {}},
      {"long fields whole (the store cuts them)",
       " <B>" + std::string(200, 'n') + "</B> (" + std::string(80, 'c') + ", NY)</TD>",
       {"1 " + std::string(200, 'n') + "|" + std::string(80, 'c') + "|NY|US"}},
  };
  for (const Case& c : cases) {
    Result r = ParseLine(c.line);
    EXPECT_EQ(r.rows, c.rows) << c.what;
    EXPECT_EQ(r.nrinv, std::to_string(c.rows.size())) << c.what;
  }
}

// Names that end in a part in parentheses beside places abroad, whose
// bold country code puts a "</B>" into the place.
TEST(InventorsTest, ParenthesisedNamesBesideForeignPlaces) {
  // The Korean inventor keeps its own place, though a later name holds
  // ")</B>" behind a "(" that stands after the Korean code's "</B>".
  EXPECT_EQ(ParseLine(" <B>Kim; Min-Ho</B> (Seong-Nam-Si, <B>KR</B>)<B>, Smith; Mary "
                      "(Jones)</B> (Eindhoven, <B>NL</B>)</TD>")
                .rows,
            (Rows{"1 Kim; Min-Ho|Seong-nam-si||KR", "2 Smith; Mary (Jones)|Eindhoven||NL"}));
  // The next inventor starts after the foreign place, not inside it: no
  // inventor named after the country code.
  Result r = ParseLine(
      " <B>Smith; Mary (Jones)</B> (Eindhoven, <B>NL</B>)<B>, Berg; Anna</B> "
      "(Uppsala, <B>SE</B>)</TD>");
  EXPECT_EQ(r.rows, (Rows{"1 Smith; Mary (Jones)|Eindhoven||NL", "2 Berg; Anna|Uppsala||SE"}));
  EXPECT_EQ(r.nrinv, "2");
  // Both at once, with an inventor in the US behind them.
  EXPECT_EQ(ParseLine(" <B>Kim; Min-Ho</B> (Seoul, <B>KR</B>)<B>, Smith; Mary (Jones)</B> "
                      "(Eindhoven, <B>NL</B>)<B>, Doe; Jane</B> (Austin, TX)</TD>")
                .rows,
            (Rows{"1 Kim; Min-Ho|Seoul||KR", "2 Smith; Mary (Jones)|Eindhoven||NL",
                  "3 Doe; Jane|Austin|TX|US"}));
}

TEST(InventorsTest, MarkerAtTheEdges) {
  {
    // No marker line: nothing, and NRINV stays blank.
    Result r = Parse({"<B>A</B> (X, NY)</TD>"});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.nrinv, "");
  }
  {
    // The marker on the last line reads the blank line past the end.
    Result r = Parse({"x", "Inventors: <B>A</B> (X, NY)</TD>"});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.nrinv, "0");
  }
  {
    // Only the first marker line counts.
    Result r = Parse({"Inventors:", "nothing", "Inventors:", " <B>A</B> (X, NY)</TD>"});
    EXPECT_EQ(r.nrinv, "0");
  }
}

TEST(InventorsTest, OverlongInventorLineLosesItsEnd) {
  // The import keeps the first 7,690 bytes of the line; its </TD> is gone.
  std::string line = " <B>A</B> (X, NY)";
  while (line.size() < 10'000'000) line += "<B>, A</B> (X, NY)";
  line += "</TD>";
  Result r = Parse({"Inventors:", line, "</TABLE>"});
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(r.nrinv, "0");
}

}  // namespace
}  // namespace patdb::parse
