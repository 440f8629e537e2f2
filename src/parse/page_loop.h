// Phase 3: the page loop.  For each r<k>.txt, k = 1, 2, ... until the
// first missing one: empty data, load the page into it one record a line,
// append the page's ti record, rebuild the index nr over ti, and run the
// blocks of the page in their fixed order.
#pragma once

#include <cstdint>

#include "table/work_areas.h"
#include "text/text_files.h"

namespace patdb::parse {

// Expects the seven tables of the parsing phase open in areas 1 to 7.
// Returns the number of pages parsed; leaves area 1 current.
int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files);

}  // namespace patdb::parse
