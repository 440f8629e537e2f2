// The kind of every entry of a folder, from one listing, for a caller
// that asks about thousands of names.  The names of the numbered families
// it is given, <head><n><tail> such as the pages r1.htm, r2.htm, ..., take
// a byte a number; any other name is held as itself.
//
// A folder of a million pages and their copies lists two million names:
// held as strings in a hash map they took some 150 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace patdb::files {

class FolderListing {
 public:
  struct Family {
    std::string head, tail;
  };
  FolderListing() = default;
  // From the entries of a listing, each name once.
  FolderListing(std::vector<Family> families,
                const std::vector<std::pair<std::string, EntryKind>>& entries);

  // kMissing for a name the folder does not hold.
  EntryKind Kind(std::string_view name) const;
  // Every entry, in no particular order.
  void ForEach(const std::function<void(const std::string&, EntryKind)>& visit) const;

 private:
  struct Numbered {
    Family family;
    std::vector<uint8_t> kinds;  // by number: 0 none, else the kind + 1
  };
  // The family and number of a name written canonically (no leading
  // zero) with a number below the limit.
  std::optional<std::pair<size_t, size_t>> NumberOf(std::string_view name) const;

  size_t limit_ = 0;
  std::vector<Numbered> numbered_;
  std::unordered_map<std::string, EntryKind> others_;
};

}  // namespace patdb::files
