// A finished table of the folder, read for the export: its columns and its
// live records as the values a dBase reader gives, texts turned from
// latin-1 into UTF-8 -- or, read with the facts of the run, texts turned
// into UTF-8 from each record's page and the research columns added
// (export/research_columns.h).
//
// The table is read through the table store, but never opened for
// writing, and it is checked more strictly than a run's own tables need:
// a file that a later program or a full disk has cut short or changed
// must give a message that names the file and what is wrong, never a
// database or CSV file made of blanks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "text/status.h"

namespace patdb::exporter {

enum class ColumnType { kText, kInteger, kReal };

struct Column {
  std::string name;  // the field name, UTF-8
  ColumnType type = ColumnType::kText;
};

// One value of a record.
struct Cell {
  enum class Kind { kNull, kText, kInteger, kReal };
  Kind kind = Kind::kNull;
  // kText: the text in UTF-8, trailing blanks (and NULs) of a character
  // field cut;
  // kInteger, kReal: the number as the field stores it, without blanks.
  std::string text;
  int64_t integer = 0;
  double real = 0;
};

struct RunFacts;
class ResearchColumns;

class FinishedTable {
 public:
  // Opens `name`.dbf (and its .dbt when it has memo fields) of the file
  // system's working directory and checks its header.  A missing or
  // damaged file gives a failed status whose text names the file.
  // With facts (which must outlive the table), the research columns
  // follow the table's own.
  static text::Status Open(text::FileSystem& fs, std::string_view name,
                           std::unique_ptr<FinishedTable>* out, const RunFacts* facts = nullptr);
  // A table that the export makes itself, of the rows given.
  static std::unique_ptr<FinishedTable> FromRows(std::string name, std::vector<Column> columns,
                                                 std::vector<std::vector<Cell>> rows);
  ~FinishedTable();

  const std::string& name() const { return name_; }
  const std::vector<Column>& columns() const { return columns_; }
  // The index of the column of that name, or -1.
  int ColumnIndex(std::string_view name) const;

  // Reads the next live record into *cells (one per column); records
  // marked deleted are passed over, as dBase readers do.  False at the end
  // (where the table's files close) and when a record is damaged (see
  // status()).
  bool Next(std::vector<Cell>* cells);
  // The record number of the record Next gave last.
  uint32_t recno() const { return recno_; }
  // Makes the records that have the same text in that column one record,
  // their numbers added up (export/merge_rows.h).  The first Next reads
  // the whole table for it, with every column it has by then.
  void MergeRowsOfSameText(std::string column);

  // The records the table holds, those marked deleted among them.
  uint32_t record_count() const;
  // Live records given so far.
  uint64_t given() const { return given_; }
  // Ok, or what is wrong with the record Next stopped at.
  const text::Status& status() const { return status_; }

  // Columns made from each record, given after the table's own: fill
  // gets the record's own cells and appends one cell per added column.
  using Fill = std::function<void(std::vector<Cell>* cells)>;
  void AddColumns(const std::vector<Column>& columns, Fill fill);

 private:
  struct Impl;
  explicit FinishedTable(std::unique_ptr<Impl> impl);
  bool ReadCell(std::string_view row, size_t field, Cell* cell);
  // Next for a table of rows held.
  bool NextRow(std::vector<Cell>* cells);
  // Reads the table into rows held and merges them; false when a record
  // is damaged.
  bool ReadAndMerge();
  // The texts of a record read from the table's bytes, into UTF-8.
  void ToUtf8(std::vector<Cell>* cells) const;
  bool Damaged(std::string what);

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<ResearchColumns> research_;
  std::string name_;
  std::vector<Column> columns_;
  uint32_t recno_ = 0;
  uint64_t given_ = 0;
  text::Status status_;
  Fill fill_;
};

}  // namespace patdb::exporter
