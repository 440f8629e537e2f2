// Descriptor tables: tables whose rows describe the fields of a table to
// be made, one row a field (FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC).
#pragma once

#include <vector>

#include "table/field_codec.h"
#include "table/table_file.h"
#include "text/status.h"

namespace patdb::table {

// The fields of an empty descriptor table: FIELD_NAME C 10, FIELD_TYPE
// C 1, FIELD_LEN N 3, FIELD_DEC N 3.
std::vector<FieldDef> DescriptorFields();

// The fields the rows of a descriptor table describe, in row order,
// deleted rows included.  The name is taken in upper case and cut to the
// longest a field name may be; the type letter in any case.  A character
// field's decimals are the high byte of its width, so ("LINE", "c", 10,
// 30) is a character field 7,690 wide.
//
// A table without the four descriptor fields, or a row that makes no
// valid field (an empty name, a width the type cannot hold, an unknown
// type letter), gives an InvalidArgument status whose message names the
// table or the row's fault; *fields is left as it was then.
text::Status FieldsFromDescriptors(TableFile& rows, std::vector<FieldDef>* fields);

}  // namespace patdb::table
