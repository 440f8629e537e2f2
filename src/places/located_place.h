// A place of the inventor and assignee tables with the position the
// gazetteer gave it.  The matching (places/gazetteer) makes these; the
// export, the GIS files and the map picture read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace patdb::places {

// How precisely a place was located, from the best to none at all.
enum class Level {
  kCity,      // a populated place (or a postal town) of the place's country
  kDivision,  // the place names a first-level division (Kanagawa, JP)
  kState,     // a US place that matched no town: its state's position
  kCountry,   // matched nothing in its country: the country's position
  kNone,      // not even the country is known; no position
};

// The word stored in LEVEL columns: "city", "division", "state",
// "country", or "" for kNone.
std::string_view LevelName(Level level);

struct LocatedPlace {
  // As the export gives them: UTF-8, trailing blanks cut, so that
  // `inv JOIN places USING (CITY, STATE, COUNTRY)` matches.
  std::string city;
  std::string state;
  std::string country;
  // The place key, as in words.WORD (UTF-8, trailing blanks cut).
  std::string key;
  double lat = 0;  // WGS 84 degrees; meaningless when level is kNone
  double lon = 0;
  Level level = Level::kNone;
  std::int64_t geonameid = 0;  // 0 where no gazetteer entry was matched
  std::string matched;         // UTF-8: the gazetteer name that matched
};

}  // namespace patdb::places
