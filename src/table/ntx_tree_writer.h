// The key pages of an NTX index, laid out as a B-tree and written in
// bounded pieces.
//
// The tree has the least height that holds the entries; every subtree
// spreads its entries evenly over as few children as can hold them (at
// least two), so all leaves lie at one depth and no page but an empty root
// is empty.  Pages are placed in the order they are begun (preorder): the
// root is the first key page, at offset 1024 behind the header page.
//
// Only the pages still being filled (one a level) are held whole; a
// finished page joins a batch of pages that lie one behind the other,
// which goes to the file when the next page does not follow it or when it
// is full.  So the writer's memory stays bounded whatever the index's
// size, at a write per run of leaves.  Without a file it only counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "table/ntx_format.h"
#include "text/status.h"

namespace patdb::table {

// One entry of an index as the writer takes it: its key (exactly the
// key width) and its record.
struct TreeEntry {
  std::string_view key;
  uint32_t recno;
};
// Gives the entries one after the other, in index order; the key it gives
// stays valid until the next call.
using NextEntry = std::function<TreeEntry()>;

class TreeWriter {
 public:
  // file: where the pages go (nullptr: Pages and Capacity only).
  TreeWriter(files::File* file, size_t key_width, size_t max_keys);

  // Writes the next `count` entries as a tree of the given height;
  // returns the offset of its root page.
  uint32_t Subtree(size_t count, int height, const NextEntry& next);
  // The pages Subtree makes for `count` entries at that height, without
  // making them.
  uint64_t Pages(size_t count, int height) const;
  // Entries a tree of that height holds when every page is full; saturates
  // rather than overflow, as only comparisons with real counts matter.
  size_t Capacity(int height) const;

  // Writes what the batch still holds; false when a write failed.
  bool Flush();
  // The end of the last page: the file's length.
  uint64_t end() const { return next_offset_; }

 private:
  // A batch of pages goes out at this size at the latest.
  static constexpr size_t kBatchBytes = 1 << 20;

  size_t ItemAt(size_t slot) const { return item_area_ + slot * item_size_; }
  void PutEntry(std::string& page, size_t slot, const TreeEntry& entry) const;
  // A finished page, into the batch.
  void Emit(uint64_t offset, const std::string& page);

  files::File* file_;
  size_t key_width_;
  size_t max_keys_;
  size_t item_size_;
  size_t item_area_;
  uint64_t next_offset_;
  std::string batch_;
  uint64_t batch_offset_ = 0;
  bool ok_ = true;
};

// What the header page of an index file names besides its tree.
struct IndexHeader {
  std::string key_text;
  uint16_t key_width = 0;
  bool unique = false;
  uint16_t version = 0;
};

// The key pages (the header page not counted) an index of that many
// entries takes.
uint64_t IndexKeyPages(size_t entries, uint16_t key_width);

// Writes a whole index file from offset 0: the `count` entries `next`
// gives as a B-tree, then the header page, cutting off whatever an older
// file held beyond.  A key width outside 1..256 is refused, and so is an
// index whose last page would begin past offset_limit (page references
// are 4 bytes): both as InvalidArgument, before anything is written.
text::Status WriteIndexFile(files::File& file, const IndexHeader& header, size_t count,
                            const NextEntry& next, uint64_t offset_limit = ntx::kMaxPageOffset);

}  // namespace patdb::table
