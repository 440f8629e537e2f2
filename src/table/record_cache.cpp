/*
 * Serves records from blocks of neighbouring records, reading a block from the file when one of
 * its records is first asked for. Get and GetForChange both go through Load, which has MakeRoom
 * evict the blocks used longest ago before it reads a new one. The block map and the use list name
 * the same blocks, so an entry must enter or leave both together, with held_bytes_ adjusted to
 * match.
 */
#include "table/record_cache.h"

#include <algorithm>
#include <cstring>

namespace patdb::table {

namespace {

// About this many bytes a block: small enough that a record read at random
// costs little more than itself, large enough for reading from start to end.
constexpr uint32_t kBlockBytes = 16 * 1024;

}  // namespace

// record_length must not be zero. A record longer than kBlockBytes gets a block to itself.
RecordCache::RecordCache(uint32_t record_length, uint64_t first_offset, size_t budget)
    : record_length_(record_length),
      first_offset_(first_offset),
      per_block_(std::max<uint32_t>(1, kBlockBytes / record_length)),
      budget_(budget) {}

// recno runs from 1 to records. With 100-byte records a block holds 163, so record 164 of 200
// falls in block 1, which begins with that record and holds the remaining 37.
RecordCache::Block& RecordCache::Load(text::File& file, uint32_t recno, uint32_t records) {
  const uint32_t index = (recno - 1) / per_block_;
  auto it = blocks_.find(index);
  if (it == blocks_.end()) {
    MakeRoom(file);
    Block block;
    const uint32_t first = index * per_block_ + 1;
    block.records = std::min(per_block_, records - first + 1);
    const size_t size = static_cast<size_t>(block.records) * record_length_;
    block.bytes = std::make_unique<char[]>(size);
    size_t read = file.ReadAt(first_offset_ + static_cast<uint64_t>(first - 1) * record_length_,
                              block.bytes.get(), size);
    // A file cut short reads as blank records.
    std::memset(block.bytes.get() + read, ' ', size - read);
    held_bytes_ += size;
    uses_.push_front(index);
    block.use = uses_.begin();
    return blocks_.emplace(index, std::move(block)).first->second;
  }
  // splice moves the list node itself, so the iterator kept in the block stays valid.
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return it->second;
}

// The view points into the block, so it holds only until the block is evicted or discarded, which
// a later load may do.
std::string_view RecordCache::Get(text::File& file, uint32_t recno, uint32_t records) {
  Block& block = Load(file, recno, records);
  size_t at = static_cast<size_t>((recno - 1) % per_block_) * record_length_;
  return std::string_view(block.bytes.get() + at, record_length_);
}

char* RecordCache::GetForChange(text::File& file, uint32_t recno, uint32_t records) {
  Block& block = Load(file, recno, records);
  // A write back clears this mark, so a pointer obtained before one must not be used for further
  // changes.
  block.dirty = true;
  return block.bytes.get() + static_cast<size_t>((recno - 1) % per_block_) * record_length_;
}

void RecordCache::Write(text::File& file, uint32_t index, Block& block) {
  if (!block.dirty) return;
  uint64_t offset = first_offset_ + static_cast<uint64_t>(index) * per_block_ * record_length_;
  file.WriteAt(offset, block.bytes.get(), static_cast<size_t>(block.records) * record_length_);
  block.dirty = false;
}

void RecordCache::WriteBack(text::File& file) {
  for (auto& [index, block] : blocks_) Write(file, index, block);
}

void RecordCache::Clear(text::File& file) {
  WriteBack(file);
  Discard();
}

void RecordCache::MakeRoom(text::File& file) {
  const size_t block_bytes = static_cast<size_t>(per_block_) * record_length_;
  // Counts the coming block as a full one, even if it turns out shorter. A block bigger than the
  // whole budget is still loaded, once the others are gone.
  while (!blocks_.empty() && held_bytes_ + block_bytes > budget_) {
    // The block used longest ago goes.
    auto oldest = blocks_.find(uses_.back());
    Write(file, oldest->first, oldest->second);
    held_bytes_ -= static_cast<size_t>(oldest->second.records) * record_length_;
    uses_.pop_back();
    blocks_.erase(oldest);
  }
}

}  // namespace patdb::table
