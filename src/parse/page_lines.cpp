#include "parse/page_lines.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "table/line_import.h"

namespace patdb::parse {

PageLines::PageLines(std::string text) : text_(std::move(text)) {
  // At most one line per LF and one more: reserved at once, so that the
  // offsets never hold two copies of themselves while they grow.
  const size_t most = static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
  const bool wide = text_.size() > std::numeric_limits<uint32_t>::max();
  if (wide) {
    wide_.reserve(most);
  } else {
    narrow_.reserve(most);
  }
  table::LineSplitter split(kLineWidth, [&](uint64_t start, std::string_view line) {
    if (wide) {
      wide_.push_back(start);
    } else {
      narrow_.push_back(static_cast<uint32_t>(start));
    }
    last_end_ = static_cast<size_t>(start) + line.size();
  });
  split.Feed(text_);
  split.Finish();
  count_ = wide ? wide_.size() : narrow_.size();
}

size_t PageLines::Start(size_t position) const {
  return wide_.empty() ? narrow_[position - 1] : static_cast<size_t>(wide_[position - 1]);
}

size_t PageLines::End(size_t position) const {
  if (position == count_) return last_end_;
  // Every line but the last ends at the CR LF before the next one.
  return std::min(Start(position) + kLineWidth, Start(position + 1) - 2);
}

size_t PageLines::LineAt(size_t offset) const {
  // The last line that starts at or before the offset.
  if (wide_.empty()) {
    return static_cast<size_t>(std::upper_bound(narrow_.begin(), narrow_.end(), offset) -
                               narrow_.begin());
  }
  return static_cast<size_t>(std::upper_bound(wide_.begin(), wide_.end(), offset) - wide_.begin());
}

std::string_view PageLines::Line(size_t position) const {
  if (position < 1 || position > count_) return {};
  const size_t start = Start(position);
  size_t end = End(position);
  while (end > start && text_[end - 1] == ' ') --end;
  return std::string_view(text_).substr(start, end - start);
}

size_t PageLines::Find(std::string_view marker) const {
  return Find(marker, [](std::string_view) { return true; });
}

size_t PageLines::Find(std::string_view marker,
                       const std::function<bool(std::string_view)>& also) const {
  // An empty marker is contained nowhere, as for every "contains".
  if (count_ == 0 || marker.empty()) return past_end();
  // One search through the whole text; a hit counts when it lies within
  // its line as the line reads (not across a line end, not beyond the cut).
  const std::string_view text(text_);
  for (size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    const size_t line = LineAt(at);
    std::string_view whole = Line(line);
    if (at - Start(line) + marker.size() <= whole.size() && also(whole)) return line;
  }
  return past_end();
}

size_t PageLines::Skip(size_t position, int64_t n) const {
  const int64_t to = static_cast<int64_t>(position) + n;
  if (to < 1) return 1;
  if (to > static_cast<int64_t>(count_)) return past_end();
  return static_cast<size_t>(to);
}

}  // namespace patdb::parse
