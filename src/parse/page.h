// What every block of a page works on: the work areas with the tables of
// the parsing phase (1 data, 2 ti ordered by nr, 3 patref, 4 litref,
// 5 inv, 6 ass, 7 usclass) and the page key.
//
// Each block searches data from its first record for its marker line and
// cuts its text out of LINE by positions.  A block reads LINE through
// LineText(), which is TRIM(LINE): the blanks that fill a record up to
// the field's 7,690 bytes never belong to a marker or a cut, so every
// cut of the blocks gives the same text from the trimmed line, without
// building the blanks.
#pragma once

#include <string>
#include <string_view>

#include "table/work_areas.h"

namespace patdb::parse {

// The work areas of the parsing phase.
enum Area : int {
  kData = 1,
  kTi = 2,
  kPatref = 3,
  kLitref = 4,
  kInv = 5,
  kAss = 6,
  kUsclass = 7,
};

struct Page {
  table::WorkAreas& areas;
  std::string VNR;  // the page key, "n" + the page number
};

// TRIM(LINE) of the current record of data (the current area must be data).
inline std::string LineText(table::WorkAreas& areas) { return areas.FieldTrimmed("LINE"); }

// Makes data current and searches from its first record for the first
// line that contains marker; false (past the end) when there is none.
inline bool FindMarkerLine(table::WorkAreas& areas, std::string_view marker) {
  areas.DBSELECTAREA(kData);
  return areas.LocateContaining("LINE", marker);
}

}  // namespace patdb::parse
