/*
 * Pins down how numbers and strings become the fixed-width text of a field, and how number text is
 * read back. Encoding rounds to the field's decimals before it checks the width, so a carry can
 * turn a value that seemed to fit into asterisks. Decoding turns such asterisks into 0, so an
 * overflowed value does not survive a round trip.
 */
#include "table/field_codec.h"

#include <gtest/gtest.h>

namespace patdb::table {
namespace {

using text::Number;

struct NumberCase {
  Number value;
  uint32_t width;
  uint32_t decimals;
  const char* stored;
};

TEST(FieldCodec, EncodesNumbersRightAlignedWithHalvesAwayFromZero) {
  const NumberCase cases[] = {
      {Number(1.0 / 3), 10, 5, "   0.33333"},
      {Number(2.0 / 3), 10, 5, "   0.66667"},
      {Number(1.0 / 64), 10, 5, "   0.01563"},  // 0.015625 exactly: the half rounds up
      {Number(0.5), 3, 0, "  1"},
      {Number(2.5), 3, 0, "  3"},
      {Number(-2.5), 3, 0, " -3"},
      {Number(2010), 4, 0, "2010"},
      {Number(-3), 4, 0, "  -3"},
      {Number(0), 3, 0, "  0"},
      {Number(7), 6, 2, "  7.00"},
      {Number(0.99999 + 0.000004), 10, 5, "   0.99999"},
      {Number(0.333335), 10, 5, "   0.33333"},   // stored in binary just below the half
      {Number(9.999996), 10, 5, "  10.00000"},   // the carry runs left
      {Number(-0.000001), 10, 5, "   0.00000"},  // a value that rounds to zero has no sign
      {Number(int64_t{123456789012345}), 15, 0, "123456789012345"},
  };
  for (const NumberCase& c : cases) {
    // Starts as the opposite of the expected result, so the check fails if EncodeNumber leaves the
    // flag unset.
    bool fits = false;
    EXPECT_EQ(EncodeNumber(c.value, c.width, c.decimals, &fits), c.stored)
        << c.value.AsDouble() << " in N " << c.width << "." << c.decimals;
    EXPECT_TRUE(fits);
  }
}

TEST(FieldCodec, NumbersTooWideAreAsterisks) {
  const NumberCase cases[] = {
      {Number(12345), 4, 0, "****"},
      {Number(1000), 3, 0, "***"},
      {Number(-1000), 4, 0, "****"},
      {Number(100000.0), 10, 5, "**********"},
      {Number(99999.999996), 10, 5, "**********"},  // rounding makes it too wide
  };
  for (const NumberCase& c : cases) {
    bool fits = true;
    EXPECT_EQ(EncodeNumber(c.value, c.width, c.decimals, &fits), c.stored);
    EXPECT_FALSE(fits);
  }
}

TEST(FieldCodec, DecodesStoredNumbers) {
  // Exact comparison: decoding must give the same double as the literal.
  EXPECT_EQ(DecodeNumber("   0.33333", 5).AsDouble(), 0.33333);
  EXPECT_EQ(DecodeNumber("2010", 0).AsInteger(), 2010);
  EXPECT_TRUE(DecodeNumber("2010", 0).is_integer());
  EXPECT_EQ(DecodeNumber("  -3", 0).AsInteger(), -3);
  // Blank and unreadable fields read as 0.
  EXPECT_EQ(DecodeNumber("    ", 0).AsInteger(), 0);
  EXPECT_EQ(DecodeNumber("****", 0).AsInteger(), 0);
  EXPECT_EQ(DecodeNumber("", 5).AsDouble(), 0.0);
  // Stored sums are what later additions add to.
  double sum = DecodeNumber(EncodeNumber(Number(1.0 / 3), 10, 5, nullptr), 5).AsDouble();
  // Each step adds to the rounded text: 0.33333 + 1/3 is stored as 0.66666, then 0.66666 + 1/3 as
  // 0.99999, where an unrounded sum would give 1.00000.
  sum = DecodeNumber(EncodeNumber(Number(sum + 1.0 / 3), 10, 5, nullptr), 5).AsDouble();
  sum = DecodeNumber(EncodeNumber(Number(sum + 1.0 / 3), 10, 5, nullptr), 5).AsDouble();
  EXPECT_EQ(EncodeNumber(Number(sum), 10, 5, nullptr), "   0.99999");
}

TEST(FieldCodec, CharacterFieldsAreCutOrFilled) {
  EXPECT_EQ(EncodeCharacter("abc", 5), "abc  ");
  EXPECT_EQ(EncodeCharacter("abcdef", 3), "abc");
  // The explicit lengths keep the NUL inside the strings; without them the literals would end at
  // "a".
  EXPECT_EQ(EncodeCharacter(std::string("a\0b", 3), 4), std::string("a\0b ", 4));
}

}  // namespace
}  // namespace patdb::table
