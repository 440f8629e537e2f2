// One work area: at most one open table, its position and flags (Cursor),
// its open indexes, and the copy of the current record that is being
// changed.
//
// Reading a record reads the table in place.  The first change to a field
// copies the record out; the copy is written back, and the indexes follow
// the change, when the position moves, before an index operation and on
// closing (Flush).  The copy remembers the record's keys from before the
// change, so that an index whose key did not change is left alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/cursor.h"
#include "table/open_indexes.h"
#include "table/table_file.h"
#include "text/operator.h"

namespace patdb::table {

class WorkArea {
 public:
  WorkArea(text::FileSystem& fs, text::Operator& op) : indexes_(fs, op) {}
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // The open table, or nullptr.
  TableFile* table() const { return table_.get(); }
  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }
  OpenIndexes& indexes() { return indexes_; }
  // The order moves follow now.
  RecordOrder order() const { return {indexes_.order(), table_ ? table_->count() : 0}; }
  // At the position past the end; always, without a table.
  bool past_end() const { return !table_ || cursor_.past_end(table_->count()); }

  // Puts an open table in the empty area, at its first record or (for a
  // table just made) past the end.
  void Install(std::unique_ptr<TableFile> table, bool at_first_record);
  // Writes the current record back and closes the indexes and the table.
  void Close();

  // The stored bytes of the current record (the copy once it changed);
  // blanks up to the record length may be left out.  Not past the end.
  std::string_view Row();
  // The current record at its full length, to be changed in place.
  std::string& RowForChange();
  // True when the current record has been copied out for a change.
  bool holds_copy() const { return copy_recno_ != 0 && copy_recno_ == cursor_.recno(); }
  // The current record was just appended: it enters the indexes at Flush.
  void MarkAppended() { appended_ = true; }
  // Writes a changed current record back and brings the indexes up to date.
  void Flush();

  // The moves, each writing the current record back first.
  void GoTop();
  void Skip(int64_t n);

 private:
  std::unique_ptr<TableFile> table_;
  Cursor cursor_;
  OpenIndexes indexes_;
  std::string copy_;
  uint32_t copy_recno_ = 0;            // the record copy_ holds; 0: none
  bool dirty_ = false;                 // copy_ differs from the stored record
  bool appended_ = false;              // the current record is not yet in the indexes
  std::vector<std::string> old_keys_;  // its keys before the first change
};

}  // namespace patdb::table
