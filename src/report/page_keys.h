// The page keys of ti, held compactly for the place statistics: a year
// has a million of them, looked up once for every inventor entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/number.h"

namespace patdb::report {

// Each distinct page key with the inventor count of its first record, as
// a key search in nr over ti finds it: the keys side by side and a table
// of their places, open addressing, no node per key.
class InventorCounts {
 public:
  explicit InventorCounts(size_t width) : width_(width) {}
  void Reserve(size_t keys);
  // The key of the next ti record and its count; a key seen before keeps
  // the count of its first record.
  void Add(std::string_view key, const text::Number& count);
  // The count of the key, or nullptr when no ti record has it.
  const text::Number* Find(std::string_view key) const;

 private:
  size_t Slot(std::string_view key) const;
  void Grow();

  size_t width_;
  std::string keys_;
  std::vector<text::Number> counts_;
  // 0: empty; else the key's place + 1.
  std::vector<uint32_t> slots_;
};

// The page keys of all ti records, sorted: byte order, equal keys by
// record.
struct SortedPageKeys {
  size_t width = 0;
  std::string block;  // every key, in record order
  std::vector<uint32_t> order;
  size_t size() const { return order.size(); }
  std::string_view at(size_t i) const { return {block.data() + size_t{order[i]} * width, width}; }
};

}  // namespace patdb::report
