// Phases 5 to 7: the patent number list, the place list and the place
// statistics, each on tables opened anew.
#pragma once

#include "table/work_areas.h"
#include "text/console.h"
#include "text/text_files.h"

namespace patdb::report {

// list0.txt and list.txt from ti.
void PatentList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console);
// words, temp2, city2.ntx, temp.txt and cit_inv.txt.
void PlaceList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console);
// WORDCOUNT, FWORDCOUNT and PATCOUNT in words.
void PlaceStats(table::WorkAreas& areas);

}  // namespace patdb::report
