// The lines of one page as the scratch table data holds them: the page's
// text split at CR LF by the line import's rules (table/line_import.h),
// each line cut to the width of LINE (7,690 bytes) and read without its
// trailing blanks, as a block reads LINE.
//
// A line is held as the offset where it starts in the page's one text
// buffer, four bytes a line (eight for a page of 4 GiB or more), so that a
// page of many short lines costs little beyond its text.
//
// Positions count from 1 as record numbers do; the position past the end
// is count() + 1, where a line reads as the empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace patdb::parse {

class PageLines {
 public:
  // The width of LINE in data: a line's bytes beyond it are dropped.
  static constexpr size_t kLineWidth = 7690;

  explicit PageLines(std::string text);

  size_t count() const { return count_; }
  size_t past_end() const { return count_ + 1; }
  bool IsPastEnd(size_t position) const { return position > count_; }

  // The line at a position, cut and without trailing blanks; empty past
  // the end.
  std::string_view Line(size_t position) const;

  // The first line, from the first, that contains marker; past the end
  // when none does.
  size_t Find(std::string_view marker) const;
  // The first line that contains marker and for which also(line) holds.
  size_t Find(std::string_view marker, const std::function<bool(std::string_view)>& also) const;

  // A move of n lines from position, as a table moves: going back it
  // stops at the first line, going forward at the position past the end.
  size_t Skip(size_t position, int64_t n) const;

  // The bytes held in all: the text and the offsets of its lines.
  size_t HeldBytes() const {
    return text_.capacity() + narrow_.capacity() * sizeof(uint32_t) +
           wide_.capacity() * sizeof(uint64_t);
  }

 private:
  size_t Start(size_t position) const;
  // The position of the line that holds the byte at offset.
  size_t LineAt(size_t offset) const;
  // Where the line's bytes (cut to the width, blanks included) end.
  size_t End(size_t position) const;

  std::string text_;
  size_t count_ = 0;
  // Where each line starts; narrow for pages under 4 GiB, else wide.
  std::vector<uint32_t> narrow_;
  std::vector<uint64_t> wide_;
  // Where the last line's bytes end (the end of the text, less a final
  // CR LF or end-of-file mark, or the cut).
  size_t last_end_ = 0;
};

}  // namespace patdb::parse
