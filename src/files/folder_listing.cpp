/*
 * Sorts the entries of one listing into a byte array per numbered family and a hash map for the
 * rest. The constructor and Kind both choose the place through NumberOf, so a name is looked up
 * where it was stored; this holds because the families and the limit do not change after the
 * constructor has set them. ForEach builds the numbered names again from their index.
 */
#include "files/folder_listing.h"

#include <algorithm>

namespace patdb::files {

namespace {

// Numbers up to twice the names listed, and always the first 65,536, take
// a byte each; a larger one, which no numbering gives, is held as a name.
constexpr size_t kNumbersPerName = 2;
constexpr size_t kNumbersAlways = 65536;

}  // namespace

FolderListing::FolderListing(std::vector<Family> families,
                             const std::vector<std::pair<std::string, EntryKind>>& entries)
    : limit_(std::max(kNumbersAlways, kNumbersPerName * entries.size())) {
  for (Family& family : families) numbered_.push_back({std::move(family), {}});
  for (const auto& [name, kind] : entries) {
    const auto number = NumberOf(name);
    if (!number) {
      others_.emplace(name, kind);
      continue;
    }
    std::vector<uint8_t>& kinds = numbered_[number->first].kinds;
    if (number->second >= kinds.size()) {
      // Growth by half, and a listing comes in no order of the numbers.
      const size_t wanted = std::min(limit_, std::max(number->second + 1, kinds.size() * 3 / 2));
      kinds.reserve(wanted);
      kinds.resize(wanted, 0);
    }
    // The added 1 keeps 0 free for numbers not listed: kFile, which is 1, is stored as 2.
    kinds[number->second] = static_cast<uint8_t>(static_cast<uint8_t>(kind) + 1);
  }
  for (Numbered& family : numbered_) family.kinds.shrink_to_fit();
}

std::optional<std::pair<size_t, size_t>> FolderListing::NumberOf(std::string_view name) const {
  for (size_t i = 0; i < numbered_.size(); ++i) {
    const Family& family = numbered_[i].family;
    // The name must be longer than head and tail together, so they cannot overlap and digits[0]
    // below exists.
    if (name.size() <= family.head.size() + family.tail.size() ||
        name.substr(0, family.head.size()) != family.head ||
        name.substr(name.size() - family.tail.size()) != family.tail) {
      continue;
    }
    const std::string_view digits =
        name.substr(family.head.size(), name.size() - family.head.size() - family.tail.size());
    // Nine digits cannot overflow n. A leading zero is refused because r007.htm would come back
    // from ForEach as r7.htm; r0.htm is therefore held as a name too.
    if (digits.size() > 9 || digits[0] == '0') continue;
    size_t n = 0;
    bool number = true;
    for (char c : digits) {
      number = number && c >= '0' && c <= '9';
      n = n * 10 + static_cast<size_t>(c - '0');
    }
    if (number && n < limit_) return std::make_pair(i, n);
  }
  return std::nullopt;
}

EntryKind FolderListing::Kind(std::string_view name) const {
  if (const auto number = NumberOf(name)) {
    const std::vector<uint8_t>& kinds = numbered_[number->first].kinds;
    // A number past the end was never listed. The map need not be asked, since a name that
    // NumberOf accepts is never put there.
    const uint8_t kind = number->second < kinds.size() ? kinds[number->second] : 0;
    return kind == 0 ? EntryKind::kMissing : static_cast<EntryKind>(kind - 1);
  }
  const auto found = others_.find(std::string(name));
  return found == others_.end() ? EntryKind::kMissing : found->second;
}

void FolderListing::ForEach(const std::function<void(const std::string&, EntryKind)>& visit) const {
  for (const Numbered& family : numbered_) {
    for (size_t n = 0; n < family.kinds.size(); ++n) {
      if (family.kinds[n] != 0) {
        // The name is a temporary, so a visitor that wants to keep it must copy it.
        visit(family.family.head + std::to_string(n) + family.family.tail,
              static_cast<EntryKind>(family.kinds[n] - 1));
      }
    }
  }
  for (const auto& [name, kind] : others_) visit(name, kind);
}

}  // namespace patdb::files
