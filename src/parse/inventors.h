// The inventors of a page: one inv record per inventor, from the line
// after "Inventors:".
#pragma once

#include <optional>
#include <vector>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::parse {

// The inventors in the order of the page, numbered from 1; absent
// without the marker line (NRINV then stays blank).
std::optional<std::vector<PersonRecord>> Inventors(const PageLines& lines);

}  // namespace patdb::parse
