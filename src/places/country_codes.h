// Which countries of the gazetteer a country code of the tables stands
// for.  The pages write two-letter codes, mostly those of today; older
// patents carry codes of countries that have since split or been renamed
// («SU», «YU», «DD»), and a place so written lies in one of the
// countries that came after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patdb::places {

// The gazetteer countries to search for a place of `country` (and, for
// "US", `state`): a US territory with a code of its own (PR, GU, VI, AS,
// MP, and the associated FM, MH, PW) is that country; an old code gives the countries that came
// after, the one whose capital was the old country's first; any other code is itself, in capitals.
// Empty for an empty code.
std::vector<std::string> GazetteerCountries(std::string_view country, std::string_view state);

}  // namespace patdb::places
