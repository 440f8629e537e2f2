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

namespace patdb::table {

namespace {

// Three-way byte order over the common length, then the shorter first;
// bytes compare as unsigned values, whatever the signedness of char.
int CompareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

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

namespace {

uint64_t PrefixOf(std::string_view key) {
  unsigned char bytes[8] = {};
  if (!key.empty()) std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), sizeof bytes));
  uint64_t prefix = 0;
  for (unsigned char byte : bytes) prefix = (prefix << 8) | byte;
  return prefix;
}

// Byte order of two keys, their prefixes first.  Where the prefixes
// differ, the first difference is within eight bytes: there either both
// keys have a byte, or the shorter one ends (a zero byte of its prefix,
// below any byte the other has there but zero, which would not differ),
// and either way the prefixes order the keys as CompareBytes does.
int ComparePrefixed(uint64_t prefix_a, std::string_view a, uint64_t prefix_b, std::string_view b) {
  if (prefix_a != prefix_b) return prefix_a < prefix_b ? -1 : 1;
  return CompareBytes(a, b);
}

}  // namespace

KeyIndex::Entry::Entry(std::string key_bytes, uint64_t order, uint32_t record)
    : prefix(PrefixOf(key_bytes)), key(std::move(key_bytes)), seq(order), recno(record) {}

KeyIndex::Probe::Probe(std::string_view searched) : text(searched), prefix(PrefixOf(searched)) {}

bool KeyIndex::Order::operator()(const Entry& a, const Entry& b) const {
  int c = ComparePrefixed(a.prefix, a.key, b.prefix, b.key);
  return c != 0 ? c < 0 : a.seq < b.seq;
}

bool KeyIndex::Order::operator()(const Entry& a, const Probe& key) const {
  return ComparePrefixed(a.prefix, a.key, key.prefix, key.text) < 0;
}

bool KeyIndex::Order::operator()(const Probe& key, const Entry& b) const {
  return ComparePrefixed(key.prefix, key.text, b.prefix, b.key) < 0;
}

KeyIndex::KeyIndex(std::string key_text, uint16_t key_width, bool unique)
    : key_text_(std::move(key_text)), key_width_(key_width), unique_(unique) {}

KeyIndex::KeyIndex(const KeyIndex& other)
    : key_text_(other.key_text_),
      key_width_(other.key_width_),
      unique_(other.unique_),
      next_seq_(other.next_seq_),
      entries_(other.entries_) {
  IndexRecnos();
}

KeyIndex::KeyIndex(KeyIndex&& other) noexcept
    : key_text_(std::move(other.key_text_)),
      key_width_(other.key_width_),
      unique_(other.unique_),
      next_seq_(other.next_seq_) {
  // Swapping, unlike a move, is guaranteed to keep the iterators in
  // by_recno_ pointing at the same elements.
  entries_.swap(other.entries_);
  by_recno_.Swap(other.by_recno_);
}

KeyIndex& KeyIndex::operator=(KeyIndex other) noexcept {
  Swap(other);
  return *this;
}

void KeyIndex::Swap(KeyIndex& other) noexcept {
  key_text_.swap(other.key_text_);
  std::swap(key_width_, other.key_width_);
  std::swap(unique_, other.unique_);
  std::swap(next_seq_, other.next_seq_);
  entries_.swap(other.entries_);
  by_recno_.Swap(other.by_recno_);
}

namespace {

// Slots for the numbers up to four times the entry count, and at least
// for the first 65,536, cost at most 16 bytes a number.
constexpr size_t kDenseRecnosPerEntry = 4;
constexpr size_t kDenseRecnosAlways = 65536;

}  // namespace

const KeyIndex::Iterator* KeyIndex::ByRecno::Find(uint32_t recno) const {
  if (recno < dense_.size() && dense_[recno]) return &*dense_[recno];
  // A number put in the map while the slots ended below it stays there.
  if (sparse_.empty()) return nullptr;
  auto found = sparse_.find(recno);
  return found == sparse_.end() ? nullptr : &found->second;
}

void KeyIndex::ByRecno::Put(uint32_t recno, Iterator it, size_t entries) {
  const size_t limit = std::max(kDenseRecnosAlways, kDenseRecnosPerEntry * entries);
  if (recno >= dense_.size() && recno < limit) {
    // Doubling keeps growth in order of record numbers linear.
    dense_.resize(std::min(limit, std::max<size_t>(recno + 1, 2 * dense_.size())));
  }
  if (recno < dense_.size()) {
    dense_[recno] = it;
  } else {
    sparse_.emplace(recno, it);
  }
}

void KeyIndex::ByRecno::Erase(uint32_t recno) {
  if (recno < dense_.size() && dense_[recno]) {
    dense_[recno].reset();
  } else if (!sparse_.empty()) {
    sparse_.erase(recno);
  }
}

void KeyIndex::ByRecno::Clear() {
  dense_.clear();
  sparse_.clear();
}

void KeyIndex::ByRecno::Swap(ByRecno& other) noexcept {
  dense_.swap(other.dense_);
  sparse_.swap(other.sparse_);
}

