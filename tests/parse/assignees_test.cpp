/*
 * Checks how the assignee block of a page becomes numbered ass rows and the count NRASS. Parse
 * hands the lines to Assignees alone and shows the values whole; Committed sends them through
 * CommitLines and reads the tables back, after the store has cut them to width. Both fill a Result
 * with rows of one format, so expectations at the two levels can be compared by eye. Place values
 * carry from one group to the next within a page, so the order of the groups in a case is part of
 * what it tests.
 */
#include "parse/assignees.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "schema/areas.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::parse {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::string>;

// The page's ass rows as "ASSNR ASS|CITY|STATE|COUNTRY", and NRASS.
struct Result {
  Rows rows;
  // Empty when the page has no marker, "0" when it has one but no group follows. It can exceed the
  // number of rows, because some groups are counted without being written.
  std::string nrass;
};

std::string PersonRow(const std::string& number, const std::string& name, const std::string& city,
                      const std::string& state, const std::string& country) {
  return number + " " + name + "|" + city + "|" + state + "|" + country;
}

// The block on its own.
Result Parse(const Lines& lines) {
  Result result;
  std::optional<AssigneeList> list = Assignees(PageLines(test_support::JoinLines(lines)));
  // No list at all leaves nrass empty, which keeps a page without the marker apart from one with
  // an empty list.
  if (!list) return result;
  for (const PersonRecord& p : list->assignees) {
    result.rows.push_back(
        PersonRow(std::to_string(p.number.AsInteger()), p.name, p.city, p.state, p.country));
  }
  result.nrass = std::to_string(list->groups.AsInteger());
  return result;
}

// The page committed to the tables, as the page loop leaves them.
Result Committed(test_support::ParsingTables& t, const Lines& lines,
                 const std::string& page_key = "n1") {
  t.CommitLines(lines, page_key);
  Result result;
  for (auto& r : t.Records(schema::Area::kAss)) {
    // The tables hold every page committed to t so far, so rows of other pages are passed over.
    if (r["NR"] != page_key) continue;
    result.rows.push_back(PersonRow(r["ASSNR"], r["ASS"], r["CITY"], r["STATE"], r["COUNTRY"]));
  }
  for (auto& r : t.Records(schema::Area::kTi)) {
    if (r["NR"] == page_key) result.nrass = r["NRASS"];
  }
  return result;
}

// The groups start on the third line after the marker line.
Lines WithMarker(const Lines& groups) {
  Lines lines = {"<TR><TD>Assignee:</TD>", "<TD>", "<BR>"};
  lines.insert(lines.end(), groups.begin(), groups.end());
  return lines;
}

Result ParseGroups(const Lines& groups) { return Parse(WithMarker(groups)); }

// The usual American group: name, city line ending in a comma, state line, closing "<BR>". It has
// no blank line after it, so a case can add more groups behind it; its Springfield, IL and US are
// the values later groups may inherit.
const Lines kAcme = {"<B>Acme Tools Inc.</B>", " (Springfield, ", "IL)", "<BR>"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AssigneesTest, WorkedExample) {
  // Three kinds of place in one list: city with state, city with a bold country, and a bold
  // country alone. The blank line ends the list, so the fourth group gives neither a row nor a
  // count. Den Haag is also replaced by The Hague.
  Result r = Parse(WithMarker({"<B>Acme Tools Inc.</B>", " (Springfield, ", "IL)", "<BR>",
                               "<B>Van Dijk B.V.</B>", " (Den Haag, ", "<B>NL</B>)", "<BR>",
                               "<B>Nordwerk GmbH</B>", " (<B>DE</B>)", "<BR>", "",
                               "<B>Not an assignee</B>", " (Elsewhere, ", "NY)", "<BR>"}));
  // The country line is kept whole; the store cuts COUNTRY to "NL".
  EXPECT_EQ(r.rows, (Rows{"1 Acme Tools Inc.|Springfield|IL|US", "2 Van Dijk B.V.|The Hague||NL)",
                          "3 Nordwerk GmbH|||DE"}));
  EXPECT_EQ(r.nrass, "3");
}

