// The filing and classification facts of a page and its examiners and
// attorney.  Each block finds its label line in data and cuts the value
// from that line or from a fixed number of lines below it; the values go
// into the page's ti record, which the page loop keeps current in area 2,
// and the US classes become rows of usclass.
//
// The saved pages put each label in its own table cell and the value in
// the next cell, one or two lines further down, wrapped in bold and cell
// tags; the cuts below rely on that layout and validate nothing.

#include "parse/filing_fields.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::LTRIM;
using text::RAT;
using text::STRTRAN;
using text::SUBSTR;
using text::TRIM;

// Removes every occurrence of each tag, one tag after the other.
std::string RemoveTags(std::string vline, std::initializer_list<std::string_view> tags) {
  for (std::string_view tag : tags) vline = STRTRAN(vline, tag, "");
  return vline;
}

// Application number and filing date: the value stands on the second line
// below the label, in bold and followed by the closing cell tags.
void ValueTwoLinesBelow(Page& page, std::string_view marker, std::string_view field) {
  table::WorkAreas& areas = page.areas;
  if (!FindMarkerLine(areas, marker)) return;
  // The value line, two below the label.
  areas.DBSKIP(2);
  std::string vline = LTRIM(LineText(areas));
  areas.DBSELECTAREA(kTi);
  vline = RemoveTags(vline, {"<B>", "</B>", "</TD>", "</TR>"});
  // The store cuts it to the field's width.
  areas.Store(field, LTRIM(TRIM(vline)));
}

// The current US classes: one line below the label, separated by ";".
void UsClasses(Page& page) {
  table::WorkAreas& areas = page.areas;
  if (!FindMarkerLine(areas, "Current U.S. Class:")) return;
  areas.DBSKIP(1);
  std::string vline = LTRIM(LineText(areas));
  // Drop the opening cell tag: the text behind the first ">".
  vline = SUBSTR(vline, AT(">", vline) + 1);
  vline = RemoveTags(vline, {"<B>", "</B>", "<I>", "</I>", "</TD>", "</TR>"});
  int64_t vclassnr = 1;
  std::string vclass;
  // Every piece before a ";" is one class.
  while (AT(";", vline) > 0) {
    vclass = SUBSTR(vline, 1, AT(";", vline) - 1);
    vline = SUBSTR(vline, AT(";", vline) + 1);
    // A tag left in front of the class (an anchor) is dropped with
    // everything before its ">".
    vclass = SUBSTR(vclass, RAT(">", vclass) + 1);
    areas.DBSELECTAREA(kUsclass);
    areas.DBAPPEND();
    areas.Store("USCLASS", LTRIM(vclass));
    areas.Store("NR", page.VNR);
    areas.Store("CLASSNR", text::Number(vclassnr));
    vclassnr = vclassnr + 1;
  }
  // What is left behind the last ";" is the last class, blank or not.
  vclass = SUBSTR(vline, RAT(">", vline) + 1);
  vclass = LTRIM(vclass);
  areas.DBSELECTAREA(kUsclass);
  areas.DBAPPEND();
  areas.Store("USCLASS", SUBSTR(vclass, 1, 60));
  areas.Store("NR", page.VNR);
  areas.Store("CLASSNR", text::Number(vclassnr));
}

// The international class: the line below the label.
void InternationalClass(Page& page) {
  table::WorkAreas& areas = page.areas;
  if (!FindMarkerLine(areas, "International Class:")) return;
  areas.DBSKIP(1);
  std::string vline = LTRIM(LineText(areas));
  // The text behind the opening cell tag.
  vline = SUBSTR(vline, AT(">", vline) + 1);
  vline = RemoveTags(vline, {"<B>", "</B>", "</TD>", "</TR>"});
  // The page separates the classes by "&nbsp;": its first five bytes
  // become a blank, the ";" stays.
  vline = STRTRAN(vline, "&nbsp", " ");
  areas.DBSELECTAREA(kTi);
  areas.Store("INTCLASS", SUBSTR(LTRIM(vline), 1, 254));
}

// The field of search: from the second line below the label up to the
// line that closes the cell.
void FieldOfSearch(Page& page) {
  table::WorkAreas& areas = page.areas;
  if (!FindMarkerLine(areas, "Field of Search:")) return;
  areas.DBSKIP(2);
  std::string vline = LTRIM(LineText(areas));
  // A first line that closes the cell itself is the whole field, its
  // "</TD>" included.
  if (!text::Contains("</TD>", vline) && !areas.AtEnd()) {
    areas.DBSKIP(1);
    // Join the lines up to the one holding "</TD>", which adds nothing,
    // or up to the end of the page.
    for (std::string line = LineText(areas); !text::Contains("</TD>", line) && !areas.AtEnd();
         line = LineText(areas)) {
      vline += " " + LTRIM(line);
      areas.DBSKIP(1);
    }
  }
  vline = RemoveTags(vline, {"<B>", "</B>"});
  areas.DBSELECTAREA(kTi);
  areas.Store("FIELDS", SUBSTR(LTRIM(vline), 1, 254));
}

// Examiners and attorney: the name stands on the label line itself,
// behind the italic label's "</I>".
void NameBehindLabel(Page& page, std::string_view marker, std::string_view field, int64_t cut) {
  table::WorkAreas& areas = page.areas;
  if (!FindMarkerLine(areas, marker)) return;
  std::string vline = LTRIM(LineText(areas));
  vline = SUBSTR(vline, AT("</I>", vline) + 4);
  areas.DBSELECTAREA(kTi);
  vline = LTRIM(TRIM(vline));
  areas.Store(field, SUBSTR(vline, 1, cut));
}

}  // namespace

void FilingFields(Page& page) {
  ValueTwoLinesBelow(page, "Appl. No.:", "APPLNR");
  ValueTwoLinesBelow(page, "Filed:", "FILED");
  UsClasses(page);
  InternationalClass(page);
  FieldOfSearch(page);
}

void ExaminersAndAttorney(Page& page) {
  NameBehindLabel(page, "Primary Examiner", "PRIMEX", 50);
  NameBehindLabel(page, "Assistant Examiner", "ASSEX", 50);
  NameBehindLabel(page, "Attorney", "ATTORN", 80);
}

}  // namespace patdb::parse
