// A set of file names that holds the names of one numbered family,
// <head><n><tail> such as the page copies r1.txt, r2.txt, ..., as one bit
// a number, and any other name as itself.
//
// A run stages one copy a page: a tree node a name cost some 80 bytes a
// page through the whole page loop, a bit costs an eighth of a byte.  A
// number is held as a bit only in its canonical form (no leading zero) and
// while the bits stay within a few times the names held, so that an odd
// large number costs no memory in proportion to its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace patdb::files {

class NameSet {
 public:
  // The tail must not begin with a digit.
  NameSet(std::string head, std::string tail);

  // Insert: false when the name was there; Erase: false when it was not.
  bool Insert(std::string_view name);
  bool Erase(std::string_view name);
  bool Contains(std::string_view name) const;
  size_t size() const { return numbered_ + others_.size(); }
  bool empty() const { return size() == 0; }
  void Clear();
  // Every name in byte order, as a std::set of the names would give them.
  void ForEach(const std::function<void(const std::string&)>& visit) const;
  std::vector<std::string> Sorted() const;

 private:
  // n of a name <head><n><tail> with n written canonically, if it is one.
  std::optional<uint32_t> NumberOf(std::string_view name) const;
  bool HasBit(uint32_t n) const { return n / 64 < bits_.size() && (bits_[n / 64] >> (n % 64) & 1); }

  std::string head_, tail_;
  std::vector<uint64_t> bits_;
  size_t numbered_ = 0;
  std::set<std::string, std::less<>> others_;
};

}  // namespace patdb::files
