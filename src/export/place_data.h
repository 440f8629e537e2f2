// The places of the finished tables, for the GIS files and the map: the
// exact counts of every inventor place, and every distinct place of inv
// and ass with its position.
#pragma once

#include <string>
#include <vector>

#include "export/finished_table.h"
#include "files/file_system.h"
#include "places/located_place.h"
#include "places/place_counts.h"
#include "text/status.h"

namespace patdb::exporter {

// Reads words, ti and inv of the working directory into the counter.
text::Status CountPlaces(text::FileSystem& fs, places::PlaceCounter* counter);

// Gives words (a table of the export, not yet read) the columns
// PATCOUNT_EXACT, WORDCOUNT_EXACT and FWORDCOUNT_EXACT: counts[i] for its
// i-th record; nothing where words has not the stored counts PATCOUNT,
// WORDCOUNT and FWORDCOUNT.
void AddExactCounts(FinishedTable& words, std::vector<places::PlaceCount> counts);

// The column names of the exact counts, in that order.
extern const char* const kExactCountColumns[3];

struct PlaceFeature {
  places::LocatedPlace place;
  places::PlaceCount count;  // of the place's key (zero for no inventor place)
};

// Every distinct place (CITY, STATE, COUNTRY) of inv and ass, located,
// with the exact counts of its place key, ordered by place key.
text::Status GatherPlaces(text::FileSystem& fs, const places::PlaceCounter& counter,
                          std::vector<PlaceFeature>* out);

// Live records of ti, for the map's legend.
text::Status CountPages(text::FileSystem& fs, uint64_t* pages);

// A number for JSON, CSV and SVG: the shortest text that reads back as
// the same double.
std::string NumberText(double value);

}  // namespace patdb::exporter
