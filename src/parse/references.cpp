// The documents a page cites.  US and foreign patent documents are
// entries of three lines each (the number, the date, the name) listed
// below their section heading up to the first blank line; they become
// patref rows.  The other references follow their heading on the heading
// line and the lines below, one reference per "<BR>", up to the line
// that closes the cell; they become litref rows.

#include "parse/references.h"

#include <string>
#include <string_view>

#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::LTRIM;
using text::RAT;
using text::SUBSTR;
using text::TRIM;

constexpr std::string_view kUsMarker = "U.S. Patent Documents";
constexpr std::string_view kRelated = "Related ";

// A line that holds the heading of the cited US documents.  The heading
// of the continuation data above it, "Related U.S. Patent Documents",
// holds the same words but lists no citations, so an occurrence directly
// behind "Related " does not count; a line with both headings does.
bool HoldsUsHeading(std::string_view line) {
  for (size_t p = line.find(kUsMarker); p != std::string_view::npos;
       p = line.find(kUsMarker, p + 1)) {
    if (p < kRelated.size() || line.substr(p - kRelated.size(), kRelated.size()) != kRelated) {
      return true;
    }
  }
  return false;
}

// Date and name of an entry: the text of the line before its first "<",
// leading blanks kept; empty when the line holds no "<".
std::string TextBeforeTag(std::string_view line) { return SUBSTR(line, 1, AT("<", line) - 1); }

// The two lists of patent documents are read by one scan; they differ
// in the line that starts an entry, in how its number is cut out, in the
// first running number and in the US flag.
struct DocumentList {
  std::string_view entry_mark;              // a line holding it starts an entry
  std::string (*number)(std::string_view);  // the number from that line
  int64_t first_refnr;
  const char* us;
};

// The number of a US entry: the link text, behind the ">" that closes the
// link tag and before the next "<" (cut to 25 by the store).
std::string UsNumber(std::string_view line) {
  std::string vline = LTRIM(line);
  vline = SUBSTR(vline, AT("href", vline));
  vline = SUBSTR(vline, AT(">", vline) + 1);
  return SUBSTR(vline, 1, AT("<", vline) - 1);
}

// The number of a foreign entry: from six bytes behind the start of
// "=left" (past the ">" that closes the cell tag) up to the next "<", cut
// to 20.
std::string ForeignNumber(std::string_view line) {
  std::string vline = LTRIM(line);
  vline = SUBSTR(vline, AT("=left", vline) + 6);
  std::string vpatnr = SUBSTR(vline, 1, AT("<", vline) - 1);
  return SUBSTR(vpatnr, 1, 20);
}

constexpr DocumentList kUsDocuments = {"<a href=", UsNumber, 1, "Y"};
constexpr DocumentList kForeignDocuments = {"=left", ForeignNumber, 1001, "N"};

// Scans from the line below the marker line (the current record of data)
// to the first blank line.  An entry is three lines: its first line, the
// date, the name; the date and name lines are read without a test.
void ScanDocuments(Page& page, const DocumentList& list) {
  table::WorkAreas& areas = page.areas;
  int64_t vref = list.first_refnr;
  areas.DBSKIP(1);
  while (true) {
    std::string line = LineText(areas);
    // The list ends at the first blank line or at the end of the page.
    if (text::IsBlank(line) || areas.AtEnd()) break;
    // Only an entry's first line starts an entry.
    if (!text::Contains(list.entry_mark, line)) {
      areas.DBSKIP(1);
      continue;
    }
    std::string vpatnr = list.number(line);
    areas.DBSKIP(1);
    std::string vdate = TextBeforeTag(LineText(areas));
    areas.DBSKIP(1);
    std::string vname = TextBeforeTag(LineText(areas));
    areas.DBSELECTAREA(kPatref);
    areas.DBAPPEND();
    areas.Store("NR", page.VNR);
    areas.Store("US", list.us);
    areas.Store("REFNR", text::Number(vref));
    areas.Store("PATNR", vpatnr);
    areas.Store("DATE", vdate);
    areas.Store("NAME", SUBSTR(vname, 1, 50));
    vref = vref + 1;
    // Go on with the line after the name.
    areas.DBSELECTAREA(kData);
    areas.DBSKIP(1);
  }
}

void UsPatentDocuments(Page& page) {
  table::WorkAreas& areas = page.areas;
  areas.DBSELECTAREA(kData);
  if (!areas.LocateContaining("LINE", kUsMarker, [&] { return HoldsUsHeading(LineText(areas)); })) {
    return;
  }
  ScanDocuments(page, kUsDocuments);
}

void ForeignPatentDocuments(Page& page) {
  if (!FindMarkerLine(page.areas, "Foreign Patent Documents")) return;
  ScanDocuments(page, kForeignDocuments);
}

// Appends one litref row: the text cut to 254, and the whole text in the
// memo as well when it is longer than longer_than characters.
void AppendReference(Page& page, int64_t vref, const std::string& vline, int64_t longer_than) {
  table::WorkAreas& areas = page.areas;
  areas.DBSELECTAREA(kLitref);
  areas.DBAPPEND();
  areas.Store("NR", page.VNR);
  areas.Store("REFNR", text::Number(vref));
  areas.Store("REF", SUBSTR(vline, 1, 254));
  if (text::LEN(vline) > longer_than) areas.Store("FULLREF", vline);
}

void OtherReferences(Page& page) {
  table::WorkAreas& areas = page.areas;
  int vhelp = 0;
  if (!FindMarkerLine(areas, "Other References")) return;
  int64_t vref = 1;
  // The marker line is the first reference line.
  while (true) {
    std::string line = LineText(areas);
    // The list ends at the first line that closes the cell.
    if (text::Contains("</TD>", line) || areas.AtEnd()) break;
    // The reference: behind the last "<BR>" of its line.
    std::string vline = TRIM(SUBSTR(line, RAT("<BR>", line) + 4));
    areas.DBSKIP(1);
    line = LineText(areas);
    if (text::EqualsExactly(SUBSTR(line, 1, 1), ".")) {
      // The line below starts the next reference: this one is complete.
      areas.DBSKIP(-1);
      vhelp = 0;
    } else {
      // The line below continues the reference; when it closes the cell
      // it also ends the list.
      std::string vline2;
      if (text::Contains("</TD>", line)) {
        vline2 = SUBSTR(line, 1, AT("</TD>", line) - 1);
        vhelp = 1;
      } else {
        vline2 = TRIM(line);
      }
      vline += " " + TRIM(vline2);
    }
    // Within the list a reference is kept whole when the cut shortens it.
    AppendReference(page, vref, vline, 254);
    vref = vref + 1;
    areas.DBSELECTAREA(kData);
    areas.DBSKIP(1);
    if (vhelp == 1) return;
  }
  // The line that closes the cell holds the last reference, before its
  // "</TD>" and behind its last "<BR>" (empty past the end of the page).
  // This one is kept whole already from 254 characters on, so a reference
  // of exactly 254 gets a memo equal to its REF.
  std::string line = LineText(areas);
  std::string vline = SUBSTR(line, 1, AT("</TD>", line) - 1);
  vline = SUBSTR(vline, RAT("<BR>", vline) + 4);
  vline = TRIM(vline);
  AppendReference(page, vref, vline, 253);
  areas.DBSELECTAREA(kData);
}

}  // namespace

void References(Page& page) {
  UsPatentDocuments(page);
  ForeignPatentDocuments(page);
  OtherReferences(page);
}

}  // namespace patdb::parse
