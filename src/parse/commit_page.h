// The commit step of the page loop: one page's records into the tables,
// in the order the blocks found them.
#pragma once

#include "parse/page_records.h"
#include "table/work_areas.h"

namespace patdb::parse {

// Appends the page's ti record and its rows of inv, ass, usclass, patref
// and litref.  Expects the tables of the parsing phase open in their
// areas; pages are committed one after the other, in page order, so that
// record numbers, memo blocks and any error the store raises over a value
// are those of reading the pages one by one.  Leaves the data area current.
void CommitPage(table::WorkAreas& areas, const PageRecords& records);

}  // namespace patdb::parse
