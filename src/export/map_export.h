// `patdb map FILE.svg`: the inventor places of the finished tables as a
// map picture (places/map_svg.h), written like the export's files.
#pragma once

#include <functional>
#include <string>

#include "files/file_system.h"
#include "places/place_counts.h"
#include "text/status.h"

namespace patdb::exporter {

// The command's own help text.
extern const char* const kMapUsage;

// Locates the places of the folder's tables and writes the picture to
// path, replaced only when it is complete; *summary tells what it shows.
text::Status WriteMap(text::FileSystem& fs, const places::PlaceCounter& counter,
                      const std::string& path, std::string* summary,
                      const std::function<bool()>& stopped = {});

}  // namespace patdb::exporter