void KeyIndex::IndexRecnos() {
  by_recno_.Clear();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    by_recno_.Put(it->recno, it, entries_.size());
  }
}

KeyIndex KeyIndex::Build(std::string key_text, uint16_t key_width, bool unique,
                         const std::vector<std::string>& keys) {
  const size_t width = key_width;
  std::string block(keys.size() * width, ' ');
  for (size_t i = 0; i < keys.size(); ++i) {
    std::memcpy(block.data() + i * width, keys[i].data(), std::min(keys[i].size(), width));
  }
  return FromBlock(std::move(key_text), key_width, unique, std::move(block), keys.size());
}

KeyIndex KeyIndex::BuildFromBlock(std::string key_text, uint16_t key_width, bool unique,
                                  std::string block) {
  const size_t count = key_width == 0 ? 0 : block.size() / key_width;
  return FromBlock(std::move(key_text), key_width, unique, std::move(block), count);
}

KeyIndex KeyIndex::FromBlock(std::string key_text, uint16_t key_width, bool unique,
                             std::string block, size_t count) {
  KeyIndex index(std::move(key_text), key_width, unique);
  const size_t width = key_width;
  const char* const base = block.data();
  const std::vector<uint32_t> order = SortKeyBlock(base, width, count);
  for (const uint32_t place : order) {
    const std::string_view key(base + size_t{place} * width, width);
    // The first of a run of equal keys is the one a unique index keeps.
    if (unique && !index.entries_.empty() && std::prev(index.entries_.end())->key == key) {
      continue;
    }
    index.entries_.insert(index.entries_.end(), Entry{std::string(key), place, place + 1});
  }
  index.next_seq_ = count;
  index.IndexRecnos();
  return index;
}

bool KeyIndex::Insert(std::string_view key, uint32_t recno) {
  if (recno == 0 || by_recno_.Find(recno) != nullptr) return false;
  std::string stored = AtWidth(key, key_width_);
  if (unique_) {
    auto at = entries_.lower_bound(Probe(stored));
    if (at != entries_.end() && at->key == stored) return false;
  }
  // A seq above every other puts the entry behind all equal keys.
  auto it = entries_.insert({std::move(stored), next_seq_++, recno}).first;
  by_recno_.Put(recno, it, entries_.size());
  return true;
}

void KeyIndex::Remove(uint32_t recno) {
  const Iterator* found = by_recno_.Find(recno);
  if (!found) return;
  entries_.erase(*found);
  by_recno_.Erase(recno);
}

KeyIndex::Iterator KeyIndex::Find(uint32_t recno) const {
  const Iterator* found = by_recno_.Find(recno);
  return found ? *found : entries_.end();
}

KeyIndex::Iterator KeyIndex::Seek(std::string_view text) const {
  std::string_view wanted = text.substr(0, key_width_);
  // Every key that begins with `wanted` sorts at or after it, and the first
  // of them is the first entry not below it.
  auto it = entries_.lower_bound(Probe(wanted));
  if (it == entries_.end() || it->key.compare(0, wanted.size(), wanted) != 0) {
    return entries_.end();
  }
  return it;
}

uint16_t KeyIndex::MaxKeysPerPage(uint16_t key_width) {
  return static_cast<uint16_t>(ntx::MaxKeysPerPage(key_width));
}

uint64_t KeyIndex::KeyPages(size_t entries, uint16_t key_width) {
  return IndexKeyPages(entries, key_width);
}

text::Status KeyIndex::Write(text::File& file, uint16_t version, uint64_t offset_limit) const {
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
    return file.status().ok() ? Damaged(file, "cannot read it whole") : file.status();
  }
  const std::string_view data(bytes);
  PageLayout layout;
  text::Status status = ReadLayout(file, data, &layout);
  if (!status.ok()) return status;

  std::string_view key_text = data.substr(ntx::kKeyTextOffset, ntx::kKeyTextSize);
  key_text = key_text.substr(0, key_text.find('\0'));
  KeyIndex index(std::string(key_text), static_cast<uint16_t>(layout.key_width),
                 data[ntx::kUniqueOffset] != 0);
  TreeReader tree(file, data, layout);
  status = tree.Walk([&](uint32_t recno, std::string_view key) {
    if (recno == 0) return Damaged(file, "an entry has record number 0");
    if (index.by_recno_.Find(recno) != nullptr) {
      return Damaged(file, "record " + std::to_string(recno) + " has two entries");
    }
    if (!index.entries_.empty()) {
      int order = CompareBytes(std::prev(index.entries_.end())->key, key);
      if (order > 0) return Damaged(file, "keys out of order");
      if (order == 0 && index.unique_) return Damaged(file, "a unique index holds a key twice");
    }
    // Traversal order is index order, so every entry goes at the end.
    auto it = index.entries_.insert(index.entries_.end(),
                                    Entry{std::string(key), index.next_seq_++, recno});
    index.by_recno_.Put(recno, it, index.entries_.size());
    return text::Status::Ok();
  });
  if (!status.ok()) return status;
  *out = std::move(index);
  if (version) *version = Get16(data, ntx::kVersionOffset);
  return text::Status::Ok();
}

}  // namespace patdb::table
