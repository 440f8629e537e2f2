// Reading one page: its lines to its records, every block in its fixed
// order.  Pure: no file, no work area, nothing shared, so several threads
// may read pages at once.
#pragma once

#include <string>
#include <string_view>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::parse {

// The records of the page whose lines these are; page_key is "n" + the
// page number.
PageRecords ReadPage(const PageLines& lines, std::string_view page_key);
// The same from the bytes of the page's text file, r<k>.txt.
PageRecords ReadPage(std::string page_text, std::string_view page_key);

}  // namespace patdb::parse
