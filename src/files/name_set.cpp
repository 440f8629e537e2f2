#include "files/name_set.h"

#include <algorithm>

namespace patdb::files {

namespace {

// Numbers up to eight times the names held, and always the first 65,536,
// are held as bits: at most a byte a name.
constexpr size_t kBitsPerName = 8;
constexpr size_t kBitsAlways = 65536;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

NameSet::NameSet(std::string head, std::string tail)
    : head_(std::move(head)), tail_(std::move(tail)) {}

std::optional<uint32_t> NameSet::NumberOf(std::string_view name) const {
  if (name.size() <= head_.size() + tail_.size() || name.substr(0, head_.size()) != head_ ||
      name.substr(name.size() - tail_.size()) != tail_) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(head_.size(), name.size() - head_.size() - tail_.size());
  if (digits.size() > 9 || digits[0] == '0') return std::nullopt;
  uint32_t n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n;
}

bool NameSet::Contains(std::string_view name) const {
  const std::optional<uint32_t> n = NumberOf(name);
  if (n && HasBit(*n)) return true;
  return others_.count(name) > 0;
}

bool NameSet::Insert(std::string_view name) {
  if (Contains(name)) return false;
  const std::optional<uint32_t> n = NumberOf(name);
  const size_t limit = std::max(kBitsAlways, kBitsPerName * (size() + 1));
  if (n && *n < limit) {
    const size_t word = *n / 64;
    if (word >= bits_.size()) {
      // Growth by half keeps the growth linear in the largest number.
      const size_t wanted = std::max(word + 1, bits_.size() + bits_.size() / 2);
      bits_.reserve(wanted);
      bits_.resize(wanted, 0);
    }
    bits_[word] |= uint64_t{1} << (*n % 64);
    ++numbered_;
    return true;
  }
  others_.emplace(name);
  return true;
}

bool NameSet::Erase(std::string_view name) {
  const std::optional<uint32_t> n = NumberOf(name);
  if (n && HasBit(*n)) {
    bits_[*n / 64] &= ~(uint64_t{1} << (*n % 64));
    --numbered_;
    return true;
  }
  const auto found = others_.find(name);
  if (found == others_.end()) return false;
  others_.erase(found);
  return true;
}

void NameSet::Clear() {
  bits_ = std::vector<uint64_t>();
  numbered_ = 0;
  others_.clear();
}

void NameSet::ForEach(const std::function<void(const std::string&)>& visit) const {
  auto other = others_.begin();
  auto emit = [&](uint64_t n) {
    const std::string name = head_ + std::to_string(n) + tail_;
    for (; other != others_.end() && *other < name; ++other) visit(*other);
    visit(name);
  };
  // In byte order a number's name comes before the names of the numbers
  // it begins when the tail begins with a byte below the digits, or is
  // empty (r1.txt, r10.txt, r11.txt, r2.txt), and after them otherwise.
  const bool before = tail_.empty() || static_cast<unsigned char>(tail_[0]) < '0';
  const uint64_t end = uint64_t{bits_.size()} * 64;
  auto walk = [&](auto& self, uint64_t n) -> void {
    const bool held = HasBit(static_cast<uint32_t>(n));
    if (held && before) emit(n);
    for (uint64_t longer = n * 10; longer < n * 10 + 10 && longer < end; ++longer)
      self(self, longer);
    if (held && !before) emit(n);
  };
  if (numbered_ > 0) {
    for (uint64_t first = 1; first <= 9 && first < end; ++first) walk(walk, first);
  }
  for (; other != others_.end(); ++other) visit(*other);
}

std::vector<std::string> NameSet::Sorted() const {
  std::vector<std::string> names;
  names.reserve(size());
  ForEach([&names](const std::string& name) { names.push_back(name); });
  return names;
}

}  // namespace patdb::files
