// The end-of-run lines on where the run's inventors were located (see
// places/place_summary.h), from the inv table the run has just written.
#pragma once

#include <string>

#include "files/file_system.h"

namespace patdb::run {

// Reads inv of the working directory (changing no file), locates its
// distinct places and gives the summary lines; "" without inv or without
// an inventor entry.
std::string LocatedPlacesSummary(text::FileSystem& fs);

}  // namespace patdb::run
