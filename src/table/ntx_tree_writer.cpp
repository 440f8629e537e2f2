#include "table/ntx_tree_writer.h"

#include <algorithm>
#include <cstdint>

#include "table/little_endian.h"
#include "table/ntx_format.h"

namespace patdb::table {

using le::Put16;
using le::Put32;

TreeWriter::TreeWriter(files::File* file, size_t key_width, size_t max_keys)
    : file_(file),
      key_width_(key_width),
      max_keys_(max_keys),
      item_size_(key_width + ntx::kItemOverhead),
      item_area_(ntx::ItemAreaOffset(max_keys)),
      next_offset_(ntx::kPageSize) {}

uint32_t TreeWriter::Subtree(size_t count, int height, KeyIndex::Iterator* next) {
  const uint64_t offset = next_offset_;
  next_offset_ += ntx::kPageSize;
  std::string page(ntx::kPageSize, '\0');
  for (size_t slot = 0; slot <= max_keys_; ++slot) {
    Put16(page, ntx::kSlotTableOffset + ntx::kSlotEntrySize * slot,
          static_cast<uint16_t>(item_area_ + slot * item_size_));
  }
  size_t keys = 0;
  if (height == 1) {
    for (; keys < count; ++keys) PutEntry(page, keys, *(*next)++);
  } else {
    // Children needed so that none holds more than a full subtree of one
    // level less; the root of a taller tree always needs two or more.
    size_t below = Capacity(height - 1);
    size_t children = std::max<size_t>(2, (count + 1 + below) / (below + 1));
    size_t spread = count - (children - 1);
    for (size_t child = 0; child < children; ++child) {
      size_t size = spread / children + (child < spread % children ? 1 : 0);
      uint32_t child_offset = Subtree(size, height - 1, next);
      Put32(page, ItemAt(child) + ntx::kItemChildOffset, child_offset);
      if (child + 1 < children) PutEntry(page, keys++, *(*next)++);
    }
  }
  Put16(page, ntx::kKeyCountOffset, static_cast<uint16_t>(keys));
  Emit(offset, page);
  return static_cast<uint32_t>(offset);
}

uint64_t TreeWriter::Pages(size_t count, int height) const {
  if (height == 1) return 1;
  size_t below = Capacity(height - 1);
  size_t children = std::max<size_t>(2, (count + 1 + below) / (below + 1));
  size_t spread = count - (children - 1);
  uint64_t pages = 1;
  for (size_t child = 0; child < children; ++child) {
    pages += Pages(spread / children + (child < spread % children ? 1 : 0), height - 1);
  }
  return pages;
}

size_t TreeWriter::Capacity(int height) const {
  size_t pages_wide = 1;
  for (int i = 0; i < height; ++i) {
    if (pages_wide > SIZE_MAX / (max_keys_ + 1)) return SIZE_MAX;
    pages_wide *= max_keys_ + 1;
  }
  return pages_wide - 1;
}

bool TreeWriter::Flush() {
  if (!batch_.empty() && ok_ && file_) {
    ok_ = file_->WriteAt(batch_offset_, batch_.data(), batch_.size()) == batch_.size();
  }
  batch_.clear();
  return ok_;
}

void TreeWriter::PutEntry(std::string& page, size_t slot, const KeyIndex::Entry& entry) const {
  size_t item = ItemAt(slot);
  Put32(page, item + ntx::kItemRecnoOffset, entry.recno);
  page.replace(item + ntx::kItemKeyOffset, key_width_, entry.key);
}

void TreeWriter::Emit(uint64_t offset, const std::string& page) {
  if (!batch_.empty() &&
      (offset != batch_offset_ + batch_.size() || batch_.size() >= kBatchBytes)) {
    Flush();
  }
  if (batch_.empty()) batch_offset_ = offset;
  batch_.append(page);
}

}  // namespace patdb::table
