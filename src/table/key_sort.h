// The keys of a table's records put into index order in bounded memory,
// for an index that is written out and not searched.
//
// Keys come in record order.  While they fit the memory given they are
// only held; past it, each full piece is sorted and goes as a sorted run
// to a scratch file (nameless, gone when closed), and reading merges the
// runs.  The order is the index's: keys in plain byte order, equal keys in
// record order; a unique index keeps the first record of each key.  So an
// index over millions of records is built in a few tens of megabytes,
// where holding every entry took a few hundred bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/ntx_tree_writer.h"
#include "text/status.h"

namespace patdb::table {

// The places (0 up) of `count` keys of `width` bytes side by side from
// base, in index order: byte order, equal keys by place.
std::vector<uint32_t> SortKeyBlock(const char* base, size_t width, size_t count);

class KeySort {
 public:
  // The memory the held keys and their sorting take at most, about.
  static constexpr size_t kDefaultMemory = size_t{24} << 20;

  // scratch: the folder where the runs go (a scratch file of it, named
  // shown_as in messages); without one, or when it cannot make a scratch
  // file, every key stays in memory.
  KeySort(uint16_t width, bool unique, files::FileSystem* scratch, std::string shown_as,
          size_t memory = kDefaultMemory);
  ~KeySort();
  KeySort(const KeySort&) = delete;
  KeySort& operator=(const KeySort&) = delete;

  // The key of the next record (records numbered from 1), `width` bytes.
  void Add(std::string_view key);
  // No more keys.  Afterwards entries() is the count the index holds, and
  // Next gives them from the first.  A failed write or read of the
  // scratch file is the status.
  text::Status Finish();
  size_t entries() const { return entries_; }
  // The next entry in index order; at the end, or after a failure, an
  // entry of record 0.
  TreeEntry Next();
  // From the first entry again.
  void Rewind();
  const text::Status& status() const { return status_; }
  // Sorted runs written to the scratch file (0: all in memory).
  size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    uint64_t begin;
    uint64_t end;
  };
  class Cursor;
  // Heap order of the runs: whether run a's entry comes after run b's
  // (equal keys: the later run, which holds the later records).
  struct Later {
    const KeySort* sort;
    bool operator()(size_t a, size_t b) const;
  };

  size_t KeysPerPiece() const;
  void SpillPiece();
  // Entry of the merge or of the one piece held, duplicates included.
  bool NextOfAll(std::string_view* key, uint32_t* recno);

  uint16_t width_;
  bool unique_;
  files::FileSystem* scratch_fs_;
  std::string shown_as_;
  size_t memory_;
  std::unique_ptr<files::File> scratch_;
  std::vector<Run> runs_;
  uint64_t scratch_end_ = 0;
  // The piece being gathered: its keys side by side and its first record.
  std::string piece_;
  uint32_t piece_first_ = 1;
  uint32_t added_ = 0;
  // With everything in memory: the order of the piece's keys.
  std::vector<uint32_t> order_;
  size_t at_ = 0;
  std::vector<std::unique_ptr<Cursor>> cursors_;
  // The runs that have an entry left, as a heap whose top comes first.
  std::vector<size_t> heap_;
  // The entry the merge gave last.
  std::string current_;
  // The last entry given, for a unique index's skipping of equal keys.
  std::string last_key_;
  bool has_last_ = false;
  size_t entries_ = 0;
  text::Status status_;
};

}  // namespace patdb::table
