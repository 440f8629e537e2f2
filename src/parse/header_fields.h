// The header fields of a page, which open its ti record: patent number,
// issue date and year, title and abstract; then the rebuild of the index
// nr over ti that makes the page's record current for the later blocks.
#pragma once

#include "parse/page.h"

namespace patdb::parse {

// Appends the page's ti record with NR and PATNR (marker "<TITLE>").
void PatentNumber(Page& page);
// DATE and YEAR from the line five above the "font size=" line.
void IssueDate(Page& page);
// TI: from the "font size=" line up to the line holding "</font>".
void Title(Page& page);
// ABS: from the line after ">Abstract" up to the line holding "</P>".
void Abstract(Page& page);
// Builds nr over ti and seeks the page's record.
void IndexRebuild(Page& page);

}  // namespace patdb::parse
