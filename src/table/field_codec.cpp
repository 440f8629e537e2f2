#include "table/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "table/dbf_format.h"

namespace patdb::table {

namespace {

// __extension__: the 128-bit integer is a compiler extension, used here on
// purpose to hold exact products of two 64-bit magnitudes.
__extension__ using u128 = unsigned __int128;

std::string U128ToDecimal(u128 value) {
  if (value == 0) return "0";
  std::string out;
  while (value != 0) {
    out.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return std::string(out.rbegin(), out.rend());
}

// "digits" holds a magnitude scaled by 10^decimals; put the point in.
std::string PlacePoint(std::string digits, uint32_t decimals) {
  if (decimals == 0) return digits;
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  digits.insert(digits.size() - decimals, ".");
  return digits;
}

// Rounds a digit string "I.F" (exact decimal expansion) to `decimals`
// places, halves away from zero, the carry running left.
std::string RoundDecimalText(const std::string& exact, uint32_t decimals) {
  size_t point = exact.find('.');
  std::string integer = exact.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : exact.substr(point + 1);
  if (fraction.size() < decimals + 1) fraction.append(decimals + 1 - fraction.size(), '0');
  bool up = fraction[decimals] >= '5';
  std::string digits = integer + fraction.substr(0, decimals);
  if (up) {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(0, "1");
    }
  }
  size_t first = digits.find_first_not_of('0');
  return PlacePoint(first == std::string::npos ? "0" : digits.substr(first), decimals);
}

// The magnitude x >= 0 as text with `decimals` decimals, rounded on its
// exact binary value, so that 0.015625 gives 0.01563 and never 0.01562.
std::string MagnitudeText(double x, uint32_t decimals) {
  if (x == std::floor(x)) {
    // An integral double prints exactly.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", x);
    return PlacePoint(std::string(buffer) + std::string(decimals, '0'), decimals);
  }
  if (decimals <= 19) {
    // x = m * 2^e with e < 0, since x is not integral.
    int exponent = 0;
    double fraction = std::frexp(x, &exponent);
    uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = 53 - exponent;  // x = m / 2^shift
    u128 scale = 1;
    for (uint32_t i = 0; i < decimals; ++i) scale *= 10;
    u128 product = static_cast<u128>(m) * scale;
    u128 quotient = 0;
    bool up = false;
    if (shift < 128) {
      quotient = product >> shift;
      u128 remainder = product - (quotient << shift);
      up = remainder >= (static_cast<u128>(1) << (shift - 1));
    }
    // For shift >= 128 the product is below 2^117, so below one half.
    return PlacePoint(U128ToDecimal(quotient + (up ? 1 : 0)), decimals);
  }
  // Many decimals: print the exact expansion (a double has at most 1074
  // fractional digits) and round the text.
  std::vector<char> buffer(1500);
  std::snprintf(buffer.data(), buffer.size(), "%.1100f", x);
  return RoundDecimalText(buffer.data(), decimals);
}

bool IsZeroText(const std::string& magnitude) {
  return magnitude.find_first_not_of("0.") == std::string::npos;
}

}  // namespace

std::string EncodeNumber(const text::Number& value, uint32_t width, uint32_t decimals, bool* fits) {
  bool negative = false;
  std::string magnitude;
  bool finite = true;
  if (value.is_integer()) {
    int64_t whole = value.AsInteger();
    negative = whole < 0;
    uint64_t absolute = negative ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    magnitude = PlacePoint(std::to_string(absolute) + std::string(decimals, '0'), decimals);
  } else {
    double floating = value.AsDouble();
    finite = std::isfinite(floating);
    if (finite) {
      negative = std::signbit(floating);
      magnitude = MagnitudeText(std::fabs(floating), decimals);
    }
  }
  // A value that rounds to zero is stored without a sign.
  if (negative && IsZeroText(magnitude)) negative = false;
  std::string text = negative ? "-" + magnitude : magnitude;
  if (!finite || text.size() > width) {
    if (fits) *fits = false;
    return std::string(width, dbf::kTooWide);
  }
  if (fits) *fits = true;
  return std::string(width - text.size(), ' ') + text;
}

text::Number DecodeNumber(std::string_view stored, uint32_t decimals) {
  size_t first = stored.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return text::Number(decimals == 0 ? text::Number(0) : text::Number(0.0));
  size_t last = stored.find_last_not_of(' ');
  std::string_view number = stored.substr(first, last - first + 1);
  // Only a sign, digits and one point make a readable number.
  bool seen_point = false, seen_digit = false;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    if (c == '-' && i == 0) continue;
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (c < '0' || c > '9') return decimals == 0 ? text::Number(0) : text::Number(0.0);
    seen_digit = true;
  }
  if (!seen_digit) return decimals == 0 ? text::Number(0) : text::Number(0.0);
  if (decimals == 0 && !seen_point) {
    int64_t whole = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), whole);
    if (error == std::errc() && end == number.data() + number.size()) return text::Number(whole);
  }
  double floating = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), floating);
  if (decimals == 0) return text::Number(static_cast<int64_t>(floating));
  return text::Number(floating);
}

std::string EncodeCharacter(std::string_view value, uint32_t width) {
  std::string out(value.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string EncodeMemoBlock(uint32_t block, uint32_t width) {
  if (block == 0) return std::string(width, ' ');
  return EncodeNumber(text::Number(static_cast<int64_t>(block)), width, 0, nullptr);
}

uint32_t DecodeMemoBlock(std::string_view stored) {
  return static_cast<uint32_t>(DecodeNumber(stored, 0).AsInteger());
}

std::string_view StoredField(std::string_view row, const FieldDef& field) {
  if (row.size() <= field.offset) return {};
  return row.substr(field.offset, field.width);
}

}  // namespace patdb::table
