#include "report/finishing_copy.h"
#include "report/reports.h"
#include "schema/areas.h"

namespace patdb::report {

// The patent numbers of ti in file order, then the closing line "x", on
// the console and in list0.txt; list.txt is list0.txt finished.  ti stays
// open in area 1.
void PatentList(table::WorkAreas& areas, text::TextFiles& files, text::Console& console) {
  areas.DBSELECTAREA(schema::PatentListArea::kTi);
  areas.DBUSEAREA("ti");

  files.FERASE("list0.txt");
  console.SET(19, "list0.txt", false);
  console.SET(18, "on");

  // One line per patent, from the first record on.
  while (!areas.EOF_()) {
    console.QOUT(areas.FieldTrimmed("PATNR"));
    areas.DBSKIP(1);
  }
  console.QOUT("x");

  console.SET(18, "off");
  console.SET(19, "");

  FinishingCopy(files, "list0.txt", "list.txt");
}

}  // namespace patdb::report
