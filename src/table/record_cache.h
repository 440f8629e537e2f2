// The records of a table file held in memory in blocks, so that reading
// and rewriting records costs a system call per block, not per record.
//
// Changed records stay in their block until it is written back (when the
// cache makes room, or when the table is flushed or closed): the run's
// files are its own while it runs, and they hold their bytes once closed.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "files/file_system.h"

namespace patdb::table {

class RecordCache {
 public:
  // first_offset: the file offset of record 1; budget: the most bytes held.
  RecordCache(uint32_t record_length, uint64_t first_offset, size_t budget);

  // Record recno of the file, which holds `records` records.
  std::string_view Get(text::File& file, uint32_t recno, uint32_t records);
  // The same, to be changed in place; the block is written back later.
  char* GetForChange(text::File& file, uint32_t recno, uint32_t records);

  // Writes every changed block back, keeping them all.
  void WriteBack(text::File& file);
  // Writes back and forgets every block.
  void Clear(text::File& file);
  // Forgets every block without writing anything.
  void Discard() {
    blocks_.clear();
    uses_.clear();
    held_bytes_ = 0;
  }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    uint32_t records = 0;  // records of the file in this block
    bool dirty = false;
    std::list<uint32_t>::iterator use;  // its place in uses_
  };
  Block& Load(text::File& file, uint32_t recno, uint32_t records);
  void Write(text::File& file, uint32_t index, Block& block);
  void MakeRoom(text::File& file);

  uint32_t record_length_;
  uint64_t first_offset_;
  uint32_t per_block_;  // records a block
  size_t budget_;
  size_t held_bytes_ = 0;
  std::unordered_map<uint32_t, Block> blocks_;
  std::list<uint32_t> uses_;  // block numbers, the most recently used first
};

}  // namespace patdb::table
