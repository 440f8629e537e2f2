// The documents a page cites.  US and foreign patent documents are
// entries of three lines each (the number, the date, the name) listed
// below their section heading up to the first blank line; they become
// patref rows.  The other references follow their heading on the heading
// line and the lines below, one reference per "<BR>", up to the line
// that closes the cell; they become litref rows.

#include "parse/references.h"

#include <string>
#include <string_view>

#include "parse/cuts.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::Contains;
using text::LTRIM;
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
  return Before(After(From(LTRIM(line), "href"), ">"), "<");
}

// The number of a foreign entry: behind "=left" and the ">" that closes
// the cell tag, up to the next "<", cut to 20.
std::string ForeignNumber(std::string_view line) {
  return SUBSTR(Before(After(LTRIM(line), "=left", 1), "<"), 1, 20);
}

constexpr DocumentList kUsDocuments = {"<a href=", UsNumber, 1, "Y"};
constexpr DocumentList kForeignDocuments = {"=left", ForeignNumber, 1001, "N"};

// Scans from the line below the marker line to the first blank line.  An
// entry is three lines: its first line, the date, the name; the date and
// name lines are read without a test.  Date and name are the text of
// their line before its first "<", leading blanks kept.
std::vector<PatentDocumentRecord> ScanDocuments(const PageLines& lines, size_t marker,
                                                const DocumentList& list) {
  std::vector<PatentDocumentRecord> documents;
  if (lines.IsPastEnd(marker)) return documents;
  int64_t refnr = list.first_refnr;
  for (size_t position = lines.Skip(marker, 1);; position = lines.Skip(position, 1)) {
    std::string_view line = lines.Line(position);
    // The list ends at the first blank line or at the end of the page.
    if (text::IsBlank(line) || lines.IsPastEnd(position)) break;
    // Only an entry's first line starts an entry.
    if (!Contains(list.entry_mark, line)) continue;
    PatentDocumentRecord document;
    document.us = list.us;
    document.refnr = text::Number(refnr++);
    document.patnr = list.number(line);
    position = lines.Skip(position, 1);
    document.date = Before(lines.Line(position), "<");
    position = lines.Skip(position, 1);
    document.name = Before(lines.Line(position), "<");
    documents.push_back(std::move(document));
    // Go on with the line after the name.
  }
  return documents;
}

// A litref row: the whole text, in the memo as well when it is longer
// than longer_than characters.
OtherReferenceRecord Reference(int64_t refnr, std::string text, int64_t longer_than) {
  const bool fullref = text::LEN(text) > longer_than;
  return {text::Number(refnr), std::move(text), fullref};
}

}  // namespace

std::vector<PatentDocumentRecord> UsPatentDocuments(const PageLines& lines) {
  return ScanDocuments(lines, lines.Find(kUsMarker, HoldsUsHeading), kUsDocuments);
}

std::vector<PatentDocumentRecord> ForeignPatentDocuments(const PageLines& lines) {
  return ScanDocuments(lines, lines.Find("Foreign Patent Documents"), kForeignDocuments);
}

std::vector<OtherReferenceRecord> OtherReferences(const PageLines& lines) {
  std::vector<OtherReferenceRecord> references;
  size_t position = lines.Find("Other References");
  if (lines.IsPastEnd(position)) return references;
  int64_t refnr = 1;
  // The marker line is the first reference line.  The list ends at the
  // first line that closes the cell.
  while (!Contains("</TD>", lines.Line(position)) && !lines.IsPastEnd(position)) {
    // The reference: behind the last "<BR>" of its line.
    std::string reference = TRIM(AfterLast(lines.Line(position), "<BR>"));
    std::string_view below = lines.Line(lines.Skip(position, 1));
    // A line below that starts with "." starts the next reference: this
    // one is complete.  Any other continues it, and when it closes the
    // cell it also ends the list.
    bool ends_list = false;
    if (!text::EqualsExactly(SUBSTR(below, 1, 1), ".")) {
      std::string continuation;
      if (Contains("</TD>", below)) {
        continuation = Before(below, "</TD>");
        ends_list = true;
      } else {
        continuation = TRIM(below);
      }
      reference += " " + TRIM(continuation);
      position = lines.Skip(position, 1);
    }
    // Within the list a reference is kept whole when the cut shortens it.
    references.push_back(Reference(refnr++, std::move(reference), 254));
    position = lines.Skip(position, 1);
    if (ends_list) return references;
  }
  // The line that closes the cell holds the last reference, before its
  // "</TD>" and behind its last "<BR>" (empty past the end of the page).
  // This one is kept whole already from 254 characters on, so a reference
  // of exactly 254 gets a memo equal to its REF.
  std::string last = TRIM(AfterLast(Before(lines.Line(position), "</TD>"), "<BR>"));
  references.push_back(Reference(refnr, std::move(last), 253));
  return references;
}

}  // namespace patdb::parse
