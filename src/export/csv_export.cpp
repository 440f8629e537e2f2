/*
 * Writes finished tables as CSV text, one file a table, and puts the files in place together.
 * WriteCsv creates a NewFile for a table and hands both to WriteTable, which sends the header and
 * then row after row through one reused string. The first status that is not ok ends the run
 * before PutAllInPlace is reached.
 */
#include "export/csv_export.h"

#include <charconv>

#include "files/new_file.h"

namespace patdb::exporter {

namespace {

constexpr const char* kRowEnd = "\r\n";

void AppendCell(const Cell& cell, std::string* out) {
  switch (cell.kind) {
    case Cell::Kind::kNull:
      break;
    case Cell::Kind::kText:
      AppendCsvField(cell.text, out);
      break;
    case Cell::Kind::kInteger: {
      // to_chars writes no terminating zero, so the end it returns bounds the append.
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
      out->append(digits, end);
      break;
    }
    case Cell::Kind::kReal:
      // As the field stores it: the field's decimals, exactly.
      out->append(cell.text);
      break;
  }
}

text::Status WriteTable(FinishedTable& table, NewFile& file, const std::function<bool()>& stopped) {
  std::string row;
  for (size_t i = 0; i < table.columns().size(); ++i) {
    if (i > 0) row.push_back(',');
    AppendCsvField(table.columns()[i].name, &row);
  }
  row += kRowEnd;
  text::Status status = file.Write(row);
  std::vector<Cell> cells;
  while (status.ok() && table.Next(&cells)) {
    if (stopped && stopped()) return text::Status::Error("stopped");
    row.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) row.push_back(',');
      AppendCell(cells[i], &row);
    }
    row += kRowEnd;
    status = file.Write(row);
  }
  // The loop also ends when Next gives false, so the table's own status is asked before the file
  // is finished.
  if (status.ok()) status = table.status();
  return status.ok() ? file.Finish() : status;
}

}  // namespace

void AppendCsvField(std::string_view value, std::string* out) {
  // A value with none of these four characters goes out as it is; 5" pipe becomes "5"" pipe".
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(value);
    return;
  }
  out->push_back('"');
  for (char c : value) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

text::Status WriteCsv(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                      const std::string& folder, const std::function<bool()>& stopped) {
  // Owns the files until the set is placed, since set holds only bare pointers to them.
  std::vector<std::unique_ptr<NewFile>> files;
  for (const auto& table : tables) {
    files.emplace_back();
    text::Status status = NewFile::Create(folder + "/" + table->name() + ".csv", &files.back());
    if (status.ok()) status = WriteTable(*table, *files.back(), stopped);
    if (!status.ok()) return status;  // every file written so far goes
  }
  // The set as a whole: a failure leaves the previous set, all of it.
  std::vector<NewFile*> set;
  for (const auto& file : files) set.push_back(file.get());
  return NewFile::PutAllInPlace(set);
}

}  // namespace patdb::exporter
