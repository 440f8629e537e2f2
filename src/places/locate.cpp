#include "places/locate.h"

#include "places/gazetteer.h"
#include "places/gazetteer_data.h"

namespace patdb::places {

std::vector<LocatedPlace> LocatePlaces(const std::vector<PlaceQuery>& queries) {
  // A gazetteer of the call's own: it reads only the countries the
  // queries name, so a call costs about what its countries cost.
  Gazetteer gazetteer(EmbeddedGazetteer());
  std::vector<LocatedPlace> out;
  out.reserve(queries.size());
  for (const PlaceQuery& query : queries) out.push_back(gazetteer.Locate(query));
  return out;
}

}  // namespace patdb::places
