// Numbered work areas, each holding at most one open table with its
// position, its flags and its open indexes; one area is current and every
// record operation applies to it.
//
// Positions: a record number from 1 to the record count, or the position
// past the end (count + 1), where every field reads blank and writes
// change nothing.  Moves follow the controlling index when there is one,
// else record-number order.  Deleted records are never hidden.
//
// The current record is written back when the position changes, before an
// index operation and on closing; the open indexes follow the change at
// that moment.  Indexes live in memory while open and reach their files
// when closed (see KeyIndex).
//
// Run-time errors (a file that cannot be created or opened, a number too
// wide for its field) go to the Operator, whose answer decides whether
// the run retries, goes on, or quits.
//
// This is the front the phases speak to; it checks that the current area
// holds a table (and the field named), then hands over to the pieces:
// WorkArea (one area and its current record), Cursor (position and
// flags), OpenIndexes (index upkeep, creation and search), record_fields
// (field get and store), descriptor_table, table_copy (copy and pack) and
// text_import (line import).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/field_codec.h"
#include "table/key_sort.h"
#include "table/row_maker.h"
#include "table/table_file.h"
#include "text/number.h"
#include "text/operator.h"
#include "text/settings.h"

namespace patdb::table {

class WorkArea;

class WorkAreas {
 public:
  WorkAreas(text::FileSystem& fs, text::Settings& settings, text::Operator& op);
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // --- Areas -----------------------------------------------------------------
  // The area whose number the text's leading digits give (after leading
  // blanks) becomes current; a text without digits changes nothing.
  void DBSELECTAREA(std::string_view text);
  void DBSELECTAREA(int area);
  int current_area() const { return current_; }
  // True when the current area holds a table.
  bool Used() const;

  // --- Opening, creating, closing ---------------------------------------
  // Closes the current area and opens the table name there, at its first record.
  void DBUSEAREA(std::string_view name);
  // Makes an empty descriptor table (FIELD_NAME C 10, FIELD_TYPE C 1,
  // FIELD_LEN N 3, FIELD_DEC N 3) and leaves it open in the current area.
  void DBCREATE(std::string_view name);
  // Makes the table name from the rows of the descriptor table and leaves
  // it open in the current area.
  void DBCREATE(std::string_view name, std::string_view descriptor_table);
  // Closes every area (tables, memo files, indexes); area 1 becomes current.
  void DBCLOSEALL();
  // Keeps the current table's records in memory until it is closed: for a
  // scratch table that is filled and emptied over and over.
  void HoldInMemory();

  // --- Records ---------------------------------------------------------------
  void DBAPPEND();
  // A field of the current record at its full width (blanks past the end);
  // a memo field gives its text.
  std::string Field(std::string_view name);
  // The same without its trailing blanks, without building the blanks.
  std::string FieldTrimmed(std::string_view name);
  text::Number FieldNumber(std::string_view name);
  // Writes a value into a field of the current record.
  void Store(std::string_view name, std::string_view value);
  void Store(std::string_view name, const char* value) { Store(name, std::string_view(value)); }
  void Store(std::string_view name, const text::Number& value);
  // DBAPPEND, then a Store of each value in the order given; the same
  // record, made whole and appended in one piece.  Where any value would
  // make a Store ask the operator (no such field, a text for a number, a
  // number too wide) or writes a memo, the calls themselves are made, so
  // that errors come as and where they always did.
  void AppendRecord(std::initializer_list<FieldValue> values);
  // The layout of the current table, for records made elsewhere (a maker
  // of nothing when the area holds no table).
  RowMaker MakerOfCurrent() const;
  // Appends each row, as AppendRecord appends a record made whole, when
  // the current table still has the maker's layout; else appends nothing
  // and gives false.
  bool AppendMade(const RowMaker& maker, const std::vector<std::string>& rows);
  // The fields of the current table (none when the area is empty).
  std::vector<FieldDef> Fields() const;
  bool HasField(std::string_view name) const;
  // The current record number (count + 1 past the end) and the count;
  // both 0 when the area is empty.
  uint32_t RECNO() const;
  uint32_t RECCOUNT() const;
  // True when the current record is marked deleted (never past the end).
  bool Deleted();

