// Single facts of a page for its ti record, and its US classes: each a
// function of the page's lines that finds its label line and cuts the
// value from it or from a fixed number of lines below.  A value whose
// label the page lacks is absent and leaves its field blank.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::parse {

// Read after the assignees: APPLNR, FILED, usclass rows, INTCLASS, FIELDS.
std::optional<std::string> ApplicationNumber(const PageLines& lines);
std::optional<std::string> FilingDate(const PageLines& lines);
// At least one row when the label is there (a blank one for an empty line).
std::vector<UsClassRecord> UsClasses(const PageLines& lines);
std::optional<std::string> InternationalClass(const PageLines& lines);
std::optional<std::string> FieldOfSearch(const PageLines& lines);

// Read after the cited references: PRIMEX, ASSEX, ATTORN.
std::optional<std::string> PrimaryExaminer(const PageLines& lines);
std::optional<std::string> AssistantExaminer(const PageLines& lines);
std::optional<std::string> Attorney(const PageLines& lines);

}  // namespace patdb::parse
