// How values are stored in the fields of a record, and read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/number.h"

namespace patdb::table {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // 'C', 'N' or 'M'
  uint32_t width = 0;
  uint32_t decimals = 0;
  uint32_t offset = 0;  // within the record, the deletion flag being byte 0
};

// The number as the field holds it: decimal text right-aligned in width,
// with exactly `decimals` decimals behind a ".", halves rounded away from
// zero on the exact decimal expansion.  When it does not fit, every
// position is "*" and *fits is false.
std::string EncodeNumber(const text::Number& value, uint32_t width, uint32_t decimals, bool* fits);

// The number a stored numeric text denotes; blank or unreadable text is 0.
// An integer when the field has no decimals, else a floating value.
text::Number DecodeNumber(std::string_view stored, uint32_t decimals);

// The text as a character field of this width stores it: cut, or filled
// up with blanks.
std::string EncodeCharacter(std::string_view value, uint32_t width);

// A memo field holds the number of the memo's first block, right-aligned
// in the field's width; a blank field (block 0) is the empty memo.
std::string EncodeMemoBlock(uint32_t block, uint32_t width);
uint32_t DecodeMemoBlock(std::string_view stored);

// The bytes of the field in a stored row; the blanks implied past the
// row's end are left out, so the result may be shorter than the field.
std::string_view StoredField(std::string_view row, const FieldDef& field);

}  // namespace patdb::table
