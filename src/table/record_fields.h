// The fields of a work area's current record, read and written by their
// definitions.  The area holds a table and the field is one of its fields;
// WorkAreas checks both, and the field's type, before it calls these.
//
// Past the end every field reads blank (a number 0, a memo the empty
// text) and a write changes nothing.
#pragma once

#include <string>
#include <string_view>

#include "table/field_codec.h"
#include "table/work_area.h"
#include "text/number.h"

namespace patdb::table {

// The field at its full width (blanks past the stored bytes); a memo
// field gives its text.
std::string ReadField(WorkArea& area, const FieldDef& field);
// The same without its trailing blanks, without building the blanks.
std::string ReadFieldTrimmed(WorkArea& area, const FieldDef& field);
// A numeric field's value.
text::Number ReadNumber(WorkArea& area, const FieldDef& field);

// Writes text into a character field (cut, or filled up with blanks) or a
// memo field (the text goes to the memo file; an empty text leaves the
// field blank).  A memo the memo file cannot hold is not written: the
// refusal comes back (a failed write is on record with the file system).
text::Status StoreText(WorkArea& area, const FieldDef& field, std::string_view value);
// Writes a number into a numeric field.  False when it does not fit: the
// field then holds asterisks.
bool StoreNumber(WorkArea& area, const FieldDef& field, const text::Number& value);

}  // namespace patdb::table
