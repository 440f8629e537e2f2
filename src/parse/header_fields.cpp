// The header of a page: the patent number in the page title, the issue
// date five lines above the title's font tag, the title itself, and the
// abstract.  The first of them appends the page's ti record; the index
// rebuild then makes that record current for every later block.
//
// Gathering over several lines always takes its first line and stops at
// the first later line that holds the end marker (which adds nothing),
// or at the end of data.

#include "parse/header_fields.h"

#include <string>

#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::Contains;
using text::LTRIM;
using text::STRTRAN;
using text::SUBSTR;
using text::TRIM;
using text::VAL;

}  // namespace

void PatentNumber(Page& page) {
  table::WorkAreas& areas = page.areas;
  // The page title names the patent: "...Number: 7654321</TITLE>".
  FindMarkerLine(areas, "<TITLE>");
  std::string vline = LineText(areas);
  // The page's ti record exists from here on, whatever the page holds.
  areas.DBSELECTAREA(kTi);
  areas.DBAPPEND();
  areas.Store("NR", page.VNR);
  // Behind the first ":" and the blank after it.
  vline = SUBSTR(vline, AT(":", vline) + 2);
  // Up to the next tag.
  std::string vpatnr = SUBSTR(vline, 1, AT("<", vline) - 1);
  vpatnr = TRIM(LTRIM(vpatnr));
  areas.Store("PATNR", SUBSTR(vpatnr, 1, 25));
}

void IssueDate(Page& page) {
  table::WorkAreas& areas = page.areas;
  // The title start: the date stands five lines above it.  Near the first
  // line the move stops at the first record; from past the end (no
  // title) it reaches the fifth line from the end.
  FindMarkerLine(areas, "font size=");
  areas.DBSKIP(-5);
  std::string vline = LTRIM(LineText(areas));
  // The year follows the first comma: "May 5, 2001".
  text::Number vyear = VAL(TRIM(SUBSTR(vline, AT(",", vline) + 1)));
  areas.DBSELECTAREA(kTi);
  areas.Store("DATE", SUBSTR(vline, 1, 40));
  areas.Store("YEAR", vyear);
}

void Title(Page& page) {
  table::WorkAreas& areas = page.areas;
  // Back to the title start; its own line is always taken.
  FindMarkerLine(areas, "font size=");
  std::string vline = LTRIM(LineText(areas));
  areas.DBSKIP(1);
  // Gather up to the line that closes the font tag.
  for (;;) {
    std::string line = LineText(areas);
    if (Contains("</font>", line) || areas.AtEnd()) break;
    vline += " " + LTRIM(line);
    areas.DBSKIP(1);
  }
  areas.DBSELECTAREA(kTi);
  // The title runs behind the end of the font tag.
  std::string vti = TRIM(SUBSTR(vline, AT(">", vline) + 1));
  vti = LTRIM(vti);
  // Bold and italic are dropped; every other tag stays.
  vti = STRTRAN(vti, "<B>", "");
  vti = STRTRAN(vti, "</B>", "");
  vti = STRTRAN(vti, "<I>", "");
  vti = STRTRAN(vti, "</I>", "");
  areas.Store("TI", SUBSTR(vti, 1, 254));
}

void Abstract(Page& page) {
  table::WorkAreas& areas = page.areas;
  // The abstract starts on the line after its heading.
  FindMarkerLine(areas, ">Abstract");
  areas.DBSKIP(1);
  // No heading, or the heading is the last line: no abstract.
  if (areas.AtEnd()) return;
  // Behind the paragraph tag, leading blanks kept.
  std::string line = LineText(areas);
  std::string vline = TRIM(SUBSTR(line, AT(">", line) + 1));
  areas.DBSKIP(1);
  // Gather up to the line that closes the paragraph.
  for (;;) {
    line = LineText(areas);
    if (Contains("</P>", line) || areas.AtEnd()) break;
    vline += " " + LTRIM(line);
    areas.DBSKIP(1);
  }
  // Whole: the memo takes any length.
  areas.DBSELECTAREA(kTi);
  areas.Store("ABS", vline);
}

void IndexRebuild(Page& page) {
  table::WorkAreas& areas = page.areas;
  areas.DBSELECTAREA(kTi);
  areas.DBCREATEINDEX("nr", "nr");
  // The build leaves ti at its first key, another page's record from the
  // second page on.  "n1" followed by blanks sorts before "n10", so the
  // shorter key finds this page's own record.
  areas.DBSEEK(page.VNR);
}

}  // namespace patdb::parse
