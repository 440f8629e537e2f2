// One open table: its .dbf file, its .dbt memo file when it has memo
// fields, and its records.
//
// Records are numbered from 1.  The first records live in the file; the
// newest ones are held in memory in compact form (RowStore) and written
// out in batches, so that appending costs a few large writes instead of
// one write a record.  A table can be held in memory entirely until it is
// closed, for a scratch table that is refilled and emptied many times.
// Nobody else may open the run's files while it runs, so the files hold
// their exact bytes whenever they can be observed: once closed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/dbf_format.h"
#include "table/field_codec.h"
#include "table/record_cache.h"
#include "table/row_store.h"
#include "text/status.h"

namespace patdb::table {

class TableFile {
 public:
  // Creates name (".dbf" added when it has no extension) with the fields,
  // truncating any file of that name, and a fresh memo file when a field
  // is a memo.  On failure *failed_name names the file that failed.
  static text::Status Create(text::FileSystem& fs, std::string_view name,
                             std::vector<FieldDef> fields, std::unique_ptr<TableFile>* out,
                             std::string* failed_name);
  // Opens an existing table (and its memo file when its version says so).
  static text::Status Open(text::FileSystem& fs, std::string_view name,
                           std::unique_ptr<TableFile>* out, std::string* failed_name);
  ~TableFile();

  // The file name with its extension.
  const std::string& name() const { return name_; }
  // The memo file's name ("" without one).
  std::string memo_name() const { return dbt_ ? dbt_->name() : std::string(); }
  const std::vector<FieldDef>& fields() const { return fields_; }
  // The field of that name (any case), or nullptr.
  const FieldDef* Field(std::string_view name) const;
  uint32_t record_length() const { return record_length_; }
  uint32_t count() const { return count_; }

  // The stored bytes of record recno, deletion flag first; the blanks up
  // to the record length may be left out.  Valid until the next call on
  // this table.
  std::string_view Row(uint32_t recno);
  void WriteRow(uint32_t recno, std::string_view bytes);
  void AppendRow(std::string_view bytes);
  // Appends a live row holding these bytes (cut to the record's fields).
  void AppendLine(std::string_view bytes);
  void SetDeleted(uint32_t recno);
  // Removes the records marked deleted and numbers the rest again from 1.
  void Pack();

  // The first record from `from` on whose field holds needle, or 0.  Fast
  // for the records held in memory; the same result as testing each record.
  uint32_t FindFirstContaining(uint32_t from, const FieldDef& field, std::string_view needle);

  // Writes a memo into the memo file; *block receives its first block.
  // A memo that would reach past the memo file's last block number is
  // refused as InvalidArgument, nothing written and *block 0.
  text::Status WriteMemo(std::string_view text, uint32_t* block);
  // The highest next free block the memo file may reach (its blocks,
  // the header's included); the format's limit unless a test sets a
  // smaller one.
  void LimitMemoBlocks(uint64_t blocks) { memo_block_limit_ = blocks; }
  // The memo that starts at block (up to its end mark).
  std::string ReadMemo(uint32_t block);

  // Holds every record in memory until the table is closed.
  void HoldInMemory() { hold_in_memory_ = true; }

  // Writes what is held, the header when records were added or removed,
  // the end-of-data byte, and closes the files.
  text::Status Close();

 private:
  TableFile(std::string name, std::vector<FieldDef> fields);
  text::Status WriteHeader();
  text::Status WriteMemoHeader();
  text::Status FlushMemos();
  void FlushRows();
  bool held(uint32_t recno) const { return recno > disk_count_; }
  RecordCache& cache();

  std::string name_;
  std::vector<FieldDef> fields_;
  uint8_t version_ = 0;
  // The date written into the header, taken from the file system when the
  // table is created or opened.
  text::CalendarDate date_;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  uint32_t count_ = 0;
  uint32_t disk_count_ = 0;  // records 1..disk_count_ are in the file
  RowStore held_;            // records disk_count_ + 1 .. count_
  bool hold_in_memory_ = false;
  bool header_dirty_ = false;
  std::unique_ptr<text::File> dbf_;
  std::unique_ptr<text::File> dbt_;
  uint32_t next_memo_block_ = 1;
  uint64_t memo_block_limit_ = dbf::kMaxMemoBlocks;
  // Memos not yet written, laid out as in the file from the start of block
  // memo_pending_first_ on.
  std::string memo_pending_;
  uint32_t memo_pending_first_ = 0;
  bool memo_dirty_ = false;
  std::unique_ptr<RecordCache> cache_;  // records of the file, in blocks
};

}  // namespace patdb::table
