#include "places/locate.h"

#include <set>

#include "places/country_codes.h"
#include "places/gazetteer.h"
#include "places/gazetteer_data.h"
#include "places/parallel_for.h"

namespace patdb::places {

namespace {

// Places a thread locates at a time: few enough that the threads share
// the work, many enough that handing it out costs nothing.
constexpr size_t kPlacesAtATime = 1024;

}  // namespace

void PlaceLocator::AddCountries(const PlaceQuery& query, std::set<std::string>* codes) {
  for (std::string& code : GazetteerCountries(query.country, query.state)) {
    codes->insert(std::move(code));
  }
}

// A gazetteer of the locator's own that reads only the countries named,
// side by side.
PlaceLocator::PlaceLocator(const std::set<std::string>& codes)
    : gazetteer_(std::make_unique<Gazetteer>(EmbeddedGazetteer())), threads_(PlaceThreads()) {
  gazetteer_->Read({codes.begin(), codes.end()}, threads_);
}

PlaceLocator::~PlaceLocator() = default;

std::vector<LocatedPlace> PlaceLocator::Locate(const std::vector<PlaceQuery>& queries) const {
  // The places are located in parts, side by side, each into its own slot.
  std::vector<LocatedPlace> out(queries.size());
  size_t parts = (queries.size() + kPlacesAtATime - 1) / kPlacesAtATime;
  ParallelFor(parts, threads_, [&](size_t part) {
    size_t end = std::min(queries.size(), (part + 1) * kPlacesAtATime);
    for (size_t i = part * kPlacesAtATime; i < end; ++i)
      out[i] = gazetteer_->LocateRead(queries[i]);
  });
  return out;
}

std::vector<LocatedPlace> LocatePlaces(const std::vector<PlaceQuery>& queries) {
  std::set<std::string> codes;
  for (const PlaceQuery& query : queries) PlaceLocator::AddCountries(query, &codes);
  return PlaceLocator(codes).Locate(queries);
}

}  // namespace patdb::places
