// Locating the places of the inventor and assignee tables in the
// gazetteer: offline, deterministic, never outside a place's own country.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "places/located_place.h"

namespace patdb::places {

class Gazetteer;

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

// The same for places that come in batches (too many to hold at once):
// the countries every batch may name are given first and read once.
class PlaceLocator {
 public:
  // The countries a query may be located in, into *codes.
  static void AddCountries(const PlaceQuery& query, std::set<std::string>* codes);

  explicit PlaceLocator(const std::set<std::string>& codes);
  ~PlaceLocator();
  PlaceLocator(const PlaceLocator&) = delete;
  PlaceLocator& operator=(const PlaceLocator&) = delete;

  // One result per query, in the same order, for queries whose countries
  // were among the codes (AddCountries) given to the constructor.
  std::vector<LocatedPlace> Locate(const std::vector<PlaceQuery>& queries) const;

 private:
  std::unique_ptr<Gazetteer> gazetteer_;
  unsigned threads_;
};

}  // namespace patdb::places
