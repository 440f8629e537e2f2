// The entries of one index, kept in memory in index order, and their file.
//
// Index order: keys in plain byte order (unsigned bytes, no collation);
// entries with equal keys in the order they entered, which for a build is
// record-number order and for a later insertion is behind every equal key.
//
// The index lives in memory while it is open and is written to its .ntx
// file when the file can be observed (closing, reopening, the end of the
// run); building and upkeep therefore cost memory work only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/key_blocks.h"
#include "table/ntx_format.h"
#include "text/status.h"

namespace patdb::table {

class KeyIndex {
 public:
  // An entry as read: its key (exactly key_width bytes), its record and
  // its place in index order.
  using Entry = KeyBlocks::Entry;
  // Index order of two entries, for telling which of two places comes
  // first.
  struct Order {
    bool operator()(const Entry& a, const Entry& b) const;
  };
  // Positions are good until the next Insert or Remove.
  using Iterator = KeyBlocks::Iterator;

  KeyIndex(std::string key_text, uint16_t key_width, bool unique);
  KeyIndex(const KeyIndex& other) = default;
  KeyIndex(KeyIndex&& other) noexcept = default;
  KeyIndex& operator=(const KeyIndex& other) = default;
  KeyIndex& operator=(KeyIndex&& other) noexcept = default;
  ~KeyIndex() = default;

  // Builds from the keys of records 1..n, given in record order (keys[i]
  // belongs to record i + 1).  With unique, only the first record of each
  // key enters.  Keys are taken at the key width: cut, or filled up with
  // blanks.
  static KeyIndex Build(std::string key_text, uint16_t key_width, bool unique,
                        const std::vector<std::string>& keys);
  // The same from the keys side by side at exactly the key width, record
  // after record: the form a build over a table makes them in.
  static KeyIndex BuildFromBlock(std::string key_text, uint16_t key_width, bool unique,
                                 std::string block);

  const std::string& key_text() const { return key_text_; }
  uint16_t key_width() const { return key_width_; }
  bool unique() const { return unique_; }
  size_t size() const { return entries_.size(); }

  // Adds the entry of recno behind the entries of an equal key (the key
  // taken at the key width as for Build).  Returns false and changes
  // nothing when a unique index already holds the key, when recno already
  // has an entry (a record has at most one) or when recno is 0.
  bool Insert(std::string_view key, uint32_t recno);
  // Removes the entry of recno, if it has one.
  void Remove(uint32_t recno);

  Iterator begin() const { return entries_.begin(); }
  Iterator end() const { return entries_.end(); }
  // The entry of recno, or end().
  Iterator Find(uint32_t recno) const;
  // The first entry whose key begins with text (cut to the key width), or end().
  Iterator Seek(std::string_view text) const;

  // Writes the header page and the key pages as a B-tree from offset 0,
  // cutting off whatever an older file held beyond.  `version` goes into
  // the header's version counter; the owner of the file keeps the count.
  // A key width outside 1..256 is refused, and so is an index whose last
  // page would begin past offset_limit (page references are 4 bytes):
  // both as InvalidArgument, before anything is written.
  text::Status Write(text::File& file, uint16_t version,
                     uint64_t offset_limit = ntx::kMaxPageOffset) const;
  // The key pages (the header page not counted) Write lays out for this
  // many entries.
  static uint64_t KeyPages(size_t entries, uint16_t key_width);
  // Reads a file written by Write (or any valid index of this layout).
  // On success *out holds its entries in file order and *version (when
  // not null) the header's counter.  A damaged file gives an error and
  // leaves *out as it was.
  static text::Status Read(text::File& file, KeyIndex* out, uint16_t* version);

  // Keys per page for a key width (the header's maximum keys).
  static uint16_t MaxKeysPerPage(uint16_t key_width);

 private:
  // Builds from `count` keys of key_width bytes side by side in block.
  static KeyIndex FromBlock(std::string key_text, uint16_t key_width, bool unique,
                            std::string block, size_t count);

  std::string key_text_;
  uint16_t key_width_;
  bool unique_;
  KeyBlocks entries_;
};

}  // namespace patdb::table