TEST(AssigneesTest, GroupShapesAndCarriedValues) {
  struct Case {
    const char* what;
    Lines groups;
    Rows rows;
    const char* nrass;
  };
  // Row numbers come from the count of groups, not of rows: after N/A has taken 1, Acme is written
  // as 2 and NRASS is 2. The state is the first two characters of its line, so "IL)" gives IL but
  // " IL)" gives a blank and I. A part the group lacks keeps its earlier value: Gamma has a city
  // of its own, Tokyo, but still gets IL and US from the groups before.
  const Case cases[] = {
      {"a group named N/A is counted, not written",
       Join({{"N/A", "<BR>"}, kAcme, {""}}),
       {"2 Acme Tools Inc.|Springfield|IL|US"},
       "2"},
      {"a list without its blank line runs on into the page",
       Join({kAcme, {"</TD></TR>", "<BR>", "<TR><TD>Filed:</TD>", "<BR>"}}),
       {"1 Acme Tools Inc.|Springfield|IL|US", "3 <TR><TD>Filed:</TD>|Springfield|IL|US"},
       "3"},
      {"without place as the first group: all blank",
       {"<B>Acme</B>", "<BR>", ""},
       {"1 Acme|||"},
       "1"},
      {"without place later: the place of the group before",
       Join({kAcme, {"<B>Beta</B>", "<BR>", ""}}),
       {"1 Acme Tools Inc.|Springfield|IL|US", "2 Beta|Springfield|IL|US"},
       "2"},
      {"without country line: the city set, state and country carried",
       Join({kAcme,
             {"<B>Beta</B>", " (Peoria, IL)", "<BR>"},
             {"<B>Gamma</B>", " (Tokyo, ", "<BR>"}}),
       {"1 Acme Tools Inc.|Springfield|IL|US", "2 Beta|Peoria|IL|US", "3 Gamma|Tokyo|IL|US"},
       "3"},
      {"the bold country form empties city and state",
       Join({kAcme, {"<B>Nippon KK</B>", " (<B>JP</B>)", "<BR>"}}),
       {"1 Acme Tools Inc.|Springfield|IL|US", "2 Nippon KK|||JP"},
       "2"},
      {"a two-character city with a comma stays a city",
       {"<B>X</B>", " (NY, ", "NY)", "<BR>"},
       {"1 X|NY|NY|US"},
       "1"},
      {"a country line with a leading blank",
       {"<B>X</B>", " (Peoria, ", " IL)", "<BR>"},
       {"1 X|Peoria| I|US"},
       "1"},
      {"Chinese codes",
       {"<B>A</B>", " (Beijing, ", "<B>CN</B>)", "<BR>", "<B>B</B>", " (Shanghai, ", "<B>C</B>)",
        "<BR>"},
       {"1 A|Beijing||CN", "2 B|Shanghai||CN"},
       "2"},
      {"the name line is the last line of data",
       Join({{"<B>Acme</B>", "<BR>"}, {"<B>Last</B>"}}),
       {"1 Acme|||", "2 Last|||US"},
       "2"},
      {"a line starting with a TAB counts as blank",
       {"<B>A</B>", "<BR>", "\tB", "<B>B</B>", "<BR>"},
       {"1 A|||"},
       "1"},
      {"a blank third line: no group", {"", "<B>A</B>", "<BR>"}, {}, "0"},
      {"long fields whole (the store cuts them)",
       {"<B>" + std::string(200, 'a') + "</B>", " (" + std::string(80, 'c') + ", ", "NY)", "<BR>"},
       {"1 " + std::string(200, 'a') + "|" + std::string(80, 'c') + "|NY|US"},
       "1"},
      {"a country line kept whole (the store cuts COUNTRY to 2)",
       {"<B>X</B>", " (Osaka, ", "<B>JP</B>)", "<BR>"},
       {"1 X|Osaka||JP)"},
       "1"},
  };
  // Each case is parsed afresh, so nothing carries from one to the next; the text in what names
  // the case that failed.
  for (const Case& c : cases) {
    Result r = ParseGroups(c.groups);
    EXPECT_EQ(r.rows, c.rows) << c.what;
    EXPECT_EQ(r.nrass, c.nrass) << c.what;
  }
}

// « (JP» then "<BR>": a place abroad has no US state, also when the
// group before was in Illinois.
TEST(AssigneesTest, TwoCharacterCountryClearsTheState) {
  // Two characters without a comma are taken as a country, while "NY, " in the cases above stays a
  // city. Acme goes first so that there is an IL to clear.
  Result r = ParseGroups(Join({kAcme, {"<B>Nippon KK</B>", " (JP", "<BR>"}}));
  EXPECT_EQ(r.rows, (Rows{"1 Acme Tools Inc.|Springfield|IL|US", "2 Nippon KK|||JP"}));
  // A later group without place then carries the cleared state.
  r = ParseGroups(Join({kAcme, {"<B>Nippon KK</B>", " (JP", "<BR>", "<B>Sub KK</B>", "<BR>"}}));
  EXPECT_EQ(r.rows.back(), "3 Sub KK|||JP");
}

