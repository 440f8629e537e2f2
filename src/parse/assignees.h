// The assignees of a page: the groups from the third line after
// "Assignee:" up to a blank line, one ass record per group that names an
// assignee.
#pragma once

#include <optional>
#include <vector>

#include "parse/page_lines.h"
#include "parse/page_records.h"
#include "text/number.h"

namespace patdb::parse {

struct AssigneeList {
  std::vector<PersonRecord> assignees;  // the groups written, numbered by group
  text::Number groups;                  // NRASS: every group read, written or not
};

// Absent without the marker line (NRASS then stays blank).
std::optional<AssigneeList> Assignees(const PageLines& lines);

}  // namespace patdb::parse
