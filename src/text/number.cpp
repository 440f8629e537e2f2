#include "text/number.h"

#include <cmath>
#include <limits>

namespace patdb::text {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;  // 2^63, exact as a double
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Three-way comparison of an integer with a floating value, by exact value.
// Converting the integer to double would round above 2^53 and make, say,
// 2^53 + 1 equal to 2^53.  Returns -1, 0, 1, or 2 when d is NaN (unordered).
int CompareExact(int64_t i, double d) {
  if (std::isnan(d)) return 2;
  if (d >= kTwoTo63) return -1;
  if (d < -kTwoTo63) return 1;
  // Here d lies in [-2^63, 2^63), so its integral part fits an int64.
  double whole = std::trunc(d);
  auto w = static_cast<int64_t>(whole);
  if (i < w) return -1;
  if (i > w) return 1;
  double fraction = d - whole;
  if (fraction > 0) return -1;
  if (fraction < 0) return 1;
  return 0;
}

// -1, 0, 1, or 2 when unordered.
int Compare(Number a, Number b) {
  if (a.is_integer() && b.is_integer()) {
    int64_t x = a.AsInteger(), y = b.AsInteger();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.is_integer()) return CompareExact(a.AsInteger(), b.AsDouble());
  if (b.is_integer()) {
    int c = CompareExact(b.AsInteger(), a.AsDouble());
    return c == 2 ? 2 : -c;
  }
  double x = a.AsDouble(), y = b.AsDouble();
  if (std::isnan(x) || std::isnan(y)) return 2;
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int64_t Number::AsInteger() const {
  if (integer_) return i_;
  // Saturate instead of the undefined behaviour of an out-of-range cast.
  if (std::isnan(d_)) return 0;
  if (d_ >= kTwoTo63) return kMax;
  if (d_ <= -kTwoTo63) return kMin;
  return static_cast<int64_t>(d_);  // truncates toward zero
}

Number operator+(Number a, Number b) {
  if (a.is_integer() && b.is_integer()) {
    int64_t x = a.AsInteger(), y = b.AsInteger();
    if (!(y > 0 && x > kMax - y) && !(y < 0 && x < kMin - y)) return Number(x + y);
    // Beyond 64 bits an integer goes on as a floating value, as VAL does.
  }
  return Number(a.AsDouble() + b.AsDouble());
}

Number operator-(Number a, Number b) {
  if (a.is_integer() && b.is_integer()) {
    int64_t x = a.AsInteger(), y = b.AsInteger();
    if (!(y < 0 && x > kMax + y) && !(y > 0 && x < kMin + y)) return Number(x - y);
  }
  return Number(a.AsDouble() - b.AsDouble());
}

Number operator/(Number a, Number b) { return Number(a.AsDouble() / b.AsDouble()); }

bool operator==(Number a, Number b) { return Compare(a, b) == 0; }

bool operator<(Number a, Number b) { return Compare(a, b) == -1; }

}  // namespace patdb::text
