// The gazetteer: populated places, US postal towns, divisions and
// countries with their positions, and the matching of a place of the
// tables against them.
//
// The records are read one country at a time, when a place of that
// country is first asked for, so that locating the few countries of a
// small run costs little more than those countries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "places/locate.h"
#include "places/located_place.h"

namespace patdb::places {

class Gazetteer {
 public:
  // `records` is the text of data/places/gazetteer.tsv (see
  // scripts/derive_gazetteer.py): records grouped by country.  It must
  // outlive the gazetteer, whose names point into it.
  explicit Gazetteer(std::string_view records);
  ~Gazetteer();
  Gazetteer(const Gazetteer&) = delete;
  Gazetteer& operator=(const Gazetteer&) = delete;

  // The place located within its own country only (a US place also
  // within its state, when STATE is a state's code):
  //  1. a populated place or postal town whose name, ASCII name or
  //     alternate name has the city's key (see NameKeys), the most
  //     populous of several;
  //  2. else a division of that name (Level kDivision);
  //  3. else 1 and 2 again with the administrative endings left off
  //     (WithoutAdminEnding) on both sides;
  //  4. else the state's position (kState) for a US place with a state's
  //     code, or the country's (kCountry); kNone for an unknown country.
  LocatedPlace Locate(const PlaceQuery& query);
  // The same among the countries read so far (a country not read counts
  // as unknown); it changes nothing, so threads may call it at once.
  LocatedPlace LocateRead(const PlaceQuery& query) const;

  // Reads the countries of these codes (see GazetteerCountries) that are
  // not read yet, on up to `threads` threads.
  void Read(const std::vector<std::string>& codes, unsigned threads);
  // Reads every country now (for measuring; Locate reads them as needed).
  void ReadAll();
  // The bytes the read countries take in memory, roughly.
  size_t MemoryBytes() const;

 private:
  struct Country;
  struct Entry;
  // The best entry with one of `keys` (those of names as written; and of
  // names less their endings when `shortened`), among divisions or places.
  const Entry* Find(const std::vector<const Country*>& countries,
                    const std::vector<std::string>& keys, std::string_view state, bool divisions,
                    bool shortened, std::string_view* matched) const;
  // Steps 1 to 3 of Locate; false when none finds the city.
  bool Match(const std::vector<const Country*>& countries, std::string_view city,
             std::string_view state, LocatedPlace* place) const;
  static void Place(const Entry& e, Level level, std::string_view matched, LocatedPlace* place);

  std::string_view records_;
  // The countries read, null for a code without records.
  std::map<std::string, std::unique_ptr<Country>, std::less<>> countries_;
};

}  // namespace patdb::places
