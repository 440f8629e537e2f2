// The end-of-run lines on where the inventors were located: how many
// inventor entries at which level, and the first places found at no city,
// so that a user sees at once which places of a run a map will put at a
// state's or a country's middle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "places/located_place.h"

namespace patdb::places {

struct PlaceEntries {
  LocatedPlace place;
  int64_t entries = 0;  // inventor entries at the place
};

// No line without an entry; else, every line starting with "patdb: ":
//   patdb: located 72 inventor entries: 70 at a city, 1 at a division, 1 at their country only
//   patdb: places found at no city: Miyagi, JP (division), Florssbachtal, DE (country)
// Levels without an entry are left out; the places are named with the
// most entries first (then in the order given), at most five, with how
// many more there are.
std::string PlaceSummary(const std::vector<PlaceEntries>& places);

// The same lines from places given one at a time, keeping only the
// totals and the places to be named.
class PlaceSummaryMaker {
 public:
  void Add(const PlaceEntries& place);
  std::string Text() const;

 private:
  std::array<int64_t, 5> by_level_{};
  int64_t total_ = 0;
  // The places found at no city so far, and the most-entries-first few
  // of them (equal counts in the order given).
  int64_t missed_ = 0;
  std::vector<PlaceEntries> named_;
};

}  // namespace patdb::places
