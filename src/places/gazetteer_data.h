// The gazetteer's records as the program carries them: the file
// data/places/gazetteer.tsv (made by scripts/derive_gazetteer.py from
// GeoNames and the US ZIP code list), built into the program so that it
// needs no file and no network to locate places.
#pragma once

#include <string_view>

namespace patdb::places {

// The whole file, read-only, alive as long as the program.
std::string_view EmbeddedGazetteer();

}  // namespace patdb::places
