// The entries of an index in index order, packed: the keys side by side
// in blocks of up to kBlockEntries entries, with their record numbers
// beside them, and for every record number the block that holds its entry.
//
// An entry costs its key's bytes and a few more (a record number, its slot
// in the by-record table, a block's unused room), where a tree node of its
// own cost some 130 bytes whatever the key: for the page loop's index over
// a million pages that was most of its memory.  A search finds its block by
// a binary search over the blocks' last keys, then its entry within the
// block; an insertion moves the entries behind it in its block only, and a
// full block is split in two.
//
// Positions (iterators) are good until the next Insert or Erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace patdb::table {

class KeyBlocks {
 public:
  // A key's bytes where the index holds them; read as a text, and given
  // as a string where one is asked for.
  class Key : public std::string_view {
   public:
    Key() = default;
    explicit Key(std::string_view bytes) : std::string_view(bytes) {}
    operator std::string() const { return std::string(*this); }
  };
  struct Entry {
    Key key;         // exactly the key width
    uint32_t recno;  // the record it belongs to
    // Its place in index order, for telling equal keys apart.
    uint64_t position;
  };

  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    using pointer = void;
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };

    Iterator() = default;
    Entry operator*() const { return owner_->EntryAt(block_, slot_); }
    Arrow operator->() const { return {**this}; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    Iterator& operator--();
    Iterator operator--(int) {
      Iterator was = *this;
      --*this;
      return was;
    }
    bool operator==(const Iterator& other) const {
      return block_ == other.block_ && slot_ == other.slot_;
    }

   private:
    friend class KeyBlocks;
    Iterator(const KeyBlocks* owner, uint32_t block, uint32_t slot)
        : owner_(owner), block_(block), slot_(slot) {}
    const KeyBlocks* owner_ = nullptr;
    uint32_t block_ = 0;  // the block's place in index order
    uint32_t slot_ = 0;
  };

  static constexpr uint32_t kBlockEntries = 128;

  explicit KeyBlocks(size_t key_width = 0) : width_(key_width) {}
  KeyBlocks(const KeyBlocks& other) = default;
  KeyBlocks(KeyBlocks&& other) noexcept;
  KeyBlocks& operator=(KeyBlocks other) noexcept;
  ~KeyBlocks() = default;

  size_t size() const { return size_; }
  Iterator begin() const { return {this, 0, 0}; }
  Iterator end() const { return {this, static_cast<uint32_t>(order_.size()), 0}; }

  // The first entry whose key is not below text by byte order over the
  // common length, a shorter text first: where the keys that begin with
  // text begin.
  Iterator LowerBound(std::string_view text) const;
  // The entry of recno, or end().
  Iterator Find(uint32_t recno) const;
  bool Has(uint32_t recno) const;

  // Adds an entry of exactly the key width behind every entry whose key
  // is not above it.  recno must have no entry yet.
  void Insert(std::string_view key, uint32_t recno);
  // Adds an entry behind all others; its key must not be below the last.
  void Append(std::string_view key, uint32_t recno);
  // Removes the entry of recno, if it has one.
  void Erase(uint32_t recno);
  // The last key; the index must not be empty.
  std::string_view LastKey() const;

 private:
  struct Block {
    uint32_t place = 0;  // its place in order_
    std::vector<uint32_t> recnos;
    std::string keys;  // recnos.size() keys of width_ bytes
  };
  static constexpr uint32_t kNone = UINT32_MAX;

  Entry EntryAt(uint32_t block, uint32_t slot) const;
  const Block& At(uint32_t block) const { return blocks_[order_[block]]; }
  std::string_view KeyIn(const Block& block, size_t slot) const {
    return {block.keys.data() + slot * width_, width_};
  }
  // A new empty block at `place` in index order; returns its id.
  uint32_t NewBlock(uint32_t place);
  void Renumber(uint32_t from);
  void PutInto(uint32_t id, uint32_t slot, std::string_view key, uint32_t recno);
  // Moves the entries of a block from slot `kept` on into a new block
  // behind it.
  void Split(uint32_t place, size_t kept);
  void Swap(KeyBlocks& other) noexcept;
  // The by-record table: the id of the block that holds recno's entry, or
  // kNone; an entry's block for a new entry, a new block for one moved,
  // none for one removed.
  uint32_t HolderOf(uint32_t recno) const;
  void Place(uint32_t recno, uint32_t id);
  void Move(uint32_t recno, uint32_t id);
  void Unplace(uint32_t recno);

  size_t width_;
  size_t size_ = 0;
  std::vector<Block> blocks_;    // by id; an id of free_ids_ is an empty block
  std::vector<uint32_t> order_;  // block ids in index order, none empty
  std::vector<uint32_t> free_ids_;
  // The block of each record that has an entry.  Records are numbered
  // from 1 up, so a slot per number up to a few times the entry count
  // holds them all in one table; a number beyond that, which only an odd
  // index file holds, goes to a map, so that it costs no memory in
  // proportion to its size.
  std::vector<uint32_t> dense_;
  std::unordered_map<uint32_t, uint32_t> sparse_;
};

}  // namespace patdb::table
