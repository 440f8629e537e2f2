#include "table/row_store.h"

#include <algorithm>
#include <cstring>

namespace patdb::table {

void RowStore::Append(std::string_view bytes) {
  rows_.push_back({arena_.size(), static_cast<uint32_t>(bytes.size())});
  arena_.append(bytes);
}

void RowStore::AppendWithFlag(char flag, std::string_view bytes) {
  rows_.push_back({arena_.size(), static_cast<uint32_t>(bytes.size() + 1)});
  arena_.push_back(flag);
  arena_.append(bytes);
}

void RowStore::Replace(size_t i, std::string_view bytes) {
  // Trailing blanks are implied, so they need no room in the arena.
  size_t keep = bytes.find_last_not_of(' ');
  bytes = bytes.substr(0, keep == std::string_view::npos ? 1 : keep + 1);
  Span& span = rows_[i];
  if (bytes.size() <= span.length) {
    std::memcpy(arena_.data() + span.offset, bytes.data(), bytes.size());
    span.length = static_cast<uint32_t>(bytes.size());
  } else {
    span = {arena_.size(), static_cast<uint32_t>(bytes.size())};
    arena_.append(bytes);
    ordered_ = false;
  }
}

void RowStore::Clear() {
  arena_.clear();
  rows_.clear();
  ordered_ = true;
}

void RowStore::RemoveFlagged(char flag) {
  size_t flagged = 0;
  for (const Span& span : rows_) flagged += arena_[span.offset] == flag;
  if (flagged == 0) return;
  if (flagged == rows_.size()) {
    // Emptied, as a scratch table is on every pass: keep the memory for
    // the next filling.
    Clear();
    return;
  }
  std::string arena;
  std::vector<Span> rows;
  for (const Span& span : rows_) {
    if (arena_[span.offset] == flag) continue;
    rows.push_back({arena.size(), span.length});
    arena.append(arena_, span.offset, span.length);
  }
  arena_ = std::move(arena);
  rows_ = std::move(rows);
  ordered_ = true;
}

int64_t RowStore::FindFirstContaining(size_t from, uint32_t field_offset, uint32_t width,
                                      std::string_view needle) const {
  if (needle.empty() || needle.size() > width || from >= rows_.size()) return -1;
  if (!ordered_) {
    for (size_t row = from; row < rows_.size(); ++row) {
      std::string_view bytes = Row(row);
      if (bytes.size() <= field_offset) continue;
      if (bytes.substr(field_offset, width).find(needle) != std::string_view::npos) {
        return static_cast<int64_t>(row);
      }
    }
    return -1;
  }
  std::string_view arena(arena_);
  size_t row = from;
  uint64_t pos = rows_[from].offset;
  while (row < rows_.size()) {
    // A scan for the needle's first byte, then a compare: the markers
    // start with bytes that are rare in a page, and this scan runs several
    // times faster than a general substring search there.
    size_t hit = arena.find(needle, pos);
    if (hit == std::string_view::npos) return -1;
    // The row holding the hit: rows lie in the arena in order.
    while (row < rows_.size() && rows_[row].offset + rows_[row].length <= hit) ++row;
    if (row >= rows_.size()) return -1;
    const Span& span = rows_[row];
    if (hit < span.offset) {
      pos = span.offset;
      continue;
    }
    uint64_t field_begin = span.offset + field_offset;
    uint64_t field_end = span.offset + std::min<uint64_t>(span.length, field_offset + width);
    if (hit >= field_begin && hit + needle.size() <= field_end) return static_cast<int64_t>(row);
    // A hit across the end of the row or outside the field: look on.
    pos = hit + 1;
  }
  return -1;
}

}  // namespace patdb::table
