// The page loop.  For each r<k>.txt, k = 1, 2, ... until the first
// missing one: read the page's text, read its records from its lines and
// commit them to the tables.
#pragma once

#include <cstdint>
#include <functional>

#include "table/work_areas.h"
#include "text/file_system.h"
#include "text/operator.h"
#include "text/text_files.h"

namespace patdb::parse {

// Expects the seven tables of the parsing phase open in their areas.
// Returns the number of pages parsed; leaves the data area current.
// page_done, if given, is called with each page number once it is
// committed.
int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files, text::FileSystem& fs,
                 text::Operator& op, const std::function<void(int64_t)>& page_done = nullptr);

}  // namespace patdb::parse
