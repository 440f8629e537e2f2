// Readers of single fields that hold wherever a layout puts them: each
// looks for its value by what the value looks like or by its label,
// whatever the letter case of the tags, rather than by a fixed distance
// from a marker.  The readers of the layouts (layout/readers.h) use
// those that their layout needs in place of the default blocks.
//
// A reader gives nothing (std::nullopt) when the page has no such field,
// so that the field stays unwritten, as the default blocks leave it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/page_lines.h"
#include "parse/page_records.h"
#include "text/number.h"

namespace patdb::layout {

struct TitleField {
  size_t start = 0;  // the line of the title's font tag; past the end without one
  std::string text;  // TI: the title's text, bold and italic tags dropped
};

struct DateField {
  std::string date;  // DATE: "April 17, 2018" as the page writes it
  text::Number year;
};

// The title in its large font: from the line holding size="+1" up to the
// line that closes the font tag.
TitleField ReadTitle(const parse::PageLines& lines);

// The issue date: the last date written "Month D, YYYY" above the title
// (above the US classes on a page without a title).
std::optional<DateField> ReadIssueDate(const parse::PageLines& lines, size_t title_start);

// The text of the paragraph under the "Abstract" heading, on the heading
// line itself or from the line below, up to the paragraph's end.
std::optional<std::string> ReadAbstract(const parse::PageLines& lines);

// The value on the second line below label (the application number, the
// filing date), without its tags.
std::optional<std::string> ReadValueTwoBelow(const parse::PageLines& lines, std::string_view label);

// The US classes on the line of their label (from 2015 on) or on the line
// below it (before): each class once, numbered from 1, no blank rows.
std::optional<std::vector<parse::UsClassRecord>> ReadUsClassesOnLabelLine(
    const parse::PageLines& lines);

// The international class in the cell below its label, also when the cell
// opens on a line of its own.
std::optional<std::string> ReadInternationalClass(const parse::PageLines& lines);

// The name behind an italic label ("Primary Examiner:", "Attorney, Agent
// or Firm:"): no label, no markup.
std::optional<std::string> ReadNameBehindLabel(const parse::PageLines& lines,
                                               std::string_view label);

}  // namespace patdb::layout
