// The reading of --any-layout: each page by the rules of its own layout,
// recognised from the page (layout/recognise.h).  Gives the records the
// default reading (parse/read_page.h) gives, in the same form, and is as
// pure: no file, no work area, nothing shared.
#pragma once

#include <string>
#include <string_view>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::layout {

parse::PageRecords ReadAnyLayout(const parse::PageLines& lines, std::string_view page_key);
// The same from the bytes of the page's text file, r<k>.txt.
parse::PageRecords ReadAnyLayout(std::string page_text, std::string_view page_key);

}  // namespace patdb::layout
