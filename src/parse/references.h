// The documents a page cites: US and foreign patent documents into
// patref, other references into litref.
#pragma once

#include "parse/page.h"

namespace patdb::parse {

void References(Page& page);

}  // namespace patdb::parse
