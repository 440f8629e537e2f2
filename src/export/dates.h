// Dates as the pages write them ("December 10, 1963", "Aug 13, 2009",
// "February 1984"), turned into ISO 8601 text, which sorts and compares as
// dates do in every tool that reads the export.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace patdb::exporter {

// "YYYY-MM-DD" for a month name (in full or cut to three letters, "Sept"
// too, a point after it or not), a day and a year ("May 5, 2001", "Sept.
// 3 1999"), or for a date already in that form; "YYYY-MM" for a month and
// a year alone ("December 1963", "Aug., 1997"), as cited documents and
// some related applications are dated; nullopt for anything else, a day
// the month does not have included.
std::optional<std::string> IsoDate(std::string_view text);

}  // namespace patdb::exporter
