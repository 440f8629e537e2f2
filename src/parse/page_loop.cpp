// The page loop looks only at the text files: a stale r<k>.txt from an
// earlier run is parsed as long as the numbering has no gap before it.
// data is emptied at the head of every pass, also the last one that finds
// no file, so that it is empty when the loop ends.

#include "parse/page_loop.h"

#include <string>

#include "parse/assignees.h"
#include "parse/filing_fields.h"
#include "parse/header_fields.h"
#include "parse/inventors.h"
#include "parse/page.h"
#include "parse/references.h"
#include "text/strings.h"

namespace patdb::parse {

int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files) {
  areas.DBSELECTAREA(kData);
  int64_t n1 = 1;
  std::string v1 = "1";
  for (;;) {
    // Nothing of the page before stays in data.
    areas.DBEVAL([&] { areas.DBDELETE(); });
    areas.DBPACK();
    std::string v1a = "r" + v1 + ".txt";
    if (!files.FILE(v1a)) break;
    // One record a line.
    areas.DBSDF(v1a);
    areas.DBGOTOP();
    Page page{areas, "n" + v1};

    // The header opens the page's ti record; from the index rebuild on
    // that record is current in area 2 for every later block.
    PatentNumber(page);
    IssueDate(page);
    Title(page);
    Abstract(page);
    IndexRebuild(page);
    Inventors(page);
    Assignees(page);
    FilingFields(page);
    References(page);
    ExaminersAndAttorney(page);

    areas.DBSELECTAREA(kData);
    n1 = n1 + 1;
    v1 = text::LTRIM(text::TRIM(text::STR(n1)));
  }
  return n1 - 1;
}

}  // namespace patdb::parse
