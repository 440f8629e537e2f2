// The place key and the display text of an inventor place.
#pragma once

#include <string>
#include <string_view>

namespace patdb::report {

// The text by which places are listed and counted, from the fields CITY,
// STATE and COUNTRY (each taken without trailing blanks): city + " " +
// state + ", US" for a COUNTRY of exactly "US" («Austin TX, US»), else
// city + ", " + country («Delft, NL», «Haifa, IL»).
std::string PlaceKey(std::string_view city, std::string_view state, std::string_view country);

// The text shown for a place: its key, except city + ", Israel" for a
// COUNTRY of exactly "IL" («Haifa, Israel»).
std::string DisplayText(std::string_view city, std::string_view state, std::string_view country);

}  // namespace patdb::report
