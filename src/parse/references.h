// The documents a page cites: US and foreign patent documents (rows of
// patref) and other references (rows of litref).
#pragma once

#include <vector>

#include "parse/page_lines.h"
#include "parse/page_records.h"

namespace patdb::parse {

// Below "U.S. Patent Documents": REFNR from 1, US "Y".
std::vector<PatentDocumentRecord> UsPatentDocuments(const PageLines& lines);
// Below "Foreign Patent Documents": REFNR from 1001, US "N".
std::vector<PatentDocumentRecord> ForeignPatentDocuments(const PageLines& lines);
// From the "Other References" line on: REFNR from 1.
std::vector<OtherReferenceRecord> OtherReferences(const PageLines& lines);

}  // namespace patdb::parse