  void DBGOTOP();
  void DBSKIP(int64_t n = 1);
  // The flags of the current area (see Cursor): at the position past the
  // end, at the beginning, and the result of the last search.  An empty
  // area is at both ends and has found nothing.
  bool AtEnd() const;
  bool BOF() const;
  bool FOUND() const;
  // Searches from the first record for the first one that satisfies the
  // condition; the condition reads the current record through this object.
  bool DBLOCATE(const std::function<bool()>& condition);
  // DBLOCATE with the condition "the field contains text", in one scan of
  // the stored bytes.
  bool LocateContaining(std::string_view field, std::string_view text);
  // DBLOCATE with the condition "the field contains text and `also` holds":
  // `also` is asked only of the records that contain the text.
  bool LocateContaining(std::string_view field, std::string_view text,
                        const std::function<bool()>& also);
  void DBEVAL(const std::function<void()>& action);
  void DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition);
  void DBDELETE();
  void DBPACK();
  // Copies the current table, every record in its controlling order, to a
  // new table name; the current area is left at the position past the end.
  void DBCOPY(std::string_view name);

  // --- Indexes ---------------------------------------------------------------
  // Builds the index name (".ntx") over the current table; the key is the
  // fields named by key_text joined by "+" (any case), at full width.
  void DBCREATEINDEX(std::string_view name, std::string_view key_text);
  // The same index file, written at once in bounded memory and not kept
  // open (for an index that is an output and not searched); then visit,
  // when given, sees each entry (key and record) in index order.  The
  // area's open indexes are written and closed first.
  void WriteIndex(std::string_view name, std::string_view key_text,
                  const std::function<void(std::string_view key, uint32_t recno)>& visit = {});
  // Visits the entries the index file name would hold, in its order, as
  // WriteIndex does, but writing nothing and closing no index.
  void WalkIndex(std::string_view name, std::string_view key_text,
                 const std::function<void(std::string_view key, uint32_t recno)>& visit);
  // For tests: the memory WriteIndex sorts in before it needs scratch files.
  void SetSortMemory(size_t bytes) { sort_memory_ = bytes; }
  void ORDLISTCLEAR();
  void ORDLISTADD(std::string_view name);
  bool DBSEEK(std::string_view text);

  // --- Line import -------------------------------------------------------
  // Appends one record per line of the text file name (".txt" added when
  // it has no extension) to the current table.
  void DBSDF(std::string_view name);

 private:
  WorkArea& area() { return *areas_[current_]; }
  const WorkArea& area() const { return *areas_[current_]; }
  // True when the current area holds a table; else tells the operator.
  bool Require(const char* operation);
  // The field name of the current table, or nullptr after telling the
  // operator that there is no table or no such field.
  const FieldDef* RequireField(const char* operation, std::string_view name);
  // True when the field is numeric just when numeric is; else tells the
  // operator.
  bool RequireType(const FieldDef& field, bool numeric);
  // Open and create a table, asking the operator again on failure.
  bool OpenTable(std::string_view name, std::unique_ptr<TableFile>* out);
  bool CreateTable(std::string_view name, const std::vector<FieldDef>& fields,
                   std::unique_ptr<TableFile>* out);

  text::FileSystem& fs_;
  text::Settings& settings_;
  size_t sort_memory_ = KeySort::kDefaultMemory;
  text::Operator& operator_;
  std::vector<std::unique_ptr<WorkArea>> areas_;
  int current_ = 1;
  // The record AppendRecord makes in one piece, or false where a value
  // needs the calls (nothing changed then).
  bool AppendWhole(std::initializer_list<FieldValue> values);
  // Appends a whole record to the current table and makes it current.
  void AppendWholeRow(std::string_view row);

  std::string import_buffer_;
  std::string append_buffer_;  // the record being made by AppendWhole
};

}  // namespace patdb::table
