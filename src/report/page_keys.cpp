/*
 * Keeps fixed-width keys end to end in one string, with counts_ parallel to it and a hash table of
 * positions into both. Add and Find both go through Slot, which probes linearly from the key's
 * hash. At least half the slots stay empty, so a probe for an absent key ends.
 */
#include "report/page_keys.h"

#include <algorithm>

namespace patdb::report {

namespace {

// FNV-1a over the key's bytes.
uint64_t Hash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : key) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

}  // namespace

void InventorCounts::Reserve(size_t keys) {
  keys_.reserve(keys * width_);
  counts_.reserve(keys);
  // At most half the slots taken.
  size_t slots = 16;
  while (slots < 2 * keys) slots *= 2;
  if (slots > slots_.size()) {
    // A new size changes the mask, so each key is placed again from its bytes; no two are equal,
    // so Slot stops at an empty one.
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(slots, 0);
    for (uint32_t place : old) {
      if (place != 0) {
        slots_[Slot(std::string_view(keys_.data() + (place - 1) * width_, width_))] = place;
      }
    }
  }
}

void InventorCounts::Grow() { Reserve(std::max<size_t>(16, counts_.size() * 2)); }

size_t InventorCounts::Slot(std::string_view key) const {
  // Works as a modulo only while the size is a power of two and not 0.
  const size_t mask = slots_.size() - 1;
  for (size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
    const uint32_t place = slots_[slot];
    if (place == 0 || std::string_view(keys_.data() + (place - 1) * width_, width_) == key) {
      return slot;
    }
  }
}

void InventorCounts::Add(std::string_view key, const text::Number& count) {
  key = key.substr(0, width_);
  if (key.size() < width_) return;
  if (2 * (counts_.size() + 1) > slots_.size()) Grow();
  const size_t slot = Slot(key);
  if (slots_[slot] != 0) return;
  keys_.append(key);
  counts_.push_back(count);
  slots_[slot] = static_cast<uint32_t>(counts_.size());
}

const text::Number* InventorCounts::Find(std::string_view key) const {
  // The pointer returned leads into counts_, so a later Add may invalidate it.
  if (key.size() != width_ || slots_.empty()) return nullptr;
  const uint32_t place = slots_[Slot(key)];
  return place == 0 ? nullptr : &counts_[place - 1];
}

}  // namespace patdb::report
