// Expectations about the records of pages, written as readable text: one
// line "page<TAB>field<TAB>value" each; blank lines and lines starting
// with "#" are notes.  A field is named as in the tables (PATNR, TI, DATE,
// ...), or stands for rows:
//
//   inv, ass, usclass, patref.us,    the number of rows
//   patref.foreign, litref
//   USCLASS                          every US class, joined by "; "
//   inv.N, ass.N                     row N: name|city|state|country
//   patref.us.N, patref.foreign.N    row N: number|date|name
//   litref.N, litref.last            the reference text
//
// and, for the tables only --any-layout writes:
//
//   FAMILYID, KIND, CLAIMS, PCTNR,   the page's details
//   PCTFILED, PCT371, PRIORPUB,
//   GOVINT, PARENT
//   cpcclass, intclass, applicant,   the number of rows
//   related, priority
//   cpcclass.N, intclass.N           row N: class|version
//   applicant.N                      row N: name|city|state|country|type
//   related.N                        row N: applnr|filed|patnr|issued|relation
//   priority.N                       row N: date|country|applnr
//
// A field name ending in "^" expects the value to begin the field's text,
// one ending in "$" to end it.  Texts are compared as a table holds them:
// cut to the field's width, trailing blanks removed (ABS also without
// leading blanks).  A field the page does not have is the empty text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/page_records.h"

namespace patdb::test_support {

struct Expectation {
  std::string page;
  std::string field;
  std::string value;
  int line = 0;  // in the file, for messages
};

std::vector<Expectation> ReadExpectations(const std::string& path);

// Empty when the records hold what is expected; else what they hold.
std::optional<std::string> Mismatch(const parse::PageRecords& records, const Expectation& expected);

}  // namespace patdb::test_support
