// The header of a page: the patent number in the page title, the issue
// date five lines above the title's font tag, the title itself, and the
// abstract.
//
// Gathering over several lines always takes its first line and stops at
// the first later line that holds the end marker (which adds nothing),
// or at the end of the page.

#include "parse/header_fields.h"

#include <string>

#include "parse/cuts.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::Contains;
using text::LTRIM;
using text::TRIM;

// Joins the lines from position on, each less its leading blanks, up to
// the line holding end_marker or the end of the page, to text.
std::string GatherUpTo(const PageLines& lines, size_t position, std::string_view end_marker,
                       std::string text) {
  for (; !lines.IsPastEnd(position); position = lines.Skip(position, 1)) {
    std::string_view line = lines.Line(position);
    if (Contains(end_marker, line)) break;
    text += " " + LTRIM(line);
  }
  return text;
}

}  // namespace

std::string PatentNumber(const PageLines& lines) {
  // The page title names the patent: "...Number: 7654321</TITLE>"; the
  // number runs from behind the ":" and the blank after it up to the
  // next tag.
  std::string title_line(lines.Line(lines.Find("<TITLE>")));
  std::string number = Before(After(title_line, ":", 1), "<");
  return TRIM(LTRIM(number));
}

IssueDate ReadIssueDate(const PageLines& lines) {
  // The date stands five lines above the title start.  Near the first
  // line the move stops at the first line; from past the end (no title)
  // it reaches the fifth line from the end.
  size_t position = lines.Skip(lines.Find("font size="), -5);
  std::string date = LTRIM(lines.Line(position));
  // The year follows the first comma: "May 5, 2001".
  return {date, text::VAL(TRIM(After(date, ",")))};
}

std::string Title(const PageLines& lines) {
  // The title start's own line is always taken.
  size_t start = lines.Find("font size=");
  std::string title = GatherUpTo(lines, lines.Skip(start, 1), "</font>", LTRIM(lines.Line(start)));
  // The title runs behind the end of the font tag; bold and italic are
  // dropped, every other tag stays.
  title = LTRIM(TRIM(After(title, ">")));
  return RemoveTags(title, {"<B>", "</B>", "<I>", "</I>"});
}

std::optional<std::string> Abstract(const PageLines& lines) {
  // The abstract starts on the line after its heading; without a heading,
  // or with the heading as the last line, there is none.
  size_t position = lines.Skip(lines.Find(">Abstract"), 1);
  if (lines.IsPastEnd(position)) return std::nullopt;
  // Behind the paragraph tag, leading blanks kept.
  std::string first = TRIM(After(lines.Line(position), ">"));
  // Whole: the memo takes any length.
  return GatherUpTo(lines, lines.Skip(position, 1), "</P>", first);
}

}  // namespace patdb::parse
