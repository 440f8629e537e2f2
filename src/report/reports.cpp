/*
 * Gives the three report entry points empty bodies that ignore their arguments.
 */
#include "report/reports.h"

namespace patdb::report {

void PatentList(table::WorkAreas&, text::TextFiles&, text::Console&) {}
void PlaceList(table::WorkAreas&, text::TextFiles&, text::Console&) {}
void PlaceStats(table::WorkAreas&) {}

}  // namespace patdb::report
