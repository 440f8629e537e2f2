// Numbers of the run: an integer or a floating value (IEEE double).
// Integer literals, lengths, positions, and sums and differences of
// integers stay integers; division always gives a floating value.
// Integers and floating values compare and add by value.
#pragma once

#include <cstdint>
#include <type_traits>

namespace patdb::text {

class Number {
 public:
  constexpr Number() = default;
  // Any integer type: counters, lengths and positions are integers.
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  constexpr Number(T value)
      : integer_(true), i_(static_cast<int64_t>(value)) {}        // NOLINT: implicit on purpose
  constexpr Number(double value) : integer_(false), d_(value) {}  // NOLINT

  constexpr bool is_integer() const { return integer_; }
  // The integer value (a floating value truncated toward zero).
  int64_t AsInteger() const;
  double AsDouble() const { return integer_ ? static_cast<double>(i_) : d_; }

  friend Number operator+(Number a, Number b);
  friend Number operator-(Number a, Number b);
  friend Number operator/(Number a, Number b);  // always floating
  friend bool operator==(Number a, Number b);
  friend bool operator<(Number a, Number b);
  friend bool operator>(Number a, Number b) { return b < a; }

 private:
  bool integer_ = true;
  int64_t i_ = 0;
  double d_ = 0.0;
};

}  // namespace patdb::text
