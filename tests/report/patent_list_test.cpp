#include <gtest/gtest.h>

#include <string>

#include "report/report_fixture.h"
#include "report/reports.h"

namespace patdb::report {
namespace {

using namespace std::string_literals;
using test_support::ReadFile;

class PatentListTest : public testing::ReportTest {
 protected:
  void Run() {
    EndParsing();
    PatentList(areas(), files(), console_);
  }
};

TEST_F(PatentListTest, ListsThePatentNumbersInFileOrderThenX) {
  AddPatent("n1", "7000001");
  AddPatent("n2", "7000002");
  Run();
  EXPECT_EQ(ReadFile("list0.txt"), "\r\n7000001\r\n7000002\r\nx\x1A"s);
  EXPECT_EQ(ReadFile("list.txt"), "7000001\r\n7000002\r\nx\x1A"s);
  EXPECT_EQ(out_.str(), "7000001\n7000002\nx\n");
  // The echo is over; ti stays open in area 1 for the place list to close.
  EXPECT_FALSE(console_.has_echo_file());
  EXPECT_FALSE(console_.echo_on());
  EXPECT_EQ(areas().current_area(), 1);
  EXPECT_EQ(areas().RECCOUNT(), 2u);
  EXPECT_TRUE(areas().AtEnd());
}

TEST_F(PatentListTest, EmptyTiListsOnlyX) {
  Run();
  EXPECT_EQ(ReadFile("list0.txt"), "\r\nx\x1A"s);
  EXPECT_EQ(ReadFile("list.txt"), "x\x1A"s);
  EXPECT_EQ(out_.str(), "x\n");
}

// The list stays line for line with ti: a patent without a number is an
// empty line, a short number keeps what follows it.
TEST_F(PatentListTest, ListMatchesTiLineForLine) {
  AddPatent("n1", "");
  AddPatent("n2", "7000002");
  Run();
  EXPECT_EQ(ReadFile("list.txt"), "\r\n7000002\r\nx\x1A"s);
  EXPECT_EQ(out_.str(), "\n7000002\nx\n");
}

TEST_F(PatentListTest, NumbersAreTrimmedAtTheEndOnly) {
  AddPatent("n1", " RE38 000");
  Run();
  EXPECT_EQ(ReadFile("list.txt"), " RE38 000\r\nx\x1A"s);
}

TEST_F(PatentListTest, OldListsAreReplaced) {
  test_support::WriteFile("list0.txt", std::string(3000, 'o'));
  test_support::WriteFile("list.txt", std::string(3000, 'o'));
  AddPatent("n1", "7000001");
  Run();
  EXPECT_EQ(ReadFile("list0.txt"), "\r\n7000001\r\nx\x1A"s);
  EXPECT_EQ(ReadFile("list.txt"), "7000001\r\nx\x1A"s);
}

}  // namespace
}  // namespace patdb::report
