/*
 * Runs a table of string and number calls and compares each result, shown as text, with the text
 * expected. Further tests check the comparisons against their definitions, the searches on a long
 * text and the arithmetic of Number. In the table each result passes through Text, Int, Bool or
 * Num, so one type of row serves all calls, and the helpers mark the kind of value as well. The
 * rows lean on edge cases: missing markers, NUL bytes, positions outside the text and values at
 * the ends of 64 bits.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace patdb::text {
namespace {

using namespace std::string_literals;  // "a\0b"s keeps its NUL

// Results are shown as text so that one table can hold calls of every
// kind and a failure names the call and both values readably.
std::string Text(std::string_view s) {
  std::string out = "\"";
  // Taken as unsigned, so a byte such as 0xC4 is 196 and not a negative value, which %02X would
  // print with leading Fs.
  for (unsigned char c : s) {
    // Backslash and quote are escaped along with the unprintable bytes, so two different texts
    // never look alike: a TAB shows as \x09, while a real backslash followed by x09 shows as
    // \x5Cx09.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}
// The word in front keeps apart results that are equal by value: Int(5) gives "int 5" and Num(5.0)
// gives "float 5".
std::string Int(int64_t v) { return "int " + std::to_string(v); }
std::string Bool(bool v) { return v ? "true" : "false"; }
std::string Num(Number n) {
  if (n.is_integer()) return Int(n.AsInteger());
  char text[40];
  // 17 significant digits tell different doubles apart, so comparing the texts is as strict as
  // comparing the values. Infinity prints as inf.
  std::snprintf(text, sizeof text, "float %.17g", n.AsDouble());
  return text;
}

// One row of the table. run is a function, so the call under test is made inside the test, while
// expected is worked out when the table is built.
struct Case {
  const char* call;
  std::function<std::string()> run;
  std::string expected;
};

// As a start for SUBSTR this must give the whole text; a position worked out by negating it would
// overflow, as -kMin has no int64_t value.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// The border for VAL: the digits of this value give an integer, and those of the next,
// 9223372036854775808, a floating value. As a length it asks for everything to the end, so a sum
// of start and length must not wrap.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Positions count from 1 and 0 means not found, so AT of a colon in "Title: X" is 6. A negative
// start for SUBSTR counts from the end: -2 in abcdef is e, and -9, before the front, starts at a.
// TRIM drops trailing blanks only, while LTRIM also drops TAB, CR and LF in front. STRTRAN works
// from left to right, so aaa with aa changed to b gives ba. VAL takes a sign, digits and one
// point, and stops at the first byte that does not fit: 1.5.6 gives 1.5.
const Case kCases[] = {
    // AT and RAT
    {"AT(':', 'Title: X')", [] { return Int(AT(":", "Title: X")); }, Int(6)},
    {"AT('', 'abc')", [] { return Int(AT("", "abc")); }, Int(0)},
    {"AT('abcd', 'abc')", [] { return Int(AT("abcd", "abc")); }, Int(0)},
    {"AT('abc', 'abc')", [] { return Int(AT("abc", "abc")); }, Int(1)},
    {"AT('x', 'abc')", [] { return Int(AT("x", "abc")); }, Int(0)},
    {"AT('aab', 'aaab') after a near miss", [] { return Int(AT("aab", "aaab")); }, Int(2)},
    {"AT('a', 'A') is case exact", [] { return Int(AT("a", "A")); }, Int(0)},
    {"AT behind a NUL", [] { return Int(AT("b", "a\0b"s)); }, Int(3)},
    {"AT of a NUL", [] { return Int(AT("\0"s, "ab\0"s)); }, Int(3)},
    {"RAT(',', 'a, b, c')", [] { return Int(RAT(",", "a, b, c")); }, Int(5)},
    {"RAT('', 'abc')", [] { return Int(RAT("", "abc")); }, Int(0)},
    {"RAT('abcd', 'abc')", [] { return Int(RAT("abcd", "abc")); }, Int(0)},
    {"RAT('aa', 'aaa') overlapping", [] { return Int(RAT("aa", "aaa")); }, Int(2)},
    {"RAT('x', 'abc')", [] { return Int(RAT("x", "abc")); }, Int(0)},

    // SUBSTR
    {"SUBSTR(abcdef, 0)", [] { return Text(SUBSTR("abcdef", 0)); }, Text("abcdef")},
    {"SUBSTR(abcdef, 3)", [] { return Text(SUBSTR("abcdef", 3)); }, Text("cdef")},
    {"SUBSTR(abcdef, 6)", [] { return Text(SUBSTR("abcdef", 6)); }, Text("f")},
    {"SUBSTR(abcdef, 7)", [] { return Text(SUBSTR("abcdef", 7)); }, Text("")},
    {"SUBSTR(abcdef, 9, 2)", [] { return Text(SUBSTR("abcdef", 9, 2)); }, Text("")},
    {"SUBSTR(abcdef, -2)", [] { return Text(SUBSTR("abcdef", -2)); }, Text("ef")},
    {"SUBSTR(abcdef, -1)", [] { return Text(SUBSTR("abcdef", -1)); }, Text("f")},
    {"SUBSTR(abcdef, -6)", [] { return Text(SUBSTR("abcdef", -6)); }, Text("abcdef")},
    {"SUBSTR(abcdef, -7)", [] { return Text(SUBSTR("abcdef", -7)); }, Text("abcdef")},
    {"SUBSTR(abcdef, -9)", [] { return Text(SUBSTR("abcdef", -9)); }, Text("abcdef")},
    {"SUBSTR(abcdef, -2, 1)", [] { return Text(SUBSTR("abcdef", -2, 1)); }, Text("e")},
    {"SUBSTR(abcdef, -9, 2)", [] { return Text(SUBSTR("abcdef", -9, 2)); }, Text("ab")},
    {"SUBSTR(abcdef, 0, 2)", [] { return Text(SUBSTR("abcdef", 0, 2)); }, Text("ab")},
    {"SUBSTR(abcdef, 2, 3)", [] { return Text(SUBSTR("abcdef", 2, 3)); }, Text("bcd")},
    {"SUBSTR(abcdef, 5, 9)", [] { return Text(SUBSTR("abcdef", 5, 9)); }, Text("ef")},
    {"SUBSTR(abcdef, 1, 0)", [] { return Text(SUBSTR("abcdef", 1, 0)); }, Text("")},
    {"SUBSTR(abcdef, 1, -1)", [] { return Text(SUBSTR("abcdef", 1, -1)); }, Text("")},
    {"SUBSTR('', -1)", [] { return Text(SUBSTR("", -1)); }, Text("")},
    {"SUBSTR('', 0, 5)", [] { return Text(SUBSTR("", 0, 5)); }, Text("")},
    {"SUBSTR(abcdef, min int64)", [] { return Text(SUBSTR("abcdef", kMin)); }, Text("abcdef")},
    {"SUBSTR(abcdef, max int64, max)", [] { return Text(SUBSTR("abcdef", kMax, kMax)); }, Text("")},
    {"SUBSTR(abcdef, 2, max int64)", [] { return Text(SUBSTR("abcdef", 2, kMax)); }, Text("bcdef")},
    {"SUBSTR keeps a NUL", [] { return Text(SUBSTR("a\0b"s, 2)); }, Text("\0b"s)},
    // The cuts that the parsers make when a marker is missing.
    {"x = 'No colon': SUBSTR(x, AT(':', x) + 2)",
     [] {
       // With no colon AT returns 0, so the start is 0 + 2 = 2 and the cut loses only the first
       // letter.
       std::string x = "No colon";
       return Text(SUBSTR(x, AT(":", x) + 2));
     },
     Text("o colon")},
    {"x = 'ab<c': SUBSTR(x, 1, AT('<', x) - 1)",
     [] {
       std::string x = "ab<c";
       return Text(SUBSTR(x, 1, AT("<", x) - 1));
     },
     Text("ab")},
    {"x = 'abc': SUBSTR(x, 1, AT('<', x) - 1)",
     [] {
       // AT gives 0, so the length is -1, which cuts to an empty text instead of keeping
       // everything.
       std::string x = "abc";
       return Text(SUBSTR(x, 1, AT("<", x) - 1));
     },
     Text("")},
    {"x = 'abc': SUBSTR(x, AT('<', x))",
     [] {
       // The start is 0, which counts as 1, so here a missing marker keeps the whole text.
       std::string x = "abc";
       return Text(SUBSTR(x, AT("<", x)));
     },
     Text("abc")},

    // TRIM and LTRIM: different sets of bytes
    {"TRIM(2 blanks, ab, blank, TAB, 2 blanks)", [] { return Text(TRIM("  ab \t  ")); },
     Text("  ab \t")},
    {"TRIM(blanks only)", [] { return Text(TRIM("   ")); }, Text("")},
    {"TRIM keeps a final NUL", [] { return Text(TRIM("ab \0 "s)); }, Text("ab \0"s)},
    {"TRIM keeps CR LF", [] { return Text(TRIM("ab\r\n ")); }, Text("ab\r\n")},
    {"LTRIM(blank, TAB, CR, LF, ab, blank)", [] { return Text(LTRIM(" \t\r\nab ")); }, Text("ab ")},
    {"LTRIM keeps VT", [] { return Text(LTRIM(" \x0Bx")); }, Text("\x0Bx")},
    {"LTRIM keeps FF", [] { return Text(LTRIM("\x0Cx")); }, Text("\x0Cx")},
    {"LTRIM keeps NUL", [] { return Text(LTRIM("\0x"s)); }, Text("\0x"s)},
    {"LTRIM keeps 0xA0", [] { return Text(LTRIM("\xA0x")); }, Text("\xA0x")},
    {"LTRIM(all of its set)", [] { return Text(LTRIM("\r\n\t ")); }, Text("")},

    // STRTRAN
    {"STRTRAN(a LF b LF, LF, CR LF)", [] { return Text(STRTRAN("a\nb\n", "\n", "\r\n")); },
     Text("a\r\nb\r\n")},
    {"STRTRAN(CR CR CR, CR CR, CR)", [] { return Text(STRTRAN("\r\r\r", "\r\r", "\r")); },
     Text("\r\r")},
    {"STRTRAN(aaa, aa, b)", [] { return Text(STRTRAN("aaa", "aa", "b")); }, Text("ba")},
    {"STRTRAN(x, '', y)", [] { return Text(STRTRAN("x", "", "y")); }, Text("x")},
    {"STRTRAN(1&nbsp;2, &nbsp, blank)", [] { return Text(STRTRAN("1&nbsp;2", "&nbsp", " ")); },
     Text("1 ;2")},
    {"STRTRAN does not rescan a replacement", [] { return Text(STRTRAN("ab", "b", "bb")); },
     Text("abb")},
    {"STRTRAN deleting everything", [] { return Text(STRTRAN("\r\n\r\n", "\r\n", "")); }, Text("")},
    {"STRTRAN search longer than text", [] { return Text(STRTRAN("<B", "<B>", "")); }, Text("<B")},
    {"STRTRAN(<B>x</B>y, <B>, '')", [] { return Text(STRTRAN("<B>x</B>y", "<B>", "")); },
     Text("x</B>y")},
    {"STRTRAN over NUL bytes", [] { return Text(STRTRAN("a\0\0b"s, "\0"s, "-")); }, Text("a--b")},

    // LOWER
    {"LOWER(SEOUL-KYONGGI)", [] { return Text(LOWER("SEOUL-KYONGGI")); }, Text("seoul-kyonggi")},
    {"LOWER leaves @ [ and high bytes", [] { return Text(LOWER("@AZ[\xC4\xDE")); },
     Text("@az[\xC4\xDE")},

    // VAL
    {"VAL(' 2010')", [] { return Num(VAL(" 2010")); }, Int(2010)},
    {"VAL('1,234')", [] { return Num(VAL("1,234")); }, Int(1)},
    {"VAL('')", [] { return Num(VAL("")); }, Int(0)},
    {"VAL('12345 Ab')", [] { return Num(VAL("12345 Ab")); }, Int(12345)},
    {"VAL('-3.5x')", [] { return Num(VAL("-3.5x")); }, Num(-3.5)},
    {"VAL('- 3')", [] { return Num(VAL("- 3")); }, Int(0)},
    {"VAL('1.5.6')", [] { return Num(VAL("1.5.6")); }, Num(1.5)},
    {"VAL(TAB CR LF blank 7)", [] { return Num(VAL("\t\r\n 7")); }, Int(7)},
    {"VAL(VT 7) is not skipped",
     [] {
       // The literal is in two pieces because the 7 would otherwise be read as a third digit of
       // the hex escape. VT is not among the bytes VAL skips, so it finds no digits and gives 0.
       return Num(
           VAL("\x0B"
               "7"));
     },
     Int(0)},
    {"VAL('+5')", [] { return Num(VAL("+5")); }, Int(5)},
    {"VAL('--3')", [] { return Num(VAL("--3")); }, Int(0)},
    {"VAL('.5')", [] { return Num(VAL(".5")); }, Num(0.5)},
    {"VAL('5.')", [] { return Num(VAL("5.")); }, Num(5.0)},
    {"VAL('1e5') has no exponent", [] { return Num(VAL("1e5")); }, Int(1)},
    {"VAL('0x1F') has no hex", [] { return Num(VAL("0x1F")); }, Int(0)},
    {"VAL('007')", [] { return Num(VAL("007")); }, Int(7)},
    {"VAL('0.1') rounds correctly", [] { return Num(VAL("0.1")); }, Num(0.1)},
    {"VAL(largest int64)", [] { return Num(VAL("9223372036854775807")); }, Int(kMax)},
    {"VAL(smallest int64)", [] { return Num(VAL("-9223372036854775808")); }, Int(kMin)},
    {"VAL(largest int64 + 1) goes floating", [] { return Num(VAL("9223372036854775808")); },
     Num(9223372036854775808.0)},
    {"VAL(30 digits)", [] { return Num(VAL("123456789012345678901234567890")); },
     Num(1.2345678901234568e29)},
    {"VAL(30 digits . 5)", [] { return Num(VAL("-123456789012345678901234567890.5 x")); },
     Num(-1.2345678901234568e29)},
    {"VAL(400 digits)", [] { return Num(VAL("1" + std::string(400, '0'))); },
     Num(std::numeric_limits<double>::infinity())},

    // STR, LEN, SPACE
    {"STR(1)", [] { return Text(STR(1)); }, Text("         1")},
    {"STR(17)", [] { return Text(STR(17)); }, Text("        17")},
    {"STR(0)", [] { return Text(STR(0)); }, Text("         0")},
    {"STR(-5)", [] { return Text(STR(-5)); }, Text("        -5")},
    {"STR(1234567890)", [] { return Text(STR(1234567890)); }, Text("1234567890")},
    {"STR(12345678901) keeps all digits", [] { return Text(STR(12345678901)); },
     Text("12345678901")},
    {"LTRIM(STR(17))", [] { return Text(LTRIM(STR(17))); }, Text("17")},
    {"LEN('ab ')", [] { return Int(LEN("ab ")); }, Int(3)},
    {"LEN with NUL", [] { return Int(LEN("a\0b"s)); }, Int(3)},
    {"SPACE(3)", [] { return Text(SPACE(3)); }, Text("   ")},
    {"SPACE(0)", [] { return Text(SPACE(0)); }, Text("")},
    {"SPACE(-1)", [] { return Text(SPACE(-1)); }, Text("")},

    // Text order, and the comparisons on it
    {"order(abc, abd)", [] { return Int(TextOrder("abc", "abd")); }, Int(-1)},
    {"order(abd, abc)", [] { return Int(TextOrder("abd", "abc")); }, Int(1)},
    {"order(ab, abc): shorter left", [] { return Int(TextOrder("ab", "abc")); }, Int(-1)},
    {"order(abc, ab): longer left", [] { return Int(TextOrder("abc", "ab")); }, Int(0)},
    {"order('', '')", [] { return Int(TextOrder("", "")); }, Int(0)},
    {"order(x, '')", [] { return Int(TextOrder("x", "")); }, Int(0)},
    {"order bytes unsigned", [] { return Int(TextOrder("\x80", "\x7F")); }, Int(1)},
    {"order over NUL", [] { return Int(TextOrder("a\0"s, "a\x01")); }, Int(-1)},
    {"order past a NUL", [] { return Int(TextOrder("a\0b"s, "a\0c"s)); }, Int(-1)},
    {"Seoul = Se", [] { return Bool(BeginsWith("Seoul", "Se")); }, Bool(true)},
    {"Se = Seoul", [] { return Bool(BeginsWith("Se", "Seoul")); }, Bool(false)},
    {"abc = ''", [] { return Bool(BeginsWith("abc", "")); }, Bool(true)},
    {"'' = a", [] { return Bool(BeginsWith("", "a")); }, Bool(false)},
    {"'KR ' = KR", [] { return Bool(BeginsWith("KR ", "KR")); }, Bool(true)},
    {"'NL)' = NL", [] { return Bool(BeginsWith("NL)", "NL")); }, Bool(true)},
    {"US != US", [] { return Bool(!BeginsWith("US", "US")); }, Bool(false)},
    {"2 blanks != US", [] { return Bool(!BeginsWith("  ", "US")); }, Bool(true)},
    {"'a ' == a", [] { return Bool(EqualsExactly("a ", "a")); }, Bool(false)},
    {"a == 'a '", [] { return Bool(EqualsExactly("a", "a ")); }, Bool(false)},
    {"'' == ''", [] { return Bool(EqualsExactly("", "")); }, Bool(true)},
    {"a NUL b == a NUL c", [] { return Bool(EqualsExactly("a\0b"s, "a\0c"s)); }, Bool(false)},
    {"'' < ' '", [] { return Bool(SortsBefore("", " ")); }, Bool(true)},
    {"abc < ' '", [] { return Bool(SortsBefore("abc", " ")); }, Bool(false)},
    {"'  x' < ' '", [] { return Bool(SortsBefore("  x", " ")); }, Bool(false)},
    {"TAB x < ' '", [] { return Bool(SortsBefore("\tx", " ")); }, Bool(true)},
    {"'' $ abc", [] { return Bool(Contains("", "abc")); }, Bool(false)},
    {"b $ abc", [] { return Bool(Contains("b", "abc")); }, Bool(true)},
    {"abcd $ abc", [] { return Bool(Contains("abcd", "abc")); }, Bool(false)},
    {"NUL $ a NUL", [] { return Bool(Contains("\0"s, "a\0"s)); }, Bool(true)},

    // Is blank: TRIM(x) < " "
    {"blank('')", [] { return Bool(IsBlank("")); }, Bool(true)},
    {"blank(3 blanks)", [] { return Bool(IsBlank("   ")); }, Bool(true)},
    {"blank(TAB x)", [] { return Bool(IsBlank("\tx")); }, Bool(true)},
    {"blank(CR LF)", [] { return Bool(IsBlank("\r\n")); }, Bool(true)},
    {"blank(NUL x)", [] { return Bool(IsBlank("\0x"s)); }, Bool(true)},
    {"blank(0x1F)", [] { return Bool(IsBlank("\x1F")); }, Bool(true)},
    {"blank(2 blanks x)", [] { return Bool(IsBlank("  x")); }, Bool(false)},
    {"blank(blank TAB)", [] { return Bool(IsBlank(" \t")); }, Bool(false)},
    {"blank(!)", [] { return Bool(IsBlank("!")); }, Bool(false)},
    {"blank(0x80)", [] { return Bool(IsBlank("\x80")); }, Bool(false)},
    {"blank(x TAB)", [] { return Bool(IsBlank("x\t")); }, Bool(false)},
};

TEST(StringsTest, EdgeCases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.run(), c.expected) << c.call;
  }
}

// IsBlank is the shortcut of TRIM(x) < " " and must agree with it, and
// BeginsWith with "the first LEN(b) bytes of a equal b", on every text.
TEST(StringsTest, ComparisonsAgreeWithTheirDefinitions) {
  // Chosen around the borders: bytes just below and above the blank (0x1F and !), bytes from 0x80
  // up, NULs, trailing blanks, and texts such as a, ab and abc where one begins another.
  const std::string texts[] = {"",     " ",    "  ", "\t",  " \t",  "\0"s, "\x1F",
                               "!",    "a",    "ab", "a ",  "ab ",  " a",  "\x80",
                               "\xFF", "a\0"s, "b",  "abc", "\r\n", "  x"};
  for (const std::string& a : texts) {
    // A first byte below 0x20 decides at once, so a TAB counts as blank. For two blanks and x,
    // TRIM removes nothing; the first bytes are equal and the left text is longer, which does not
    // sort before, so it is not blank.
    EXPECT_EQ(IsBlank(a), SortsBefore(TRIM(a), " ")) << Text(a);
    for (const std::string& b : texts) {
      // Worked out without the function under test. Each pair is met in both orders: abc begins
      // with ab, but ab does not begin with abc, which the size test settles.
      bool prefix = a.size() >= b.size() && a.compare(0, b.size(), b) == 0;
      EXPECT_EQ(BeginsWith(a, b), prefix) << Text(a) << " = " << Text(b);
    }
  }
}

// A long text with many near misses: the search must still find the one
// real occurrence at the very end, first and last alike.
TEST(StringsTest, FindsInLongTexts) {
  std::string text(1 << 20, 'a');
  text += "ab";
  // From nearly every start in the text, 1000 bytes match before the b fails, so a search that
  // starts over each time makes about a thousand million byte comparisons.
  std::string needle = std::string(1000, 'a') + "b";
  // The text has 1048576 + 2 bytes, so this is 1048578 - 1001 + 1 = 1047578. The text's only b is
  // its last byte, so the needle fits nowhere else and AT and RAT must agree.
  int64_t expected = LEN(text) - LEN(needle) + 1;
  EXPECT_EQ(AT(needle, text), expected);
  EXPECT_EQ(RAT(needle, text), expected);
  EXPECT_TRUE(Contains(needle, text));
  EXPECT_FALSE(Contains(needle + "c", text));
}

TEST(StringsTest, NumbersAddExactlyAndDivideFloating) {
  // Dividing two integers gives a floating value: 1 / 3 is not cut to 0.
  Number third = Number(1) / Number(3);
  EXPECT_FALSE(third.is_integer());
  EXPECT_DOUBLE_EQ(third.AsDouble(), 1.0 / 3.0);

  Number sum = Number(2) + Number(3) - Number(1);
  EXPECT_TRUE(sum.is_integer());
  EXPECT_EQ(sum.AsInteger(), 4);

  // Integers beyond 2^53 stay exact, where doubles would round.
  Number big = Number(int64_t{1} << 53) + Number(1);
  EXPECT_TRUE(big.is_integer());
  EXPECT_EQ(big.AsInteger(), (int64_t{1} << 53) + 1);
  // Compared as doubles the two would be equal, since 2^53 + 1 rounds to 2^53, so a mixed
  // comparison must not simply convert the integer.
  EXPECT_FALSE(big == Number(9007199254740992.0));
  EXPECT_TRUE(Number(9007199254740992.0) < big);
  EXPECT_TRUE(big > Number(9007199254740992.0));

  // An integer sum too large for 64 bits goes on as a floating value.
  Number over = Number(kMax) + Number(1);
  EXPECT_FALSE(over.is_integer());
  // The exact sum is 2^63, a power of two, so the double holds it without rounding.
  EXPECT_EQ(over.AsDouble(), 9223372036854775808.0);
  Number under = Number(kMin) - Number(1);
  // Only the kind is checked: -2^63 - 1 rounds to the same double as kMin, so the value would show
  // nothing.
  EXPECT_FALSE(under.is_integer());

  // Integers and floating values compare and add by value.
  EXPECT_TRUE(Number(2) == Number(2.0));
  EXPECT_TRUE(Number(2) < Number(2.5));
  EXPECT_TRUE(Number(-2.5) < Number(-2));
  EXPECT_FALSE(Number(3) < Number(2.5));
  Number mixed = Number(1) + Number(0.5);
  EXPECT_FALSE(mixed.is_integer());
  EXPECT_EQ(mixed.AsDouble(), 1.5);
  // The point makes the left side floating while the right side is an integer; they are still
  // equal by value.
  EXPECT_TRUE(VAL("2.0") == VAL("2"));

  EXPECT_EQ(Number(2.9).AsInteger(), 2);
  // Cut toward zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(Number(-2.9).AsInteger(), -2);
  // Far beyond 64 bits, the value stops at the largest integer; a plain cast would be undefined.
  EXPECT_EQ(Number(1e300).AsInteger(), kMax);
}

}  // namespace
}  // namespace patdb::text
