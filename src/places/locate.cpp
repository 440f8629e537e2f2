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

std::vector<LocatedPlace> LocatePlaces(const std::vector<PlaceQuery>& queries) {
  // A gazetteer of the call's own that reads only the countries the
  // queries name, side by side; then the places are located in parts,
  // side by side, each into its own slot.
  Gazetteer gazetteer(EmbeddedGazetteer());
  std::set<std::string> codes;
  for (const PlaceQuery& query : queries) {
    for (std::string& code : GazetteerCountries(query.country, query.state))
      codes.insert(std::move(code));
  }
  unsigned threads = PlaceThreads();
  gazetteer.Read({codes.begin(), codes.end()}, threads);
  std::vector<LocatedPlace> out(queries.size());
  size_t parts = (queries.size() + kPlacesAtATime - 1) / kPlacesAtATime;
  ParallelFor(parts, threads, [&](size_t part) {
    size_t end = std::min(queries.size(), (part + 1) * kPlacesAtATime);
    for (size_t i = part * kPlacesAtATime; i < end; ++i) out[i] = gazetteer.LocateRead(queries[i]);
  });
  return out;
}

}  // namespace patdb::places