TEST(AssigneesTest, PlaceRulesOnTheUntrimmedCity) {
  // The leading number is dropped from the city in A, but B has no "(", keeps its leading blank
  // and so does not match the same rule. In C the capitals after the hyphens are lowered. D and E
  // stay as they are, which shows that the assignees do not share the inventors' two extra rules.
  Result r = ParseGroups({"<B>A</B>", " (80331 Munchen, ", "<B>DE</B>)", "<BR>",
                          // Without "(": the blank in front stays and row 4 misses.
                          "<B>B</B>", " 80331 Munchen, ", "<B>DE</B>)", "<BR>", "<B>C</B>",
                          " (Seong-Nam-Si, ", "<B>KR</B>)", "<BR>",
                          // Rows 9 and 10 are the inventors' only.
                          "<B>D</B>", " (.ANG.rhus, ", "<B>DK</B>)", "<BR>", "<B>E</B>",
                          " (4051 Basel, ", "<B>CH</B>)", "<BR>"});
  EXPECT_EQ(r.rows, (Rows{"1 A|Munchen||DE)", "2 B| 80331 Munchen||DE)", "3 C|Seong-nam-si||KR)",
                          "4 D|.ANG.rhus||DK)", "5 E|4051 Basel||CH)"}));
}

TEST(AssigneesTest, MarkerAtTheEdges) {
  {
    // No marker: nothing, NRASS blank, data still current.
    Result r = Parse({"<B>A</B>", "<BR>"});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.nrass, "");
  }
  {
    // The first two lines after the marker are never names.
    Result r = Parse({"Assignee:", "<B>Hidden</B>", "<BR>", ""});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.nrass, "0");
  }
  {
    // The marker on the last line: past the end three lines further.
    Result r = Parse({"x", "Assignee:"});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.nrass, "0");
  }
}

TEST(AssigneesTest, NothingCarriesIntoTheNextPage) {
  test_support::ParsingTables t;
  // The first page leaves Springfield, IL and US as its last place. Beta has none of its own, so
  // any value kept between pages would show in its row.
  Committed(t, WithMarker(kAcme), "n1");
  Result r = Committed(t, WithMarker({"<B>Beta</B>", "<BR>"}), "n2");
  EXPECT_EQ(r.rows, (Rows{"1 Beta|||"}));
  EXPECT_EQ(r.nrass, "1");
}

TEST(AssigneesTest, FieldsCutToTheirWidthsOnCommit) {
  test_support::ParsingTables t;
  // The widths are 160 for ASS, 60 for CITY and 2 for COUNTRY, so the parsed "JP)" is stored as
  // JP.
  Result r = Committed(t, WithMarker({"<B>" + std::string(200, 'a') + "</B>",
                                      " (" + std::string(80, 'c') + ", ", "<B>JP</B>)", "<BR>"}));
  EXPECT_EQ(r.rows, (Rows{"1 " + std::string(160, 'a') + "|" + std::string(60, 'c') + "||JP"}));
}

TEST(AssigneesTest, NumbersTooWideAreReportedAndTheRunGoesOn) {
  Lines groups;
  // Two lines for each group, without a place and without a closing blank line, so the list runs
  // to the end of the page.
  for (int i = 1; i <= 1200; ++i) {
    groups.push_back("<B>Firm " + std::to_string(i) + "</B>");
    groups.push_back("<BR>");
  }
  test_support::ParsingTables t;
  Result r = Committed(t, WithMarker(groups));
  ASSERT_EQ(r.rows.size(), 1200u);
  // Index 998 is group 999, the last number that fits three digits. From 1000 on the field holds
  // stars, but the row is still written with its name.
  EXPECT_EQ(r.rows[998], "999 Firm 999|||");
  EXPECT_EQ(r.rows[999], "*** Firm 1000|||");
  EXPECT_EQ(r.nrass, "***");
  // ASSNR 1000 to 1200 and NRASS 1200, each answered with Default.
  ASSERT_EQ(t.op.errors.size(), 202u);
  for (const auto& e : t.op.errors) EXPECT_EQ(e.description, "Data width error");
  EXPECT_EQ(t.op.errors.front().operand, "ASSNR");
  EXPECT_EQ(t.op.errors.back().operand, "NRASS");
  // The tables are closed before their files are read from disk. The dump must find no problem in
  // them even though some number fields hold stars.
  t.areas->DBCLOSEALL();
  for (const char* table : {"ass.dbf", "ti.dbf"}) {
    EXPECT_EQ(testing::DumpTable(table).find("# problem"), std::string::npos) << table;
  }
}

}  // namespace
}  // namespace patdb::parse
