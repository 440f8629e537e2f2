// The assignees of a page: the groups from the third line after
// "Assignee:" up to a blank line, one ass record per group that names an
// assignee, and NRASS in the page's ti record.
#pragma once

#include "parse/page.h"

namespace patdb::parse {

void Assignees(Page& page);

}  // namespace patdb::parse
