// Dates as the pages write them ("December 10, 1963", "Aug 13, 2009",
// "February 1984"), turned into ISO 8601 text, which sorts and compares as
// dates do in every tool that reads the export.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace patdb::exporter {

// "YYYY-MM-DD" for a month name (in full or cut to three or four letters,
// a point after it or not), a day and a year ("May 5, 2001", "Sept. 3
// 1999"), or for a date already in that form; nullopt for anything else,
// a day the month does not have included.
std::optional<std::string> IsoDate(std::string_view text);

// "YYYY-MM" for a month name and a year ("December 1963", "Jan., 1990"),
// as cited documents are dated; a full date gives "YYYY-MM-DD" as above.
std::optional<std::string> IsoMonthOrDate(std::string_view text);

}  // namespace patdb::exporter
