#include "text/strings.h"

#include <string.h>  // memmem

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/ascii.h"

namespace patdb::text {

namespace {

// The bytes that LTRIM and VAL pass over at the start of a text.
bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 0-based index where SUBSTR starts, or text.size() (or more) when it
// starts beyond the end.
size_t StartIndex(size_t length, int64_t start) {
  if (start > 0) {
    auto index = static_cast<uint64_t>(start) - 1;
    return index >= length ? length : static_cast<size_t>(index);
  }
  if (start == 0) return 0;
  // -1 is the last byte; a start reaching before the first byte counts as 1.
  // length + start cannot overflow: length >= 0 and start < 0.
  int64_t index = static_cast<int64_t>(length) + start;
  return index < 0 ? 0 : static_cast<size_t>(index);
}

// The 0-based index of the first occurrence of a non-empty needle in text
// at or behind from, or npos.  A short needle is found by a scan for its
// first byte and a compare, which is fast on the short lines the parsers
// cut and costs at most the needle's length per byte on texts of near
// misses; a long needle goes to memmem, which is linear on any input.
constexpr size_t kShortNeedle = 64;

size_t Find(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.size() <= kShortNeedle) return text.find(needle, from);
  const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return hit == nullptr ? std::string_view::npos
                        : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

int64_t AT(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  size_t at = Find(text, needle, 0);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

int64_t RAT(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  size_t at = text.rfind(needle);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string SUBSTR(std::string_view text, int64_t start) {
  return std::string(text.substr(StartIndex(text.size(), start)));
}

std::string SUBSTR(std::string_view text, int64_t start, int64_t count) {
  if (count <= 0) return std::string();
  size_t from = StartIndex(text.size(), start);
  size_t available = text.size() - from;
  size_t take = static_cast<uint64_t>(count) < available ? static_cast<size_t>(count) : available;
  return std::string(text.substr(from, take));
}

std::string TRIM(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string LTRIM(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsLeadingSpace(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replacement) {
  if (search.empty() || search.size() > text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (;;) {
    size_t at = Find(text, search, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + search.size();  // go on behind the match: no overlap, no rescan
  }
  out.append(text.substr(from));
  return out;
}

std::string LOWER(std::string_view text) { return AsciiLower(text); }

namespace {

// What VAL reads of a text: the sign, the digits with at most one point,
// and the integer value of the digits before the point while it fits.
struct ScannedNumber {
  bool negative = false;
  bool point = false;
  bool nonzero_before_point = false;
  bool fits = true;
  uint64_t magnitude = 0;
  std::string_view digits;  // the number's text behind its sign
};

ScannedNumber ScanNumber(std::string_view text) {
  ScannedNumber scanned;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsLeadingSpace(text[i])) ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    scanned.negative = text[i] == '-';
    ++i;
  }
  const size_t begin = i;
  // The magnitude may reach 2^63 for a negative number (the most
  // negative int64).
  const uint64_t limit = scanned.negative
                             ? uint64_t{1} << 63
                             : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.') {
      if (scanned.point) break;  // a second "." ends the number
      scanned.point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (scanned.point) continue;
    auto digit = static_cast<uint64_t>(c - '0');
    if (digit != 0) scanned.nonzero_before_point = true;
    if (scanned.fits && scanned.magnitude <= (limit - digit) / 10) {
      scanned.magnitude = scanned.magnitude * 10 + digit;
    } else {
      scanned.fits = false;
    }
  }
  scanned.digits = text.substr(begin, i - begin);
  return scanned;
}

// A decimal part, or digits too many for 64 bits: a floating value,
// rounded correctly from all the digits (from_chars knows no locale).
double FloatingValue(const ScannedNumber& scanned) {
  const std::string_view number = scanned.digits;
  if (!std::any_of(number.begin(), number.end(), IsDigit)) return 0.0;
  double value = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large with digits before the point, else too small to show.
    return scanned.nonzero_before_point ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return error == std::errc() ? value : 0.0;
}

}  // namespace

Number VAL(std::string_view text) {
  const ScannedNumber scanned = ScanNumber(text);
  if (!scanned.point && scanned.fits) {
    if (!scanned.negative) return Number(static_cast<int64_t>(scanned.magnitude));
    if (scanned.magnitude == (uint64_t{1} << 63)) {
      return Number(std::numeric_limits<int64_t>::min());
    }
    return Number(-static_cast<int64_t>(scanned.magnitude));
  }
  const double value = FloatingValue(scanned);
  return Number(scanned.negative ? -value : value);
}

std::string STR(int64_t n) {
  std::string digits = std::to_string(n);
  // A number wider than the field keeps all its digits: a cut one would
  // name another page.
  if (digits.size() >= 10) return digits;
  return std::string(10 - digits.size(), ' ') + digits;
}

int64_t LEN(std::string_view text) { return static_cast<int64_t>(text.size()); }

std::string SPACE(int64_t n) {
  if (n <= 0) return std::string();
  return std::string(static_cast<size_t>(n), ' ');
}

int TextOrder(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    // memcmp compares as unsigned char, which is the order wanted.
    int c = std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // All compared bytes agree: only a shorter left text sorts before; a
  // longer one counts as equal, because the right text decides the length.
  return a.size() < b.size() ? -1 : 0;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool BeginsWith(std::string_view a, std::string_view b) { return TextOrder(a, b) == 0; }

bool EqualsExactly(std::string_view a, std::string_view b) { return a == b; }

bool SortsBefore(std::string_view a, std::string_view b) { return TextOrder(a, b) < 0; }

bool Contains(std::string_view needle, std::string_view text) { return AT(needle, text) > 0; }

bool IsBlank(std::string_view text) {
  // TRIM(x) < " " without making the trimmed copy: it holds when nothing
  // but blanks is left, or when the first byte is a control byte; a leading
  // blank followed by anything else compares equal to " ", so not below it.
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end == 0) return true;
  return static_cast<unsigned char>(text[0]) < 0x20;
}

}  // namespace patdb::text
