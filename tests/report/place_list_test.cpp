#include "report/place_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_fixture.h"
#include "report/reports.h"
#include "support/table_dump.h"

namespace patdb::report {
namespace {

using namespace std::string_literals;
using test_support::ReadFile;
using Lines = std::vector<std::string>;

TEST(PlaceKeyTest, KeyAndDisplayText) {
  struct Case {
    const char* city;
    const char* state;
    const char* country;
    const char* key;
    const char* display;
  };
  const Case cases[] = {
      {"Austin", "TX", "US", "Austin TX, US", "Austin TX, US"},
      {"Delft", "", "NL", "Delft, NL", "Delft, NL"},
      // The "XX" of temp2 takes no part outside the US.
      {"Delft", "XX", "NL", "Delft, NL", "Delft, NL"},
      {"Haifa", "XX", "IL", "Haifa, IL", "Haifa, Israel"},
      {"", "TX", "US", " TX, US", " TX, US"},
      {"", "XX", "IL", ", IL", ", Israel"},
      // Field values come at full width; inner blanks stay.
      {"New York                    ", "NY", "US", "New York NY, US", "New York NY, US"},
      {" St. Paul ", "MN", "US", " St. Paul MN, US", " St. Paul MN, US"},
      {"Zug   ", "  ", "CH", "Zug, CH", "Zug, CH"},
      // Only exactly "US" and "IL" are special.
      {"Paris", "XX", "U ", "Paris, U", "Paris, U"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceKey(c.city, c.state, c.country), c.key) << c.city << "/" << c.country;
    EXPECT_EQ(DisplayText(c.city, c.state, c.country), c.display) << c.city << "/" << c.country;
  }
}

class PlaceListTest : public testing::ReportTest {
 protected:
  // The run as far as the place list: the patent number list leaves ti
  // open in area 1.
  void Run() {
    EndParsing();
    PatentList(areas(), files(), console_);
    out_.str("");
    PlaceList(areas(), files(), console_);
  }
};

TEST_F(PlaceListTest, ListsEachPlaceOnceAndMakesItsWordsRecord) {
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n1", "Zug", "", "CH");
  AddInventor("n2", "Delft", "", "NL");
  Run();
  EXPECT_EQ(ReadFile("temp.txt"), "\r\nDelft, NL\r\nZug, CH\r\n\x1A"s);
  EXPECT_EQ(ReadFile("cit_inv.txt"), "Delft, NL\r\nZug, CH\r\n\x1A"s);
  EXPECT_EQ(out_.str(), "Delft, NL\nZug, CH\n\n");
  EXPECT_EQ(Column("words", "WORD"), (Lines{"Delft, NL", "Zug, CH"}));
}

// Byte order of CITY + STATE + COUNTRY decides, not the pages (the
// state "TX" sorts before the "XX" of a place outside the US); an Israeli
// place shows the country's name but is keyed by its code; a blank city
// is listed only for the US and Israel.
TEST_F(PlaceListTest, OrderDisplayAndBlankCities) {
  AddInventor("n1", "aachen", "", "DE");
  AddInventor("n1", "Zug", "", "CH");
  AddInventor("n2", "Paris", "TX", "US");
  AddInventor("n2", "Paris", "", "FR");
  AddInventor("n3", "Haifa", "", "IL");
  AddInventor("n3", "", "", "NL");
  AddInventor("n4", "", "TX", "US");
  AddInventor("n4", "", "", "IL");
  AddInventor("n5", "Aachen", "", "DE");
  Run();
  EXPECT_EQ(out_.str(),
            " TX, US\n"
            ", Israel\n"
            "Aachen, DE\n"
            "Haifa, Israel\n"
            "Paris TX, US\n"
            "Paris, FR\n"
            "Zug, CH\n"
            "aachen, DE\n"
            "\n");
  EXPECT_EQ(Column("words", "WORD"), (Lines{" TX, US", ", IL", "Aachen, DE", "Haifa, IL",
                                            "Paris TX, US", "Paris, FR", "Zug, CH", "aachen, DE"}));
  EXPECT_EQ(ReadFile("cit_inv.txt"),
            " TX, US\r\n, Israel\r\nAachen, DE\r\nHaifa, Israel\r\nParis TX, US\r\n"
            "Paris, FR\r\nZug, CH\r\naachen, DE\r\n\x1A"s);
}

// temp2 is inv with "XX" in the state of every place outside the US; inv
// itself is untouched.
TEST_F(PlaceListTest, Temp2IsACopyOfInvMarkedOutsideTheUs) {
  AddInventor("n1", "Austin", "TX", "US");
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n2", "", "", "");
  Run();
  EXPECT_EQ(Column("temp2", "STATE"), (Lines{"TX", "XX", "XX"}));
  EXPECT_EQ(Column("temp2", "CITY"), (Lines{"Austin", "Delft", ""}));
  EXPECT_EQ(Column("temp2", "NR"), (Lines{"n1", "n1", "n2"}));
  EXPECT_EQ(Column("inv", "STATE"), (Lines{"TX", "", ""}));
}

// A short first place keeps its blank in the finished list.
TEST_F(PlaceListTest, FirstPlaceWithBlankAsFourthByte) {
  AddInventor("n1", "X", "TX", "US");
  Run();
  EXPECT_EQ(ReadFile("cit_inv.txt"), "X TX, US\r\n\x1A"s);
}

TEST_F(PlaceListTest, NoInventors) {
  Run();
  EXPECT_EQ(ReadFile("temp.txt"), "\r\n\x1A"s);
  EXPECT_EQ(ReadFile("cit_inv.txt"), "\x1A"s);
  EXPECT_EQ(out_.str(), "\n");
  EXPECT_TRUE(Table("words").empty());
  EXPECT_TRUE(Table("temp2").empty());
}

// words is made through the descriptor table, which keeps its rows;
// city2 is unique, and the switch is off again; every area is closed.
TEST_F(PlaceListTest, LeavesDescriptorRowsUniqueIndexAndClosedAreas) {
  AddInventor("n1", "Delft", "", "NL");
  AddInventor("n2", "Delft", "", "NL");
  Run();
  EXPECT_EQ(Column("temp", "FIELD_NAME"),
            (Lines{"word", "varname", "patcount", "wordcount", "fwordcount"}));
  EXPECT_EQ(Column("temp", "FIELD_DEC"), (Lines{"", "", "0", "0", "5"}));
  std::string city2 = patdb::testing::DumpIndex("city2.ntx");
  EXPECT_NE(city2.find("# key_text \"city + state + country\"\n"), std::string::npos) << city2;
  EXPECT_NE(city2.find("# unique 1\n"), std::string::npos) << city2;
  EXPECT_EQ(city2.find("# problem"), std::string::npos) << city2;
  EXPECT_FALSE(tables_.settings.unique);
  EXPECT_FALSE(console_.has_echo_file());
  EXPECT_EQ(areas().current_area(), 1);
  for (int area = 1; area <= 7; ++area) {
    areas().DBSELECTAREA(area);
    EXPECT_FALSE(areas().Used()) << area;
  }
}

}  // namespace
}  // namespace patdb::report
