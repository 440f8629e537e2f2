/*
 * Carries a record's changes from a private copy to the table and its indexes. RowForChange takes
 * the copy and the old keys, and Flush writes the one back and hands on the other. Flush works on
 * the record under the cursor, so whoever moves the cursor directly must call it first; GoTop,
 * Skip and Close do so themselves.
 */
#include "table/work_area.h"

#include <utility>

namespace patdb::table {

WorkArea::~WorkArea() = default;

void WorkArea::Install(std::unique_ptr<TableFile> table, bool at_first_record) {
  table_ = std::move(table);
  if (at_first_record) {
    GoTop();
  } else {
    cursor_.GoPastEnd(table_->count(), /*bof=*/true);
  }
}

void WorkArea::Close() {
  if (!table_) return;
  Flush();
  indexes_.Close();
  table_->Close();
  table_.reset();
  copy_.clear();
  copy_recno_ = 0;
  dirty_ = appended_ = false;
  cursor_.Reset();
}

std::string_view WorkArea::Row() {
  if (holds_copy()) return copy_;
  return table_->Row(cursor_.recno());
}

std::string& WorkArea::RowForChange() {
  const uint32_t recno = cursor_.recno();
  if (copy_recno_ != recno) {
    copy_.assign(table_->Row(recno));
    copy_.resize(table_->record_length(), ' ');
    copy_recno_ = recno;
  }
  // Taken once, before the first change, so Upkeep gets the keys the indexes still hold. A just
  // appended record has no entries yet, hence no old keys.
  if (!dirty_ && !appended_) old_keys_ = indexes_.KeysOf(copy_);
  dirty_ = true;
  return copy_;
}

void WorkArea::Flush() {
  if (past_end()) return;
  const uint32_t recno = cursor_.recno();
  if (dirty_ && copy_recno_ == recno) table_->WriteRow(recno, copy_);
  if (!indexes_.empty() && appended_) {
    indexes_.AddRecord(recno, table_->Row(recno));
  } else if (!indexes_.empty() && dirty_) {
    if (auto next = indexes_.Upkeep(recno, table_->Row(recno), old_keys_)) {
      cursor_.ContinueAt(*next);
    }
  }
  dirty_ = false;
  appended_ = false;
  copy_recno_ = 0;
}

void WorkArea::GoTop() {
  Flush();
  cursor_.GoTop(order());
}

void WorkArea::Skip(int64_t n) {
  Flush();
  cursor_.Skip(n, order());
}

}  // namespace patdb::table
