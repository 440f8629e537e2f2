#include "table/key_blocks.h"

#include <algorithm>
#include <cstring>

#include "text/strings.h"

namespace patdb::table {

using text::CompareBytes;

namespace {

// Slots for the numbers up to four times the entry count, and at least
// for the first 65,536, cost at most 4 bytes a number.
constexpr size_t kDenseRecnosPerEntry = 4;
constexpr size_t kDenseRecnosAlways = 65536;

}  // namespace

KeyBlocks::Iterator& KeyBlocks::Iterator::operator++() {
  if (slot_ + 1 < owner_->At(block_).recnos.size()) {
    ++slot_;
  } else {
    ++block_;
    slot_ = 0;
  }
  return *this;
}

KeyBlocks::Iterator& KeyBlocks::Iterator::operator--() {
  if (slot_ > 0) {
    --slot_;
  } else {
    --block_;
    slot_ = static_cast<uint32_t>(owner_->At(block_).recnos.size() - 1);
  }
  return *this;
}

KeyBlocks::KeyBlocks(KeyBlocks&& other) noexcept : width_(other.width_) { Swap(other); }

KeyBlocks& KeyBlocks::operator=(KeyBlocks other) noexcept {
  Swap(other);
  return *this;
}

void KeyBlocks::Swap(KeyBlocks& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(size_, other.size_);
  blocks_.swap(other.blocks_);
  order_.swap(other.order_);
  free_ids_.swap(other.free_ids_);
  dense_.swap(other.dense_);
  sparse_.swap(other.sparse_);
}

KeyBlocks::Entry KeyBlocks::EntryAt(uint32_t block, uint32_t slot) const {
  const Block& held = At(block);
  return {Key(KeyIn(held, slot)), held.recnos[slot], (static_cast<uint64_t>(block) << 32) | slot};
}

std::string_view KeyBlocks::LastKey() const {
  const Block& last = At(static_cast<uint32_t>(order_.size() - 1));
  return KeyIn(last, last.recnos.size() - 1);
}

KeyBlocks::Iterator KeyBlocks::LowerBound(std::string_view text) const {
  // The first block whose last key is not below text holds the entry.
  size_t lo = 0;
  size_t hi = order_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const Block& block = At(static_cast<uint32_t>(mid));
    if (CompareBytes(KeyIn(block, block.recnos.size() - 1), text) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == order_.size()) return end();
  const Block& block = At(static_cast<uint32_t>(lo));
  size_t first = 0;
  size_t last = block.recnos.size();
  while (first < last) {
    const size_t mid = first + (last - first) / 2;
    if (CompareBytes(KeyIn(block, mid), text) < 0) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  return {this, static_cast<uint32_t>(lo), static_cast<uint32_t>(first)};
}

KeyBlocks::Iterator KeyBlocks::Find(uint32_t recno) const {
  const uint32_t id = HolderOf(recno);
  if (id == kNone) return end();
  const Block& block = blocks_[id];
  const auto at = std::find(block.recnos.begin(), block.recnos.end(), recno);
  return {this, block.place, static_cast<uint32_t>(at - block.recnos.begin())};
}

bool KeyBlocks::Has(uint32_t recno) const { return HolderOf(recno) != kNone; }

void KeyBlocks::Insert(std::string_view key, uint32_t recno) {
  if (order_.empty()) {
    PutInto(NewBlock(0), 0, key, recno);
    return;
  }
  // Behind every key not above it: in the first block whose last key is
  // above it, or at the end of the last block.
  size_t lo = 0;
  size_t hi = order_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const Block& block = At(static_cast<uint32_t>(mid));
    if (CompareBytes(KeyIn(block, block.recnos.size() - 1), key) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  uint32_t place = static_cast<uint32_t>(std::min(lo, order_.size() - 1));
  const Block& block = At(place);
  size_t slot = block.recnos.size();
  if (lo < order_.size()) {
    size_t first = 0;
    while (first < slot) {
      const size_t mid = first + (slot - first) / 2;
      if (CompareBytes(KeyIn(block, mid), key) <= 0) {
        first = mid + 1;
      } else {
        slot = mid;
      }
    }
  }
  if (block.recnos.size() == kBlockEntries) {
    if (slot == 0 && place > 0 && At(place - 1).recnos.size() < kBlockEntries) {
      // The end of the block before is the same place in index order.
      --place;
      slot = At(place).recnos.size();
    } else if (slot == kBlockEntries) {
      // Behind all entries: the full blocks stay full, as they do when
      // records are added in key order.
      NewBlock(++place);
      slot = 0;
    } else {
      // Split where the entry goes, but leave neither part nearly empty:
      // records added nearly in key order (the page loop's patent
      // numbers) come mostly at the end of the last block, and a split in
      // the middle would leave every block half full behind them.
      const size_t kept =
          std::clamp<size_t>(slot, kBlockEntries / 4, kBlockEntries - kBlockEntries / 8);
      Split(place, kept);
      if (slot > kept) {
        ++place;
        slot -= kept;
      }
    }
  }
  PutInto(order_[place], static_cast<uint32_t>(slot), key, recno);
}

void KeyBlocks::Append(std::string_view key, uint32_t recno) {
  if (order_.empty() || blocks_[order_.back()].recnos.size() == kBlockEntries) {
    NewBlock(static_cast<uint32_t>(order_.size()));
  }
  const uint32_t id = order_.back();
  PutInto(id, static_cast<uint32_t>(blocks_[id].recnos.size()), key, recno);
}

void KeyBlocks::Erase(uint32_t recno) {
  const uint32_t id = HolderOf(recno);
  if (id == kNone) return;
  Block& block = blocks_[id];
  const size_t slot =
      std::find(block.recnos.begin(), block.recnos.end(), recno) - block.recnos.begin();
  block.recnos.erase(block.recnos.begin() + static_cast<std::ptrdiff_t>(slot));
  block.keys.erase(slot * width_, width_);
  Unplace(recno);
  --size_;
  if (block.recnos.empty()) {
    const uint32_t place = block.place;
    order_.erase(order_.begin() + place);
    Renumber(place);
    // Its room goes back; the id waits for the next new block.
    block.recnos = std::vector<uint32_t>();
    block.keys = std::string();
    free_ids_.push_back(id);
  }
}

uint32_t KeyBlocks::NewBlock(uint32_t place) {
  uint32_t id = 0;
  if (free_ids_.empty()) {
    id = static_cast<uint32_t>(blocks_.size());
    blocks_.emplace_back();
  } else {
    id = free_ids_.back();
    free_ids_.pop_back();
  }
  Block& block = blocks_[id];
  block.recnos.reserve(kBlockEntries);
  block.keys.reserve(kBlockEntries * width_);
  order_.insert(order_.begin() + place, id);
  Renumber(place);
  return id;
}

void KeyBlocks::Renumber(uint32_t from) {
  for (size_t place = from; place < order_.size(); ++place) {
    blocks_[order_[place]].place = static_cast<uint32_t>(place);
  }
}

void KeyBlocks::PutInto(uint32_t id, uint32_t slot, std::string_view key, uint32_t recno) {
  Block& block = blocks_[id];
  block.recnos.insert(block.recnos.begin() + slot, recno);
  // Exactly the key width: cut, or filled up with blanks.
  const std::string_view bytes = key.substr(0, width_);
  block.keys.insert(slot * width_, bytes);
  if (bytes.size() < width_)
    block.keys.insert(slot * width_ + bytes.size(), width_ - bytes.size(), ' ');
  ++size_;
  Place(recno, id);
}

void KeyBlocks::Split(uint32_t place, size_t kept) {
  const uint32_t id = order_[place];
  const uint32_t back_id = NewBlock(place + 1);
  Block& front = blocks_[id];
  Block& back = blocks_[back_id];
  back.recnos.assign(front.recnos.begin() + static_cast<std::ptrdiff_t>(kept), front.recnos.end());
  back.keys.assign(front.keys, kept * width_);
  front.recnos.resize(kept);
  front.keys.resize(kept * width_);
  for (uint32_t recno : back.recnos) Move(recno, back_id);
}

uint32_t KeyBlocks::HolderOf(uint32_t recno) const {
  if (recno < dense_.size() && dense_[recno] != kNone) return dense_[recno];
  // A number put in the map while the slots ended below it stays there.
  if (sparse_.empty()) return kNone;
  const auto found = sparse_.find(recno);
  return found == sparse_.end() ? kNone : found->second;
}

void KeyBlocks::Place(uint32_t recno, uint32_t id) {
  const size_t limit = std::max(kDenseRecnosAlways, kDenseRecnosPerEntry * size_);
  if (recno >= dense_.size() && recno < limit) {
    // Growth by half keeps growth in order of record numbers linear, and
    // the table at most half as large again as it needs to be.
    const size_t wanted =
        std::min(limit, std::max<size_t>(recno + 1, dense_.size() + dense_.size() / 2));
    dense_.reserve(wanted);
    dense_.resize(wanted, kNone);
  }
  if (recno < dense_.size()) {
    dense_[recno] = id;
  } else {
    sparse_[recno] = id;
  }
}

void KeyBlocks::Move(uint32_t recno, uint32_t id) {
  if (recno < dense_.size() && dense_[recno] != kNone) {
    dense_[recno] = id;
  } else {
    sparse_[recno] = id;
  }
}

void KeyBlocks::Unplace(uint32_t recno) {
  if (recno < dense_.size() && dense_[recno] != kNone) {
    dense_[recno] = kNone;
  } else if (!sparse_.empty()) {
    sparse_.erase(recno);
  }
}

}  // namespace patdb::table
