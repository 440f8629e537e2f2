/*
 * Maps each location level to a string literal, so the returned view never dangles.
 */
#include "places/located_place.h"

namespace patdb::places {

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::kCity:
      return "city";
    case Level::kDivision:
      return "division";
    case Level::kState:
      return "state";
    case Level::kCountry:
      return "country";
    case Level::kNone:
      break;
  }
  // A value cast from outside the enum also ends here.
  return "";
}

}  // namespace patdb::places
