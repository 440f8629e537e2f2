// The text and number primitives that every parser is built on.
//
// A text is a run of bytes of any length; positions are 1-based byte
// positions.  There is no character set and no case folding except LOWER.
// Every operation is a pure function: out-of-range positions and missing
// needles give 0 or the empty text, never an error, because the parsers
// feed them positions computed from markers that may be absent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/number.h"

namespace patdb::text {

// Position of the first occurrence of needle in text; 0 when none, when
// needle is empty or when it is longer than text.
int64_t AT(std::string_view needle, std::string_view text);
// Position of the last occurrence; 0 as for AT.
int64_t RAT(std::string_view needle, std::string_view text);

// The text from position start to its end.  A start of 0 counts as 1; a
// negative start counts from the end (-1 is the last byte) and stops at
// the first byte; a start beyond the end gives the empty text.
std::string SUBSTR(std::string_view text, int64_t start);
// As above, at most count bytes; a count of 0 or less gives the empty text.
std::string SUBSTR(std::string_view text, int64_t start, int64_t count);

// Without the trailing blanks (0x20 only).
std::string TRIM(std::string_view text);
// Without the leading blanks, TABs, CRs and LFs.
std::string LTRIM(std::string_view text);
// Every occurrence of search replaced, left to right, matches never
// overlapping and replacements never scanned again.  An empty search, or
// one longer than text, leaves text unchanged.
std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replacement);
// A to Z lowered; every other byte unchanged.
std::string LOWER(std::string_view text);
// The number at the start of text: leading blanks, TABs, CRs and LFs
// skipped, one optional sign, digits with at most one ".".  An integer
// when no "." was read, else floating; 0 when no number starts the text.
Number VAL(std::string_view text);
// An integer in decimal, right-aligned in 10 characters.
std::string STR(int64_t n);
int64_t LEN(std::string_view text);
// n blanks; the empty text for n of 0 or less.
std::string SPACE(int64_t n);

// Plain byte order, three-way: bytes compared unsigned, whatever the
// signedness of char, and where one text begins the other the shorter
// first.  The order of index keys and of their searches.
int CompareBytes(std::string_view a, std::string_view b);

// The three-way text order: bytes compared unsigned over the shorter
// length; then 0 for equal lengths, negative when a is shorter, and 0
// when a is longer (the right operand decides how many bytes count).
int TextOrder(std::string_view a, std::string_view b);

// a = b: b is a prefix of a.
bool BeginsWith(std::string_view a, std::string_view b);
// a == b: same length and bytes.
bool EqualsExactly(std::string_view a, std::string_view b);
// a < b: the text order is negative.
bool SortsBefore(std::string_view a, std::string_view b);
// a $ b: needle occurs in text (an empty needle occurs nowhere).
bool Contains(std::string_view needle, std::string_view text);
// TRIM(x) < " ": empty, all blanks, or a first byte below 0x20.
bool IsBlank(std::string_view text);

}  // namespace patdb::text
