#include "export/merge_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace patdb::exporter {

namespace {

// The number of digits behind the point of a number's text, or -1.
int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? -1 : static_cast<int>(text.size() - point - 1);
}

// The sum of two reals as text: with as many decimals as the more precise
// of the two texts has (a stored field's "0.50000" keeps its five), or
// else the shortest text that reads back as the value.
std::string RealText(double value, const std::string& one, const std::string& other) {
  char digits[64];
  const int decimals = std::max(DecimalsOf(one), DecimalsOf(other));
  if (decimals >= 0) {
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    return digits;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(digits, sizeof digits, "%.*g", precision, value);
    if (std::strtod(digits, nullptr) == value) break;
  }
  return digits;
}

void AddInto(Cell* sum, const Cell& cell) {
  if (cell.kind == Cell::Kind::kNull) return;
  if (sum->kind == Cell::Kind::kNull) {
    *sum = cell;
  } else if (sum->kind == Cell::Kind::kInteger && cell.kind == Cell::Kind::kInteger) {
    sum->integer += cell.integer;
    sum->text = std::to_string(sum->integer);
  } else if (sum->kind == Cell::Kind::kReal && cell.kind == Cell::Kind::kReal) {
    sum->real += cell.real;
    sum->text = RealText(sum->real, sum->text, cell.text);
  }
}

}  // namespace

std::vector<std::vector<Cell>> MergeRowsOfSameKey(std::vector<std::vector<Cell>> rows, size_t key,
                                                  const std::vector<Column>& columns) {
  std::vector<std::vector<Cell>> merged;
  std::map<std::string, size_t> row_of;
  for (std::vector<Cell>& row : rows) {
    auto [found, added] = row_of.emplace(row[key].text, merged.size());
    if (added) {
      merged.push_back(std::move(row));
      continue;
    }
    std::vector<Cell>& first = merged[found->second];
    for (size_t i = 0; i < row.size() && i < columns.size(); ++i) {
      if (columns[i].type != ColumnType::kText) AddInto(&first[i], row[i]);
    }
  }
  return merged;
}

}  // namespace patdb::exporter
