// A finished table of the folder, read for the export: its columns and its
// live records as the values a dBase reader gives, texts turned from
// latin-1 into UTF-8.
//
// The table is read through the table store, but never opened for
// writing, and it is checked more strictly than a run's own tables need:
// a file that a later program or a full disk has cut short or changed
// must give a message that names the file and what is wrong, never a
// database or CSV file made of blanks.
#pragma once

#include <cstdint>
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

// The bytes as latin-1, appended to *out in UTF-8.
void AppendLatin1AsUtf8(std::string_view bytes, std::string* out);

class FinishedTable {
 public:
  // Opens `name`.dbf (and its .dbt when it has memo fields) of the file
  // system's working directory and checks its header.  A missing or
  // damaged file gives a failed status whose text names the file.
  static text::Status Open(text::FileSystem& fs, std::string_view name,
                           std::unique_ptr<FinishedTable>* out);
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
  // Live records given so far.
  uint64_t given() const { return given_; }
  // Ok, or what is wrong with the record Next stopped at.
  const text::Status& status() const { return status_; }

 private:
  struct Impl;
  explicit FinishedTable(std::unique_ptr<Impl> impl);
  bool ReadCell(std::string_view row, size_t field, Cell* cell);
  bool Damaged(std::string what);

  std::unique_ptr<Impl> impl_;
  std::string name_;
  std::vector<Column> columns_;
  uint32_t recno_ = 0;
  uint64_t given_ = 0;
  text::Status status_;
};

}  // namespace patdb::exporter
