// Readers of what a page holds beside the fields of the default tables:
// the CPC and international classes one by one, the applicants, the
// family, kind, claims, PCT and prior publication details, the government
// interest and parent case texts, the related US documents and the
// foreign priorities.  Each finds its block by its label or heading,
// whatever the letter case of the tags, and gives its values as plain
// text (layout/html_text.h); a block the page does not have gives no rows
// and empty fields.
#pragma once

#include <string_view>
#include <vector>

#include "parse/more_records.h"
#include "parse/page_lines.h"
#include "parse/page_records.h"
#include "schema/run_record.h"

namespace patdb::layout {

// Expects the page in the server's form (layout/page_form.h) and without
// the search system's marks; patnr is the page's patent number (ti's
// PATNR), from which the kind follows where the page does not give it.
parse::MoreRecords ReadMore(const parse::PageLines& lines, std::string_view patnr,
                            schema::Charset charset);

// The classes of a "Current CPC Class:" or "International Class:" cell,
// "G06F 16/95&nbsp(20190101); G06Q 30/02&nbsp(20130101)": numbered from 1.
std::vector<parse::ClassEntry> SplitClasses(std::string_view cell, schema::Charset charset);

// The kind of a patent number: "D" for a design, "RE" a reissue, "PP" a
// plant, "H" a statutory invention registration, "U" a utility patent
// (digits only); empty for no number.
std::string KindOfNumber(std::string_view patnr);

// The number of claims in the text of a claims section: the highest
// number that opens a paragraph, or 1 for a section of one claim that
// bears no number (a design's); 0 for a section without text.
int64_t CountClaims(std::string_view section);

// The other references, one row each, however many lines a reference
// runs over.
std::vector<parse::OtherReferenceRecord> ReadOtherReferences(const parse::PageLines& lines,
                                                             schema::Charset charset);

}  // namespace patdb::layout
