// Whole-table operations over a work area's table: copying its records to
// another table, and packing out the deleted ones.
#pragma once

#include "table/table_file.h"
#include "table/work_area.h"

namespace patdb::table {

// Appends every record of the area's table, in its controlling order and
// deletion flags included, to copy, which has the same fields.  Memos are
// copied by value into copy's memo file.  The area is left past the end.
void CopyRecords(WorkArea& area, TableFile& copy);

// Removes the records marked deleted, numbers the rest again from 1,
// builds the open indexes anew and goes to the first record.
void PackTable(WorkArea& area);

}  // namespace patdb::table
