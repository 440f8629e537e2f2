// The place-name rules: an ordered table of city rewrites, given the
// country.  The first row whose condition holds rewrites the city and the
// rest are skipped.  Inventors use all ten rows, assignees the first
// eight.
#pragma once

#include <string>
#include <string_view>

namespace patdb::parse {

constexpr int kInventorRules = 10;
constexpr int kAssigneeRules = 8;

// The city after the first matching rule among rows 1..rows.
std::string ApplyPlaceRules(std::string_view city, std::string_view country, int rows);

}  // namespace patdb::parse
