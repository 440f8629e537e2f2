#include "places/locate.h"

#include "report/place_list.h"

namespace patdb::places {

// Until the gazetteer is in, every place is unknown.
std::vector<LocatedPlace> LocatePlaces(const std::vector<PlaceQuery>& queries) {
  std::vector<LocatedPlace> out;
  out.reserve(queries.size());
  for (const PlaceQuery& query : queries) {
    LocatedPlace place;
    place.city = query.city;
    place.state = query.state;
    place.country = query.country;
    place.key = report::PlaceKey(query.city, query.state, query.country);
    out.push_back(std::move(place));
  }
  return out;
}

}  // namespace patdb::places
