// Records held in memory in compact form: each row is its stored bytes
// (deletion flag first) without the blanks that fill it up to the record
// length, all rows in one arena.  A row of 20 bytes in a table 7,691
// bytes wide costs 20 bytes, so loading, searching and emptying such a
// table costs time in proportion to the real bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace patdb::table {

class RowStore {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Bytes the rows would take filled up to `record_length` each.
  uint64_t padded_bytes(uint32_t record_length) const {
    return static_cast<uint64_t>(rows_.size()) * record_length;
  }

  // The stored bytes of row i (0-based); blanks up to the record length
  // are implied.  Valid until the store is changed.
  std::string_view Row(size_t i) const {
    return std::string_view(arena_).substr(rows_[i].offset, rows_[i].length);
  }
  void Append(std::string_view bytes);
  // Appends the deletion flag and bytes as one row without a copy of its own.
  void AppendWithFlag(char flag, std::string_view bytes);
  void Replace(size_t i, std::string_view bytes);
  void SetFlag(size_t i, char flag) { arena_[rows_[i].offset] = flag; }
  void Clear();
  // Keeps the rows whose flag is not `flag`, in order.
  void RemoveFlagged(char flag);

  // The first row, from row `from` on, whose bytes [field_offset,
  // field_offset + width) hold needle; -1 when none.  One scan of the
  // arena.  The implied blanks are not searched, so a needle that ends in
  // a blank may miss a row; callers search those row by row.
  int64_t FindFirstContaining(size_t from, uint32_t field_offset, uint32_t width,
                              std::string_view needle) const;

 private:
  struct Span {
    uint64_t offset;
    uint32_t length;
  };
  std::string arena_;
  std::vector<Span> rows_;
  // Rows lie in the arena in row order until a row is replaced by a
  // longer one, which moves it to the end.
  bool ordered_ = true;
};

}  // namespace patdb::table
