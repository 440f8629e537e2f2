// Locating the places of the inventor and assignee tables in the
// gazetteer: offline, deterministic, never outside a place's own country.
#pragma once

#include <string>
#include <vector>

#include "places/located_place.h"

namespace patdb::places {

// A place as the export gives it (UTF-8, trailing blanks cut).
struct PlaceQuery {
  std::string city;
  std::string state;
  std::string country;
};

// One result per query, in the same order, by the rules of
// Gazetteer::Locate over the gazetteer built into the program; each call
// reads the countries its queries name.
std::vector<LocatedPlace> LocatePlaces(const std::vector<PlaceQuery>& queries);

}  // namespace patdb::places
