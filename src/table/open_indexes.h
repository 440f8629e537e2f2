// The indexes open over one table: their entries in memory, their files,
// and the upkeep that keeps them in step with the table's records.
//
// The first index controls the order of moves (see Cursor); the others are
// kept up to date alongside.  A key is the key fields of a record joined
// at their full widths.  An index file is written when the index is
// closed, and only when its entries changed.
//
// Failures (a key that names no field, a file that cannot be made or
// read) go to the operator, whose Retry answer tries a file again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/field_codec.h"
#include "table/key_index.h"
#include "table/key_sort.h"
#include "table/ntx_tree_writer.h"
#include "table/table_file.h"
#include "text/operator.h"

namespace patdb::table {

class OpenIndexes {
 public:
  OpenIndexes(text::FileSystem& fs, text::Operator& op);
  ~OpenIndexes();
  OpenIndexes(const OpenIndexes&) = delete;
  OpenIndexes& operator=(const OpenIndexes&) = delete;

  bool empty() const { return indexes_.empty(); }
  // The controlling index's entries, or nullptr when no index is open.
  const KeyIndex* order() const;

  // The key of row in every open index, in their order.
  std::vector<std::string> KeysOf(std::string_view row) const;
  // Record recno (bytes row) was appended: it enters every index behind
  // the entries of an equal key, as a build would place it.
  void AddRecord(uint32_t recno, std::string_view row);
  // Record recno was rewritten as row; old_keys are its keys from before
  // the change (KeysOf).  When its key moved in the controlling index,
  // gives the record a traversal visits next (0: past the end).
  std::optional<uint32_t> Upkeep(uint32_t recno, std::string_view row,
                                 const std::vector<std::string>& old_keys);
  // The records were numbered anew: every index is built again.
  void Rebuild(TableFile& table);

  // Builds the index name (".ntx" added) over table with the key of the
  // fields key_text names ("+" between them, any case) and makes it the
  // only open index.  False when the key or the file failed (reported).
  bool Create(TableFile& table, std::string_view name, std::string_view key_text, bool unique);
  // Builds the same index as Create and writes its file at once, in
  // bounded memory (sorted runs in a scratch file), keeping no entry: for
  // an index that is an output and not searched.  No index stays open.
  // visit, when given, then sees its entries in index order.  False when
  // the key or the file failed (reported).
  bool WriteNew(TableFile& table, std::string_view name, std::string_view key_text, bool unique,
                const std::function<void(const TreeEntry&)>& visit = {});
  // Visits the entries that index (".ntx" added) would hold, in its
  // order, writing nothing; the open indexes stay as they are.
  bool Walk(TableFile& table, std::string_view name, std::string_view key_text, bool unique,
            const std::function<void(const TreeEntry&)>& visit);
  // The memory WriteNew sorts in before it uses a scratch file; tests set
  // a small one.
  void LimitSortMemory(size_t bytes) { sort_memory_ = bytes; }
  // True when the index file of name is open.
  bool IsOpen(std::string_view name) const;
  // Opens the index file name (".ntx" added) behind the open ones.  True
  // when it became the controlling index.
  bool Add(TableFile& table, std::string_view name);
  // The first record whose key begins with text in the controlling index;
  // 0 when none (or no index is open).
  uint32_t Seek(std::string_view text) const;

  // Writes the changed index files and closes every index.  An index the
  // format cannot hold is refused and the operator told (Quit only).
  void Close();
  // The offset past which no key page may begin; the format's limit
  // unless a test sets a smaller one.
  void LimitPageOffsets(uint64_t limit) { offset_limit_ = limit; }

 private:
  struct Index;

  // The fields key_text names, or false (reported) when one is no field.
  bool KeyFields(const TableFile& table, std::string_view key_text,
                 std::vector<const FieldDef*>* fields);
  // The keys of every record of table in the index's order, sorted in
  // bounded memory.
  std::unique_ptr<KeySort> SortedKeys(TableFile& table, const Index& index, bool unique) const;
  // The key of every record of table, in record order, side by side.
  std::string KeysOfAllRecords(TableFile& table, const Index& index) const;
  // Keeps the controlling index alone, writing and closing the others.
  void CloseAllButFirst();

  text::FileSystem& fs_;
  text::Operator& operator_;
  std::vector<std::unique_ptr<Index>> indexes_;
  uint64_t offset_limit_ = ntx::kMaxPageOffset;
  size_t sort_memory_ = KeySort::kDefaultMemory;
};

}  // namespace patdb::table
