// The reports after the page loop: the patent number list, the place
// list and the place statistics, each on tables opened anew.
#pragma once

#include <vector>

#include "report/place_counts.h"
#include "table/work_areas.h"
#include "text/console.h"
#include "text/operator.h"
#include "text/text_files.h"

namespace patdb::report {

// list0.txt and list.txt from ti; ti is left open in area 1.
void PatentList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console);
// words, temp2, city2.ntx, temp.txt and cit_inv.txt; closes all areas.
void PlaceList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console);
// WORDCOUNT, FWORDCOUNT and PATCOUNT in words.  Leaves the areas as its
// second pass has them, temp2 in area 2 (in record order, no index
// open), for the final tidy of the run, which writes nr.ntx over it.  A
// count too wide for its field asks `op` as a store does; the counts
// whose stored value is therefore not their true count are returned.
std::vector<CountOverflow> PlaceStats(table::WorkAreas& areas, text::Operator& op);

}  // namespace patdb::report
