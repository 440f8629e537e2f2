/*
 * Builds an index file in one pass over entries that arrive in order. WriteIndexFile checks the
 * key width and page count, picks the least height, has TreeWriter lay out the tree recursively
 * and writes the header last. Finished pages pass through Emit into a batch that Flush writes.
 * Pages repeats the split arithmetic of Subtree without taking entries, so the two must change
 * together.
 */
#include "table/ntx_tree_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

uint32_t TreeWriter::Subtree(size_t count, int height, const NextEntry& next) {
  // Claimed before the children claim theirs, so a parent lies ahead of its subtree in the file
  // although it is emitted after it.
  const uint64_t offset = next_offset_;
  next_offset_ += ntx::kPageSize;
  std::string page(ntx::kPageSize, '\0');
  // One slot more than max_keys_: a page with n keys has n + 1 children, and the last child needs
  // an item that carries no key.
  for (size_t slot = 0; slot <= max_keys_; ++slot) {
    Put16(page, ntx::kSlotTableOffset + ntx::kSlotEntrySize * slot,
          static_cast<uint16_t>(item_area_ + slot * item_size_));
  }
  size_t keys = 0;
  if (height == 1) {
    for (; keys < count; ++keys) PutEntry(page, keys, next());
  } else {
    // Children needed so that none holds more than a full subtree of one
    // level less; the root of a taller tree always needs two or more.
    size_t below = Capacity(height - 1);
    // c children hold c * below entries plus c - 1 keys between them, hence (count + 1) / (below +
    // 1) rounded up. With max_keys_ 2, height 2 and 7 entries, below is 2: (7 + 1 + 2) / 3 gives 3
    // children, 2 keys stay here and the other 5 spread as 2, 2, 1.
    size_t children = std::max<size_t>(2, (count + 1 + below) / (below + 1));
    size_t spread = count - (children - 1);
    for (size_t child = 0; child < children; ++child) {
      size_t size = spread / children + (child < spread % children ? 1 : 0);
      // The child draws its entries from next before this page draws the key to its right;
      // swapping the two would break key order.
      uint32_t child_offset = Subtree(size, height - 1, next);
      Put32(page, ItemAt(child) + ntx::kItemChildOffset, child_offset);
      if (child + 1 < children) PutEntry(page, keys++, next());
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

// Computes (max_keys_ + 1) to the power of height, less one: 3 * 3 - 1 = 8 for max_keys_ 2 and
// height 2. The division test comes before each multiplication, so the product cannot wrap.
size_t TreeWriter::Capacity(int height) const {
  size_t pages_wide = 1;
  for (int i = 0; i < height; ++i) {
    if (pages_wide > SIZE_MAX / (max_keys_ + 1)) return SIZE_MAX;
    pages_wide *= max_keys_ + 1;
  }
  return pages_wide - 1;
}

// A failure is sticky: once ok_ is false, later batches are dropped unwritten, yet still cleared
// so that memory stays bounded.
bool TreeWriter::Flush() {
  if (!batch_.empty() && ok_ && file_) {
    ok_ = file_->WriteAt(batch_offset_, batch_.data(), batch_.size()) == batch_.size();
  }
  batch_.clear();
  return ok_;
}

void TreeWriter::PutEntry(std::string& page, size_t slot, const TreeEntry& entry) const {
  size_t item = ItemAt(slot);
  Put32(page, item + ntx::kItemRecnoOffset, entry.recno);
  // A key is the key width; past the end of a source that failed, an
  // empty one leaves the slot's zeros.
  const size_t bytes = std::min(entry.key.size(), key_width_);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (bytes > 0) std::memcpy(page.data() + item + ntx::kItemKeyOffset, entry.key.data(), bytes);
}

void TreeWriter::Emit(uint64_t offset, const std::string& page) {
  // With a root at 1024 and leaves at 2048 and 3072, the leaves share a batch; the root, emitted
  // last, is not at 4096 and so forces a flush.
  if (!batch_.empty() &&
      (offset != batch_offset_ + batch_.size() || batch_.size() >= kBatchBytes)) {
    Flush();
  }
  if (batch_.empty()) batch_offset_ = offset;
  batch_.append(page);
}

// Zero entries still take one page, the empty root.
uint64_t IndexKeyPages(size_t entries, uint16_t key_width) {
  TreeWriter tree(nullptr, key_width, ntx::MaxKeysPerPage(key_width));
  int height = 1;
  while (tree.Capacity(height) < entries) ++height;
  return tree.Pages(entries, height);
}

text::Status WriteIndexFile(files::File& file, const IndexHeader& header, size_t count,
                            const NextEntry& next, uint64_t offset_limit) {
  const uint16_t width = header.key_width;
  if (width < ntx::kMinKeyWidth || width > ntx::kMaxKeyWidth) {
    return text::Status::InvalidArgument("index key width " + std::to_string(width) +
                                         " outside 1.." + std::to_string(ntx::kMaxKeyWidth));
  }
  const size_t max_keys = ntx::MaxKeysPerPage(width);
  // The last key page begins at pages x 1024; its offset has to fit the
  // 4 bytes every reference to it has, or the file would point elsewhere.
  const uint64_t pages = IndexKeyPages(count, width);
  if (pages * ntx::kPageSize > offset_limit) {
    return text::Status::InvalidArgument("index of " + std::to_string(count) + " keys: its " +
                                         std::to_string(pages) + " pages would reach past " +
                                         std::to_string(offset_limit) +
                                         ", the last offset its 4-byte page references hold");
  }

  TreeWriter tree(&file, width, max_keys);
  int height = 1;
  while (tree.Capacity(height) < count) ++height;
  uint32_t root = tree.Subtree(count, height, next);
  auto failed = [&file] {
    return file.status().ok() ? text::Status::IoError("write error") : file.status();
  };
  // The root is emitted last and so is still in the batch here.
  if (!tree.Flush()) return failed();

  // The header last: it names the root, known once the tree is laid out.
  std::string page(ntx::kPageSize, '\0');
  Put16(page, ntx::kSignatureOffset, ntx::kSignature);
  Put16(page, ntx::kVersionOffset, header.version);
  Put32(page, ntx::kRootOffset, root);
  Put32(page, ntx::kFreePageOffset, 0);
  Put16(page, ntx::kItemSizeOffset, static_cast<uint16_t>(width + ntx::kItemOverhead));
  Put16(page, ntx::kKeyWidthOffset, width);
  Put16(page, ntx::kKeyDecimalsOffset, 0);
  Put16(page, ntx::kMaxKeysOffset, static_cast<uint16_t>(max_keys));
  Put16(page, ntx::kHalfKeysOffset, static_cast<uint16_t>(max_keys / 2));
  // Both lengths are capped at kKeyTextSize, so longer text is cut and the page keeps its size.
  page.replace(ntx::kKeyTextOffset, std::min(header.key_text.size(), ntx::kKeyTextSize),
               header.key_text, 0, ntx::kKeyTextSize);
  page[ntx::kUniqueOffset] = header.unique ? 1 : 0;
  if (file.WriteAt(0, page.data(), page.size()) != page.size()) return failed();

  // An older, longer file of the name would leave stray pages behind.
  if (file.Size() > tree.end()) return file.Truncate(tree.end());
  return text::Status::Ok();
}

}  // namespace patdb::table
