// The commit step of the page loop: one page's records into the tables,
// in the order the blocks found them.
#pragma once

#include <string>
#include <vector>

#include "parse/page_records.h"
#include "table/row_maker.h"
#include "table/work_areas.h"

namespace patdb::parse {

// The cited patents of a page, a row each in patref, make up most of a
// page's records.  Several threads make their rows ahead, each from its
// page's records and a copy of patref's layout, so that the commit, which
// runs on one thread, only appends them.
struct RowLayouts {
  table::RowMaker patref;
};
// The layouts of the tables as set up (the current area stays current).
RowLayouts TakeRowLayouts(table::WorkAreas& areas);

// The rows CommitPage appends for a page's cited patents; `made` is false
// when a value among them needs the way field by field (a number too wide
// for its field), which CommitPage then takes for all of them.
struct MadeRows {
  bool made = false;
  std::vector<std::string> patref;
};
// On any thread.
void MakeRows(const RowLayouts& layouts, const PageRecords& page, MadeRows* rows);

// Appends the page's ti record and its rows of inv, ass, usclass, patref
// and litref.  Expects the tables of the parsing phase open in their
// areas; pages are committed one after the other, in page order, so that
// record numbers, memo blocks and any error the store raises over a value
// are those of reading the pages one by one.  Leaves the data area current.
// With rows made ahead from these layouts (see MakeRows) they are appended
// as they are: the same bytes.
void CommitPage(table::WorkAreas& areas, const PageRecords& page,
                const RowLayouts* layouts = nullptr, const MadeRows* rows = nullptr);

}  // namespace patdb::parse
