// The inventors of a page: one inv record per inventor from the line
// after "Inventors:", and NRINV in the page's ti record.
#pragma once

#include "parse/page.h"

namespace patdb::parse {

void Inventors(Page& page);

}  // namespace patdb::parse
