// Reading the key pages of an NTX index back: the header's layout and a
// walk of the tree in key order that checks every page it enters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/little_endian.h"
#include "table/ntx_format.h"
#include "text/status.h"

namespace patdb::table {

// A damaged index file, in the words the store reports it with.
text::Status Damaged(const files::File& file, const std::string& what);

// The header items that fix the layout of every key page.
struct PageLayout {
  size_t key_width = 0;
  size_t item_size = 0;
  size_t max_keys = 0;
  size_t item_area = 0;  // where the items of a page begin
};

// The layout from the header page at the start of data.
text::Status ReadLayout(const files::File& file, std::string_view data, PageLayout* layout);

// Walks the key pages of a file from the root in key order, checking each
// page as it is entered.  Each page may be entered once: that rules out
// cycles and shared subtrees and bounds the walk by the file's page count.
class TreeReader {
 public:
  using Visit = std::function<text::Status(uint32_t recno, std::string_view key)>;

  TreeReader(const files::File& file, std::string_view data, const PageLayout& layout)
      : file_(file), data_(data), layout_(layout), entered_(data.size() / ntx::kPageSize, false) {}

  // Hands every entry to visit in key order; the first failure, of a page
  // or of visit, ends the walk.
  text::Status Walk(const Visit& visit) {
    text::Status status = Enter(le::Get32(data_, ntx::kRootOffset), "root page");
    while (status.ok() && !path_.empty()) {
      Frame& frame = path_.back();
      if (frame.slot > frame.keys) {
        path_.pop_back();
        continue;
      }
      const size_t item = frame.page + le::Get16(data_, frame.page + ntx::kSlotTableOffset +
                                                            ntx::kSlotEntrySize * frame.slot);
      if (!frame.descended) {
        frame.descended = true;
        uint32_t child = le::Get32(data_, item + ntx::kItemChildOffset);
        if (child != 0) status = Enter(child, "child page");  // invalidates frame
        continue;
      }
      if (frame.slot < frame.keys) {
        status = visit(le::Get32(data_, item + ntx::kItemRecnoOffset),
                       data_.substr(item + ntx::kItemKeyOffset, layout_.key_width));
      }
      ++frame.slot;
      frame.descended = false;
    }
    return status;
  }

 private:
  struct Frame {
    size_t page;
    size_t keys;
    size_t slot;     // the slot being visited
    bool descended;  // whether the child of that slot has been visited
  };

  // Checks a page reference and, when it is good, makes the page the next
  // one visited.
  text::Status Enter(uint64_t page, const char* ref) {
    if (page % ntx::kPageSize != 0 || page < ntx::kPageSize ||
        page + ntx::kPageSize > data_.size()) {
      return Damaged(file_,
                     std::string(ref) + " " + std::to_string(page) + " is no key page of the file");
    }
    const std::string at = "page " + std::to_string(page);
    if (entered_[page / ntx::kPageSize]) return Damaged(file_, at + " is reached twice");
    entered_[page / ntx::kPageSize] = true;
    const size_t keys = le::Get16(data_, page + ntx::kKeyCountOffset);
    if (keys > layout_.max_keys) return Damaged(file_, at + " holds too many keys");
    size_t children = 0;
    for (size_t slot = 0; slot <= keys; ++slot) {
      size_t item = le::Get16(data_, page + ntx::kSlotTableOffset + ntx::kSlotEntrySize * slot);
      if (item < layout_.item_area || item + layout_.item_size > ntx::kPageSize) {
        return Damaged(file_, at + " has an item outside the page");
      }
      if (le::Get32(data_, page + item + ntx::kItemChildOffset) != 0) ++children;
    }
    if (children != 0 && children != keys + 1) {
      return Damaged(file_, at + " lacks some of its children");
    }
    path_.push_back({page, keys, 0, false});
    return text::Status::Ok();
  }

  const files::File& file_;
  std::string_view data_;
  PageLayout layout_;
  std::vector<bool> entered_;
  std::vector<Frame> path_;
};

}  // namespace patdb::table
