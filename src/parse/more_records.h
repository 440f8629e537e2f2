// What else a page holds, beside the records of the six tables every run
// fills: the rows of the tables that only --any-layout writes (cpcclass,
// intclass, applicant, details, related, priority).  Plain values, as the
// other page records: the layout readings make them (layout/more_fields.h)
// and the commit step adds them to their tables.
//
// Texts are as the page writes them (dates too: "Aug 13, 2009"), without
// tags or entities, not yet cut to the width of their field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/number.h"

namespace patdb::parse {

// One class of the CPC or the international classification: the class
// ("E03D 9/007") and the version date the page gives with it ("20130101";
// empty for a class given without one).
struct ClassEntry {
  text::Number classnr;  // from 1 in page order
  std::string code;
  std::string version;

  bool operator==(const ClassEntry&) const = default;
};

// One row of the "Applicant" table of 2013-2022 pages.
struct ApplicantRecord {
  text::Number appnr;  // from 1
  std::string name;
  std::string city;
  std::string state;  // blank where the page says N/A
  std::string country;
  std::string type;

  bool operator==(const ApplicantRecord&) const = default;
};

// The page's one row of details; a field the page does not give is empty.
struct DetailsRecord {
  std::string familyid;
  std::string kind;                    // "U", "D", "RE", "PP", "H" or the page's kind
  std::optional<text::Number> claims;  // absent without a claims section
  std::string pctnr;
  std::string pctfiled;
  std::string pct371;
  std::string priorpub;  // "US 20090199676 A1; Aug 13, 2009"
  std::string govint;    // memo: the government interest text
  std::string parent;    // memo: the parent case text

  bool operator==(const DetailsRecord&) const = default;
};

// One row of "Related U.S. Patent Documents" (a "Reissue of:" row among them).
struct RelatedRecord {
  text::Number relnr;  // from 1
  std::string applnr;
  std::string filed;
  std::string patnr;
  std::string issued;
  std::string relation;  // as the page names it ("Reissue of"), else empty

  bool operator==(const RelatedRecord&) const = default;
};

// One row of "Foreign Application Priority Data".
struct PriorityRecord {
  text::Number prinr;  // from 1
  std::string date;
  std::string country;
  std::string applnr;

  bool operator==(const PriorityRecord&) const = default;
};

struct MoreRecords {
  std::vector<ClassEntry> cpc_classes;
  std::vector<ClassEntry> int_classes;
  std::vector<ApplicantRecord> applicants;
  DetailsRecord details;
  std::vector<RelatedRecord> related;
  std::vector<PriorityRecord> priorities;

  bool operator==(const MoreRecords&) const = default;
};

}  // namespace patdb::parse
