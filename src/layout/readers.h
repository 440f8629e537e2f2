// One reading per layout (layout/recognise.h), each giving the same
// records as the default reading.  A reading starts from the default
// blocks, which hold for every layout where a block's lines look alike,
// and reads anew the fields that its layout puts elsewhere.
#pragma once

#include <string_view>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::layout {

parse::PageRecords Read2006(const parse::PageLines& lines, std::string_view page_key);
parse::PageRecords Read2010(const parse::PageLines& lines, std::string_view page_key);
parse::PageRecords Read2015(const parse::PageLines& lines, std::string_view page_key);
// Expects the copy in the server's form (layout/page_form.h).
parse::PageRecords ReadBrowserCopy(const parse::PageLines& lines, std::string_view page_key);

}  // namespace patdb::layout
