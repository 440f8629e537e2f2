/*
 * Builds, searches, updates and stores an ordered list of key and record number pairs. Both build
 * paths end in one routine that sorts a block of fixed-width keys and appends them in sorted
 * order. Later changes go through the same block container, which is also searched by key and by
 * record number. Writing streams the entries in order to the tree writer, and reading walks a
 * stored tree back, checking each entry before it is appended.
 */
#include "table/key_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "table/key_sort.h"
#include "table/little_endian.h"
#include "table/ntx_format.h"
#include "table/ntx_tree_reader.h"
#include "table/ntx_tree_writer.h"
#include "text/strings.h"

namespace patdb::table {

using text::CompareBytes;

namespace {

// A key as the index stores it: exactly `width` bytes.  Keys of the run are
// fields at their full widths and arrive at that length already; a shorter
// one is filled with blanks, as a blank field would be.
std::string AtWidth(std::string_view key, size_t width) {
  std::string out(key.substr(0, width));
  out.resize(width, ' ');
  return out;
}

using le::Get16;

}  // namespace

bool KeyIndex::Order::operator()(const Entry& a, const Entry& b) const {
  // Position decides only between equal keys, so two entries with the same key still have a
  // definite order.
  const int c = CompareBytes(a.key, b.key);
  return c != 0 ? c < 0 : a.position < b.position;
}

KeyIndex::KeyIndex(std::string key_text, uint16_t key_width, bool unique)
    : key_text_(std::move(key_text)), key_width_(key_width), unique_(unique), entries_(key_width) {}

KeyIndex KeyIndex::Build(std::string key_text, uint16_t key_width, bool unique,
                         const std::vector<std::string>& keys) {
  const size_t width = key_width;
  // The block starts out all blanks, so a key shorter than the width is padded simply by copying
  // fewer bytes over it.
  std::string block(keys.size() * width, ' ');
  for (size_t i = 0; i < keys.size(); ++i) {
    std::memcpy(block.data() + i * width, keys[i].data(), std::min(keys[i].size(), width));
  }
  return FromBlock(std::move(key_text), key_width, unique, std::move(block), keys.size());
}

KeyIndex KeyIndex::BuildFromBlock(std::string key_text, uint16_t key_width, bool unique,
                                  std::string block) {
  // A zero width gives no keys instead of a division by zero, and bytes left over after the last
  // whole key are ignored.
  const size_t count = key_width == 0 ? 0 : block.size() / key_width;
  return FromBlock(std::move(key_text), key_width, unique, std::move(block), count);
}

KeyIndex KeyIndex::FromBlock(std::string key_text, uint16_t key_width, bool unique,
                             std::string block, size_t count) {
  KeyIndex index(std::move(key_text), key_width, unique);
  const size_t width = key_width;
  const char* const base = block.data();
  // Places come back in key order with equal keys by place: for width 1 and keys B, A, A the order
  // is 1, 2, 0, giving records 2, 3, 1, or just 2, 1 when unique.
  const std::vector<uint32_t> order = SortKeyBlock(base, width, count);
  for (const uint32_t place : order) {
    const std::string_view key(base + size_t{place} * width, width);
    // The first of a run of equal keys is the one a unique index keeps.
    if (unique && index.entries_.size() > 0 && index.entries_.LastKey() == key) continue;
    index.entries_.Append(key, place + 1);
  }
  return index;
}

bool KeyIndex::Insert(std::string_view key, uint32_t recno) {
  if (recno == 0 || entries_.Has(recno)) return false;
  const std::string stored = AtWidth(key, key_width_);
  if (unique_) {
    // The lower bound is the first entry not below the key, so looking at that one entry is enough
    // to detect a duplicate.
    auto at = entries_.LowerBound(stored);
    if (at != entries_.end() && at->key == stored) return false;
  }
  entries_.Insert(stored, recno);
  return true;
}

void KeyIndex::Remove(uint32_t recno) { entries_.Erase(recno); }

KeyIndex::Iterator KeyIndex::Find(uint32_t recno) const { return entries_.Find(recno); }

KeyIndex::Iterator KeyIndex::Seek(std::string_view text) const {
  // Unlike Insert, this does not pad short text with blanks, so "AB" finds "ABC" as well as "AB"
  // followed by blanks.
  std::string_view wanted = text.substr(0, key_width_);
  // Every key that begins with `wanted` sorts at or after it, and the first
  // of them is the first entry not below it.
  auto it = entries_.LowerBound(wanted);
  // The lower bound may be a larger key that does not begin with the text, so the prefix is
  // compared before a match is reported.
  if (it == entries_.end() || it->key.compare(0, wanted.size(), wanted) != 0) {
    return entries_.end();
  }
  return it;
}

uint16_t KeyIndex::MaxKeysPerPage(uint16_t key_width) {
  // The result fits 16 bits: width 1 gives 1022 / 11 = 92, which is even and so becomes 90, and
  // wider keys give no more.
  return static_cast<uint16_t>(ntx::MaxKeysPerPage(key_width));
}

uint64_t KeyIndex::KeyPages(size_t entries, uint16_t key_width) {
  return IndexKeyPages(entries, key_width);
}

text::Status KeyIndex::Write(text::File& file, uint16_t version, uint64_t offset_limit) const {
  // The callback holds this iterator by reference, so each call hands over the following entry; it
  // has no end check and relies on being called at most size() times.
  Iterator next = entries_.begin();
  return WriteIndexFile(
      file, {key_text_, key_width_, unique_, version}, entries_.size(),
      [&next] {
        const Entry& entry = *next++;
        return TreeEntry{entry.key, entry.recno};
      },
      offset_limit);
}

text::Status KeyIndex::Read(text::File& file, KeyIndex* out, uint16_t* version) {
  const uint64_t size = file.Size();
  if (size < ntx::kPageSize) return Damaged(file, "shorter than its header page");
  std::string bytes(size, '\0');
  if (file.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) {
    // A short read without a file error counts as damage; otherwise the file's own error is passed
    // on.
    return file.status().ok() ? Damaged(file, "cannot read it whole") : file.status();
  }
  const std::string_view data(bytes);
  PageLayout layout;
  text::Status status = ReadLayout(file, data, &layout);
  if (!status.ok()) return status;

  std::string_view key_text = data.substr(ntx::kKeyTextOffset, ntx::kKeyTextSize);
  // Key text that fills its whole field has no zero byte; find then returns npos and all 256 bytes
  // are kept.
  key_text = key_text.substr(0, key_text.find('\0'));
  KeyIndex index(std::string(key_text), static_cast<uint16_t>(layout.key_width),
                 data[ntx::kUniqueOffset] != 0);
  TreeReader tree(file, data, layout);
  status = tree.Walk([&](uint32_t recno, std::string_view key) {
    if (recno == 0) return Damaged(file, "an entry has record number 0");
    if (index.entries_.Has(recno)) {
      return Damaged(file, "record " + std::to_string(recno) + " has two entries");
    }
    if (index.entries_.size() > 0) {
      // Comparing with the last appended key alone is enough, since all earlier ones were already
      // checked to be in order.
      int order = CompareBytes(index.entries_.LastKey(), key);
      if (order > 0) return Damaged(file, "keys out of order");
      if (order == 0 && index.unique_) return Damaged(file, "a unique index holds a key twice");
    }
    // Traversal order is index order, so every entry goes at the end.
    index.entries_.Append(key, recno);
    return text::Status::Ok();
  });
  // Entries have gone into a local index so far, so returning here leaves the caller's index and
  // version untouched.
  if (!status.ok()) return status;
  *out = std::move(index);
  if (version) *version = Get16(data, ntx::kVersionOffset);
  return text::Status::Ok();
}

}  // namespace patdb::table
