// Rows of the same key merged: texts of the first, numbers added up.
#include "export/merge_rows.h"

#include <gtest/gtest.h>

namespace patdb::exporter {
namespace {

Cell Text(const char* text) { return {Cell::Kind::kText, text, 0, 0}; }
Cell Integer(int64_t value) { return {Cell::Kind::kInteger, std::to_string(value), value, 0}; }
Cell Real(double value, const char* text) { return {Cell::Kind::kReal, text, 0, value}; }

TEST(MergeRows, NumbersAddUpTextsOfTheFirstRowStay) {
  const std::vector<Column> columns = {{"WORD", ColumnType::kText},
                                       {"NOTE", ColumnType::kText},
                                       {"COUNT", ColumnType::kInteger},
                                       {"STORED", ColumnType::kReal},
                                       {"COMPUTED", ColumnType::kReal}};
  std::vector<std::vector<Cell>> rows = {
      {Text("Delft, NL"), Text("first"), Integer(1), Real(0.5, "0.50000"), Real(0.25, "0.25")},
      {Text("Zug, CH"), Text(""), Cell(), Cell(), Real(0.1, "")},
      {Text("Delft, NL"), Text("second"), Integer(2), Real(0.33333, "0.33333"),
       Real(0.125, "0.125")},
      {Text("Zug, CH"), Text(""), Integer(4), Cell(), Real(0.2, "")},
  };
  std::vector<std::vector<Cell>> merged = MergeRowsOfSameKey(std::move(rows), 0, columns);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0][1].text, "first");
  EXPECT_EQ(merged[0][2].integer, 3);
  EXPECT_EQ(merged[0][2].text, "3");
  // A sum has the decimals of the more precise of its texts; without
  // any, the shortest text of its value.
  EXPECT_EQ(merged[0][3].text, "0.83333");
  EXPECT_EQ(merged[0][4].text, "0.375");
  EXPECT_EQ(merged[1][4].text, "0.30000000000000004");
  // NULL and a number: the number; NULL alone stays NULL.
  EXPECT_EQ(merged[1][2].kind, Cell::Kind::kInteger);
  EXPECT_EQ(merged[1][2].integer, 4);
  EXPECT_EQ(merged[1][3].kind, Cell::Kind::kNull);
}

}  // namespace
}  // namespace patdb::exporter
