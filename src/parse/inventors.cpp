// The inventors of a page.  The line after "Inventors:" lists them all:
//
//   " <B>Smith; John A.</B> (Springfield, IL)<B>, Berg; Anna</B> (Uppsala,
//    <B>SE</B>)</TD></TR>"
//
// each a bold name and a place in parentheses, every one after the first
// introduced by "<B>," (the separating comma opens the next bold run).
// A US place ends in the state code, any other place in a bold country
// code.  One pass peels one inventor off the front of the text.

#include "parse/inventors.h"

#include <string>

#include "parse/place_names.h"
#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::BeginsWith;
using text::Contains;
using text::LTRIM;
using text::RAT;
using text::STRTRAN;
using text::SUBSTR;
using text::TRIM;

}  // namespace

void Inventors(Page& page) {
  table::WorkAreas& areas = page.areas;
  // The marker line; without one the page has no inventors and NRINV
  // stays blank.
  if (!FindMarkerLine(areas, "Inventors:")) return;
  // The inventor line follows it.
  areas.DBSKIP(1);
  int64_t vinvnr = 1;
  // From its second character up to the "<" of the first "</TD>".
  std::string line = LineText(areas);
  std::string vline = SUBSTR(line, 2, AT("</TD>", line) - 1);

  // One pass per inventor, while a place may still follow.
  while (AT(")", vline) > 0) {
    // The inventor: the text after the first "<B>".
    std::string vinv = SUBSTR(vline, AT("<B>", vline) + 3);
    // The rest of the line: behind the ")" that closes this inventor's
    // place.  The search starts at the end of the bold name, so that a
    // name ending in "(...)" does not end the inventor early; when
    // nothing follows there, this is the last pass.  A name without
    // ")" cuts at the first ")" as ever.
    if (Contains("<B>,", vinv)) {
      std::string vtail = SUBSTR(vinv, AT("</B>", vinv));
      int64_t vclose = AT(")", vtail);
      vline = vclose > 0 ? SUBSTR(vtail, vclose + 1) : std::string();
    } else {
      vline.clear();
    }
    // The place: the text after the first "(" without trailing blanks.
    std::string vcity = TRIM(SUBSTR(vinv, AT("(", vinv) + 1));
    // A name ending in "(...)": that "(" opened the name's own part, and
    // the place opens after the name's "</B>".  Only when the first ")"
    // is the one closing the name (a later inventor's name may hold the
    // ")</B>").
    if (Contains(")</B>", vcity) && AT("(", vcity) >= AT("</B>", vcity) &&
        AT(")", vcity) == AT(")</B>", vcity)) {
      vcity = SUBSTR(vcity, AT("(", vcity) + 1);
    }
    // The place ends at its ")".
    vcity = SUBSTR(vcity, 1, AT(")", vcity) - 1);
    // The name: the bold text, without any tags left in it.
    vinv = SUBSTR(vinv, 1, AT("</B>", vinv) - 1);
    vinv = STRTRAN(vinv, "<B>", "");
    vinv = STRTRAN(vinv, "</B>", "");
    // Without the separator in front.
    if (BeginsWith(vinv, ";")) vinv = LTRIM(SUBSTR(vinv, 2));
    if (BeginsWith(vinv, ",")) vinv = LTRIM(SUBSTR(vinv, 2));
    // The country part: behind the last comma and its blank.
    std::string vcountry = SUBSTR(vcity, RAT(",", vcity) + 2);
    std::string vstate;
    if (Contains("<B>", vcountry)) {
      // A bold code: the place lies outside the US.
      if (Contains(">CN<", vcountry) || Contains(">C<", vcountry)) {
        vcountry = "CN";
      } else {
        if (Contains("<I>", vcountry)) {
          vcountry = SUBSTR(vcountry, AT("<I>", vcountry) + 3);
          vcountry = SUBSTR(vcountry, 1, AT("</I>", vcountry) - 1);
        }
        vcountry = STRTRAN(vcountry, "<B>", "");
        vcountry = SUBSTR(vcountry, 1, 2);
      }
      vcity = LTRIM(SUBSTR(vcity, 1, AT(",", vcity) - 1));
      vstate.clear();
    } else {
      // A US place: the country part is the state.
      vstate = SUBSTR(vcountry, 1, 2);
      vcity = LTRIM(SUBSTR(vcity, 1, AT(",", vcity) - 1));
      vcountry = "US";
    }
    vcity = ApplyPlaceRules(vcity, vcountry, kInventorRules);

    areas.DBSELECTAREA(kInv);
    areas.DBAPPEND();
    areas.Store("NR", page.VNR);
    areas.Store("INVNR", text::Number(vinvnr));
    areas.Store("INV", SUBSTR(vinv, 1, 160));
    areas.Store("COUNTRY", vcountry);
    areas.Store("STATE", vstate);
    areas.Store("CITY", SUBSTR(vcity, 1, 60));
    ++vinvnr;
  }

  // The count goes into the page's own ti record.
  areas.DBSELECTAREA(kTi);
  areas.DBSEEK(page.VNR);
  areas.Store("NRINV", text::Number(vinvnr - 1));
  areas.DBSELECTAREA(kData);
}

}  // namespace patdb::parse
