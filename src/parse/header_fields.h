// The header fields of a page, which make its ti record: patent number,
// issue date and year, title and abstract.  Each a function of the
// page's lines.
#pragma once

#include <optional>
#include <string>

#include "parse/page_lines.h"
#include "text/number.h"

namespace patdb::parse {

struct IssueDate {
  std::string date;   // DATE
  text::Number year;  // YEAR
};

// PATNR, from the line holding "<TITLE>".
std::string PatentNumber(const PageLines& lines);
// DATE and YEAR from the line five above the "font size=" line.
IssueDate ReadIssueDate(const PageLines& lines);
// TI: from the "font size=" line up to the line holding "</font>".
std::string Title(const PageLines& lines);
// ABS: from the line after ">Abstract" up to the line holding "</P>";
// absent when no line follows the heading (or there is none).
std::optional<std::string> Abstract(const PageLines& lines);

}  // namespace patdb::parse
