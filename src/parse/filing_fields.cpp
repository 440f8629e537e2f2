// The filing and classification facts of a page and its examiners and
// attorney.
//
// The saved pages put each label in its own table cell and the value in
// the next cell, one or two lines further down, wrapped in bold and cell
// tags; the cuts below rely on that layout and validate nothing.

#include "parse/filing_fields.h"

#include <string_view>

#include "parse/cuts.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::LTRIM;
using text::STRTRAN;
using text::TRIM;

// Application number and filing date: the value stands on the second line
// below the label, in bold and followed by the closing cell tags.
std::optional<std::string> ValueTwoLinesBelow(const PageLines& lines, std::string_view marker) {
  size_t label = lines.Find(marker);
  if (lines.IsPastEnd(label)) return std::nullopt;
  std::string value = LTRIM(lines.Line(lines.Skip(label, 2)));
  value = RemoveTags(value, {"<B>", "</B>", "</TD>", "</TR>"});
  return LTRIM(TRIM(value));
}

// Examiners and attorney: the name stands on the label line itself,
// behind the italic label's "</I>".
std::optional<std::string> NameBehindLabel(const PageLines& lines, std::string_view marker) {
  size_t label = lines.Find(marker);
  if (lines.IsPastEnd(label)) return std::nullopt;
  return LTRIM(TRIM(After(LTRIM(lines.Line(label)), "</I>")));
}

}  // namespace

std::optional<std::string> ApplicationNumber(const PageLines& lines) {
  return ValueTwoLinesBelow(lines, "Appl. No.:");
}

std::optional<std::string> FilingDate(const PageLines& lines) {
  return ValueTwoLinesBelow(lines, "Filed:");
}

std::vector<UsClassRecord> UsClasses(const PageLines& lines) {
  std::vector<UsClassRecord> classes;
  size_t label = lines.Find("Current U.S. Class:");
  if (lines.IsPastEnd(label)) return classes;
  // The classes stand on the line below, behind the opening cell tag.
  std::string rest = After(LTRIM(lines.Line(lines.Skip(label, 1))), ">");
  rest = RemoveTags(rest, {"<B>", "</B>", "<I>", "</I>", "</TD>", "</TR>"});
  // Every piece before a ";" is one class; what is left behind the last
  // ";" is the last class, blank or not.  A tag left in front of a class
  // (an anchor) is dropped with everything before its ">".
  for (;;) {
    const bool last = AT(";", rest) == 0;
    std::string piece = last ? rest : Before(rest, ";");
    if (!last) rest = After(rest, ";");
    classes.push_back({LTRIM(AfterLast(piece, ">")), text::Number(classes.size() + 1)});
    if (last) return classes;
  }
}

std::optional<std::string> InternationalClass(const PageLines& lines) {
  size_t label = lines.Find("International Class:");
  if (lines.IsPastEnd(label)) return std::nullopt;
  // The text behind the opening cell tag on the line below.
  std::string value = After(LTRIM(lines.Line(lines.Skip(label, 1))), ">");
  value = RemoveTags(value, {"<B>", "</B>", "</TD>", "</TR>"});
  // The page separates the classes by "&nbsp;": its first five bytes
  // become a blank, the ";" stays.
  return LTRIM(STRTRAN(value, "&nbsp", " "));
}

std::optional<std::string> FieldOfSearch(const PageLines& lines) {
  size_t label = lines.Find("Field of Search:");
  if (lines.IsPastEnd(label)) return std::nullopt;
  // From the second line below the label up to the line that closes the
  // cell.  A first line that closes the cell itself is the whole field,
  // its "</TD>" included.
  size_t position = lines.Skip(label, 2);
  std::string value = LTRIM(lines.Line(position));
  if (!text::Contains("</TD>", value) && !lines.IsPastEnd(position)) {
    // Join the lines up to the one holding "</TD>", which adds nothing,
    // or up to the end of the page.
    for (position = lines.Skip(position, 1); !lines.IsPastEnd(position);
         position = lines.Skip(position, 1)) {
      std::string_view line = lines.Line(position);
      if (text::Contains("</TD>", line)) break;
      value += " " + LTRIM(line);
    }
  }
  return LTRIM(RemoveTags(value, {"<B>", "</B>"}));
}

std::optional<std::string> PrimaryExaminer(const PageLines& lines) {
  return NameBehindLabel(lines, "Primary Examiner");
}

std::optional<std::string> AssistantExaminer(const PageLines& lines) {
  return NameBehindLabel(lines, "Assistant Examiner");
}

std::optional<std::string> Attorney(const PageLines& lines) {
  return NameBehindLabel(lines, "Attorney");
}

}  // namespace patdb::parse
