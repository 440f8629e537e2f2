// The records of one page as plain values: what the blocks read from the
// page's lines, before anything reaches a table.  ReadPage
// (parse/read_page.h) makes them from the page's text without touching a
// work area, so pages can be read on any thread; CommitPage
// (parse/commit_page.h) adds them to ti, inv, ass, usclass, patref and
// litref, page after page.
//
// Texts are bytes as the blocks cut them, not yet cut to the width of
// their field: the store does that when the page is committed.  A cut
// that is part of a block's rule (a foreign document number to 20) is
// already made.
//
// A field that a block leaves unwritten on a page (no marker) is absent
// (std::nullopt), not empty: a numeric field that was never written stays
// blank on disk, while a stored 0 reads "  0"; and the commit writes the
// fields in the order the blocks find them, so that an error the store
// raises over a value (a number too wide for its field) comes where it
// always came.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parse/more_records.h"
#include "schema/run_record.h"
#include "text/number.h"

namespace patdb::parse {

// The page's one ti record (NR is the page key; TC stays blank).
struct TiRecord {
  std::string patnr;
  std::string date;
  text::Number year;
  std::string title;                    // TI
  std::optional<std::string> abstract;  // ABS: absent without an abstract
  std::optional<text::Number> nrinv;    // absent without "Inventors:"
  std::optional<text::Number> nrass;    // absent without "Assignee:"
  std::optional<std::string> applnr;    // each absent without its label
  std::optional<std::string> filed;
  std::optional<std::string> intclass;
  std::optional<std::string> fields;  // field of search
  std::optional<std::string> primex;
  std::optional<std::string> assex;
  std::optional<std::string> attorn;

  bool operator==(const TiRecord&) const = default;
};

// One inventor (a row of inv) or one assignee (a row of ass).
struct PersonRecord {
  text::Number number;  // INVNR or ASSNR: the place in the page's list, from 1
  std::string name;     // INV or ASS
  std::string city;
  std::string state;
  std::string country;

  bool operator==(const PersonRecord&) const = default;
};

// One US class (a row of usclass).
struct UsClassRecord {
  std::string usclass;
  text::Number classnr;

  bool operator==(const UsClassRecord&) const = default;
};

// One cited patent document (a row of patref).
struct PatentDocumentRecord {
  std::string us;  // "Y" for a US document, "N" for a foreign one
  text::Number refnr;
  std::string patnr;
  std::string date;
  std::string name;

  bool operator==(const PatentDocumentRecord&) const = default;
};

// One other reference (a row of litref).
struct OtherReferenceRecord {
  text::Number refnr;
  std::string ref;       // the whole text; REF holds its first 254 bytes
  bool fullref = false;  // the whole text goes into FULLREF as well

  bool operator==(const OtherReferenceRecord&) const = default;
};

struct PageRecords {
  std::string key;  // the page key, "n" + the page number: NR of every row
  TiRecord ti;
  std::vector<PersonRecord> inventors;
  std::vector<PersonRecord> assignees;
  std::vector<UsClassRecord> us_classes;
  // US documents first (REFNR from 1), then foreign ones (from 1001).
  std::vector<PatentDocumentRecord> patent_documents;
  std::vector<OtherReferenceRecord> other_references;
  // The rows of the tables only --any-layout writes; absent in the
  // default reading, which writes no such tables.
  std::optional<MoreRecords> more;
  // The character set the page is written in (parse/page_charset.h), for
  // the run's note; the tables keep the page's bytes whatever it is.
  schema::Charset charset = schema::Charset::kLatin1;

  bool operator==(const PageRecords&) const = default;
};

}  // namespace patdb::parse
