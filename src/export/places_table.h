// The located places in a SQLite database of the export: a table
// `places` with one row per distinct place (CITY, STATE, COUNTRY) of inv
// and ass, and a view `inventor_places`, inv joined with it.
//
//   places (CITY, STATE, COUNTRY, PLACE, LAT, LON, LEVEL, GEONAMEID, MATCHED)
//
// CITY, STATE and COUNTRY hold the values of inv and ass exactly, so that
// `inv JOIN places USING (CITY, STATE, COUNTRY)` finds every row; PLACE is
// the place key as in words.WORD; LEVEL is "city", "division", "state" or
// "country", NULL (and LAT, LON NULL) where not even the country is known;
// GEONAMEID and MATCHED are NULL where no gazetteer entry was matched.
#pragma once

#include <sqlite3.h>

#include <string>

#include "text/status.h"

namespace patdb::exporter {

// Adds the table and the view to a database that holds inv and ass
// (a table missing, or without the place columns, adds no places).  `path` names the
// database in messages.
text::Status WritePlacesTable(sqlite3* db, const std::string& path);

}  // namespace patdb::exporter
