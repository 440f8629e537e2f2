// The assignees of a page.  Their list starts on the third line after
// "Assignee:", one group of lines per assignee, and ends at a blank line:
//
//   <B>Acme Tools Inc.</B>          name line
//    (Springfield,                  place line, unless it holds "<BR>"
//   IL)                             country line, unless it holds "<BR>"
//   <BR>                            closing line, not read
//
// A group without country line or without place takes what it lacks from
// the group before on the same page.  Groups named "N/A", and the table
// row end a list without its blank line runs into, are counted in NRASS
// but not written.

#include "parse/assignees.h"

#include <string>

#include "parse/place_names.h"
#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::BeginsWith;
using text::Contains;
using text::IsBlank;
using text::LEN;
using text::LTRIM;
using text::RAT;
using text::STRTRAN;
using text::SUBSTR;
using text::TRIM;

}  // namespace

void Assignees(Page& page) {
  table::WorkAreas& areas = page.areas;
  bool found = FindMarkerLine(areas, "Assignee:");
  // Nothing carries over from the page before.
  std::string vcountry;
  std::string vcity;
  std::string vstate;
  // Without the marker NRASS stays blank.
  if (!found) return;
  // The first two lines after the marker are headings.
  areas.DBSKIP(3);
  int64_t vassnr = 1;

  // One group per pass, up to a blank line or the end of data.
  while (!IsBlank(LineText(areas)) && !areas.AtEnd()) {
    // The name, without its bold tags.
    std::string vass = LTRIM(LineText(areas));
    vass = STRTRAN(vass, "<B>", "");
    vass = STRTRAN(vass, "</B>", "");
    areas.DBSKIP(1);
    if (!Contains("<BR>", LineText(areas))) {
      // The place: behind the last "(", up to the first comma.
      std::string line = LineText(areas);
      vcity = TRIM(SUBSTR(line, RAT("(", line) + 1));
      int vhelp = 0;
      if (Contains(",", vcity)) {
        vcity = SUBSTR(vcity, 1, AT(",", vcity) - 1);
        vhelp = 1;
      }
      // " (JP": a country code in place of the city; a place abroad has
      // no state.
      if (LEN(vcity) == 2 && vhelp == 0) {
        vcountry = vcity;
        vcity.clear();
        vstate.clear();
      }
      // " (<B>JP</B>)": the bold form of the same.
      if (BeginsWith(vcity, "<B>") && LEN(vcity) == 10) {
        vcountry = SUBSTR(vcity, 4, 2);
        vcity.clear();
        vstate.clear();
      }
      areas.DBSKIP(1);
      if (!Contains("<BR>", LineText(areas))) {
        // The country line: a bold country code, or the US state.
        vcountry = LineText(areas);
        if (Contains("<B>", vcountry)) {
          if (Contains(">CN<", vcountry) || Contains(">C<", vcountry)) {
            vcountry = "CN";
          } else {
            vcountry = STRTRAN(vcountry, "<B>", "");
            vcountry = STRTRAN(vcountry, "</B>", "");
          }
          vstate.clear();
        } else {
          vcountry = STRTRAN(vcountry, "<B>", "");
          vcountry = STRTRAN(vcountry, "</B>", "");
          vstate = SUBSTR(vcountry, 1, 2);
          vcountry = "US";
        }
        // On to the closing line, which is not read.
        areas.DBSKIP(1);
      }
    }
    vcity = ApplyPlaceRules(vcity, vcountry, kAssigneeRules);

    areas.DBSELECTAREA(kAss);
    if (!(Contains("</TR>", vass) || Contains("N/A", vass))) {
      areas.DBAPPEND();
      areas.Store("NR", page.VNR);
      areas.Store("ASSNR", text::Number(vassnr));
      areas.Store("ASS", SUBSTR(vass, 1, 160));
      areas.Store("COUNTRY", SUBSTR(vcountry, 1, 2));
      areas.Store("STATE", vstate);
      areas.Store("CITY", SUBSTR(vcity, 1, 60));
    }
    // On to the next group; a group not written is counted all the same.
    areas.DBSELECTAREA(kData);
    areas.DBSKIP(1);
    ++vassnr;
  }

  // The count goes into the page's own ti record.
  areas.DBSELECTAREA(kTi);
  areas.DBSEEK(page.VNR);
  areas.Store("NRASS", text::Number(vassnr - 1));
}

}  // namespace patdb::parse
