#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/report_fixture.h"
#include "report/reports.h"
#include "text/strings.h"

namespace patdb::report {
namespace {

// WORD -> "WORDCOUNT FWORDCOUNT PATCOUNT", a blank count shown as "-".
using Counts = std::map<std::string, std::string>;

class PlaceStatsTest : public testing::ReportTest {
 protected:
  // The run from the patent number list to the place statistics.
  void Run() {
    EndParsing();
    PatentList(areas(), files(), console_);
    PlaceList(areas(), files(), console_);
    overflows_ = PlaceStats(areas(), tables_.op);
  }

  Counts WordCounts() {
    areas().DBCLOSEALL();
    Counts counts;
    auto shown = [](const std::string& value) { return value.empty() ? "-" : value; };
    for (const auto& record : Table("words")) {
      counts[record.at("WORD")] = shown(record.at("WORDCOUNT")) + " " +
                                  shown(record.at("FWORDCOUNT")) + " " +
                                  shown(record.at("PATCOUNT"));
    }
    return counts;
  }

  std::vector<CountOverflow> overflows_;
};

TEST_F(PlaceStatsTest, ThreeInventorsAtTwoPlaces) {
  AddPatent("n1", "7000001", 3);
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n1", "Leiden", "", "NL");
  AddInventor("n1", "Delft", "", "NL");
  Run();
  EXPECT_EQ(WordCounts(), (Counts{{"Delft, NL", "2 0.66666 1"}, {"Leiden, NL", "1 0.33333 1"}}));
}

// Each addition starts from the stored value with five decimals.
TEST_F(PlaceStatsTest, WeightIsReadBackAsStored) {
  AddPatent("n1", "7000001", 3);
  AddPatent("n2", "7000002", 2);
  for (int i = 0; i < 3; ++i) AddInventor("n1", "Delft", "", "NL");
  for (int i = 0; i < 2; ++i) AddInventor("n2", "Zug", "", "CH");
  Run();
  EXPECT_EQ(WordCounts(), (Counts{{"Delft, NL", "3 0.99999 1"}, {"Zug, CH", "2 1.00000 1"}}));
}

// A count nothing adds to stays blank: no weight without an inventor
// count, no weight and no patent for an entry whose page key ti does not
// hold (n1 is not n10).
TEST_F(PlaceStatsTest, CountsNothingAddsToStayBlank) {
  AddPatent("n2", "7000002", 0);
  AddPatent("n10", "7000010", 1);
  AddInventor("n2", "Leiden", "", "NL");
  AddInventor("n1", "Bern", "", "CH");
  AddInventor("n10", "Zug", "", "CH");
  Run();
  EXPECT_EQ(WordCounts(),
            (Counts{{"Bern, CH", "1 - -"}, {"Leiden, NL", "1 - 1"}, {"Zug, CH", "1 1.00000 1"}}));
}

// PATCOUNT counts patents, not entries; page keys match at their full
// width, so n1 is not n10.
TEST_F(PlaceStatsTest, PatentsCountOncePerPlace) {
  AddPatent("n1", "7000001", 4);
  AddPatent("n10", "7000010", 1);
  AddPatent("n2", "7000002", 2);
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n1", "Austin", "TX", "US");
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n1", "Austin", "TX", "US");
  AddInventor("n10", "Delft", "", "NL");
  AddInventor("n2", "Austin", "TX", "US");
  AddInventor("n2", "Haifa", "", "IL");
  Run();
  EXPECT_EQ(WordCounts(), (Counts{{"Austin TX, US", "3 1.00000 2"},
                                  {"Delft, NL", "3 1.50000 2"},
                                  {"Haifa, IL", "1 0.50000 1"}}));
}

// A blank city outside the US has no words record and counts nowhere; a
// US one counts under its key.
TEST_F(PlaceStatsTest, BlankCities) {
  AddPatent("n1", "7000001", 2);
  AddInventor("n1", "", "", "NL");
  AddInventor("n1", "", "TX", "US");
  Run();
  EXPECT_EQ(WordCounts(), (Counts{{" TX, US", "1 0.50000 1"}}));
}

// Past 9999.99999 FWORDCOUNT holds asterisks, which the next addition
// reads as 0: the stored bytes follow the format, the store's error is
// raised once, and the count comes back as one that passed its width.
TEST_F(PlaceStatsTest, WeightPastItsWidthIsNamed) {
  AddPatent("n1", "7000001", 1);
  for (int i = 0; i < 10'001; ++i) AddInventor("n1", "Delft", "", "NL");
  Run();
  EXPECT_EQ(WordCounts(), (Counts{{"Delft, NL", "10001 1.00000 1"}}));
  ASSERT_EQ(tables_.op.errors.size(), 1u);
  EXPECT_EQ(tables_.op.errors[0].description, "Data width error");
  EXPECT_EQ(tables_.op.errors[0].operand, "FWORDCOUNT");
  ASSERT_EQ(overflows_.size(), 1u);
  EXPECT_EQ(overflows_[0].place, "Delft, NL");
  EXPECT_EQ(overflows_[0].field, "FWORDCOUNT");
  EXPECT_EQ(overflows_[0].stored, "1");
  EXPECT_EQ(overflows_[0].exact, "10001");
}

TEST_F(PlaceStatsTest, NoInventors) {
  AddPatent("n1", "7000001", 0);
  Run();
  EXPECT_EQ(WordCounts(), Counts{});
}

// The final tidy of the run goes on from here: temp2 open in area 2 with
// the states outside the US as "XX" (it writes nr.ntx over temp2 once it
// has blanked them), ti in 1, words in 3.
TEST_F(PlaceStatsTest, LeavesTemp2OpenForTheFinalTidy) {
  AddPatent("n1", "7000001", 2);
  AddPatent("n2", "7000002", 2);
  AddInventor("n2", "Zug", "", "CH");
  AddInventor("n1", "Zug", "", "CH");
  AddInventor("n2", "Austin", "TX", "US");
  AddInventor("n1", "Delft", "", "NL");
  Run();
  areas().DBSELECTAREA(2);
  ASSERT_TRUE(areas().Used());
  std::vector<std::string> records;
  areas().DBGOTOP();
  while (!areas().AtEnd()) {
    records.push_back(areas().FieldTrimmed("NR") + " " + areas().FieldTrimmed("CITY") + " " +
                      areas().FieldTrimmed("STATE"));
    areas().DBSKIP(1);
  }
  EXPECT_EQ(records,
            (std::vector<std::string>{"n2 Zug XX", "n1 Zug XX", "n2 Austin TX", "n1 Delft XX"}));
  areas().DBSELECTAREA(1);
  EXPECT_EQ(areas().FieldTrimmed("PATNR"), "");  // ti, past its end
  EXPECT_TRUE(areas().HasField("NRINV"));
  areas().DBSELECTAREA(3);
  EXPECT_TRUE(areas().HasField("FWORDCOUNT"));
}

}  // namespace
}  // namespace patdb::report
