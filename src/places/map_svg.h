// The map picture of the inventor places: an SVG image of circles whose
// areas are in proportion to each place's weighted inventor entries, over
// the country outlines, with a legend, the largest places named, and how
// many pages and places it shows.  When most of the located places are
// in the US it shows the contiguous US with its states and insets of
// Alaska and Hawaii, else the world (all in an equirectangular
// projection, the US panes with their longitudes shortened by the cosine
// of their middle latitude).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "places/outlines.h"

namespace patdb::places {

struct MapPlace {
  std::string name;     // the place key, UTF-8
  std::string country;  // ISO 3166-1 alpha-2
  double lon = 0;
  double lat = 0;
  double weight = 0;  // weighted inventor entries
};

struct MapFacts {
  uint64_t pages = 0;
  uint64_t inventor_places = 0;  // located or not
};

// The whole SVG document.
std::string MapSvg(const std::vector<MapPlace>& located, const MapFacts& facts,
                   const std::vector<OutlineRing>& outlines);

// The text with the characters that XML gives a meaning escaped, and the
// control characters XML does not allow replaced by "?".
std::string XmlText(std::string_view text);

}  // namespace patdb::places
