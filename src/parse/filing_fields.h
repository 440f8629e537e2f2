// Single facts of a page stored in its ti record, and the US classes.
#pragma once

#include "parse/page.h"

namespace patdb::parse {

// Group 1, after the assignees: APPLNR, FILED, usclass rows, INTCLASS, FIELDS.
void FilingFields(Page& page);
// Group 2, after the cited references: PRIMEX, ASSEX, ATTORN.
void ExaminersAndAttorney(Page& page);

}  // namespace patdb::parse
