// The country outlines (Natural Earth, 1:110m) and US state outlines (US
// Census Bureau) that the map picture draws, compiled into the program
// from data/places/outlines.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patdb::places {

struct Point {
  double lon = 0;
  double lat = 0;
};

struct OutlineRing {
  enum class Layer { kCountry, kUsState };
  Layer layer = Layer::kCountry;
  std::string code;  // ISO 3166-1 alpha-2, or the state's postal code
  std::vector<Point> points;
};

// The rings of the text (the file's form: one ring a line, see
// scripts/places/derive_outlines.py); lines it cannot read are passed over.
std::vector<OutlineRing> ParseOutlines(std::string_view text);

// The outlines compiled into the program.
std::vector<OutlineRing> BuiltInOutlines();

}  // namespace patdb::places
