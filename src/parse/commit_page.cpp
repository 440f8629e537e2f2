// The stores run in the fixed order of the blocks of a page: the header,
// the index over ti, the inventors, the assignees, the filing fields with
// the US classes, the cited documents, the examiners and the attorney.
// So an error the store raises over a value (a number too wide for its
// field, named by the field) always comes at the same point of a page,
// and every table gets its records in the same order.

#include "parse/commit_page.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/areas.h"

namespace patdb::parse {
namespace {

using schema::Area;
using schema::MoreArea;

void StoreIfPresent(table::WorkAreas& areas, std::string_view field,
                    const std::optional<std::string>& value) {
  if (value) areas.Store(field, *value);
}

// The header opens the page's ti record.  The index nr over ti is built
// again over the grown table, as every page always did (the place
// statistics read it after the loop; the store keeps the entries it
// already holds), and the seek makes the page's record current again:
// "n1" followed by blanks sorts before "n10", so the shorter key finds
// this page's own record.
void CommitHeader(table::WorkAreas& areas, const PageRecords& page) {
  const TiRecord& ti = page.ti;
  areas.DBSELECTAREA(Area::kTi);
  areas.AppendRecord({{"NR", page.key},
                      {"PATNR", ti.patnr},
                      {"DATE", ti.date},
                      {"YEAR", ti.year},
                      {"TI", ti.title}});
  StoreIfPresent(areas, "ABS", ti.abstract);
  areas.DBCREATEINDEX("nr", "nr");
  areas.DBSEEK(page.key);
}

// Inventors into inv, assignees into ass, each followed by its count in
// the page's ti record.
void CommitPeople(table::WorkAreas& areas, const PageRecords& page,
                  const std::vector<PersonRecord>& people, int area, std::string_view name_field,
                  std::string_view number_field, std::string_view count_field,
                  const std::optional<text::Number>& count) {
  if (!count) return;
  areas.DBSELECTAREA(area);
  for (const PersonRecord& person : people) {
    areas.AppendRecord({{"NR", page.key},
                        {number_field, person.number},
                        {name_field, person.name},
                        {"COUNTRY", person.country},
                        {"STATE", person.state},
                        {"CITY", person.city}});
  }
  areas.DBSELECTAREA(Area::kTi);
  areas.DBSEEK(page.key);
  areas.Store(count_field, *count);
}

void CommitFilingFields(table::WorkAreas& areas, const PageRecords& page) {
  const TiRecord& ti = page.ti;
  areas.DBSELECTAREA(Area::kTi);
  StoreIfPresent(areas, "APPLNR", ti.applnr);
  StoreIfPresent(areas, "FILED", ti.filed);
  areas.DBSELECTAREA(Area::kUsclass);
  for (const UsClassRecord& us_class : page.us_classes) {
    areas.AppendRecord(
        {{"USCLASS", us_class.usclass}, {"NR", page.key}, {"CLASSNR", us_class.classnr}});
  }
  areas.DBSELECTAREA(Area::kTi);
  StoreIfPresent(areas, "INTCLASS", ti.intclass);
  StoreIfPresent(areas, "FIELDS", ti.fields);
}

// Hands the values of a cited patent's patref row to `use`.
template <class Use>
void WithPatrefValues(const PageRecords& page, const PatentDocumentRecord& document,
                      const Use& use) {
  use({{"NR", page.key},
       {"US", document.us},
       {"REFNR", document.refnr},
       {"PATNR", document.patnr},
       {"DATE", document.date},
       {"NAME", document.name}});
}

void CommitReferences(table::WorkAreas& areas, const PageRecords& page, const RowLayouts* layouts,
                      const MadeRows* rows) {
  areas.DBSELECTAREA(Area::kPatref);
  const bool appended =
      layouts && rows && rows->made && areas.AppendMade(layouts->patref, rows->patref);
  if (!appended) {
    for (const PatentDocumentRecord& document : page.patent_documents) {
      WithPatrefValues(page, document, [&](std::initializer_list<table::FieldValue> values) {
        areas.AppendRecord(values);
      });
    }
  }
  areas.DBSELECTAREA(Area::kLitref);
  for (const OtherReferenceRecord& reference : page.other_references) {
    areas.AppendRecord({{"NR", page.key}, {"REFNR", reference.refnr}, {"REF", reference.ref}});
    if (reference.fullref) areas.Store("FULLREF", reference.ref);
  }
}

// What else the page holds, into the tables only --any-layout writes:
// after everything else of the page, so that the default tables get
// their records as in the default reading.
void CommitMore(table::WorkAreas& areas, const PageRecords& page) {
  const MoreRecords& more = *page.more;
  auto classes = [&](int area, std::string_view field, const std::vector<ClassEntry>& entries) {
    areas.DBSELECTAREA(area);
    for (const ClassEntry& entry : entries) {
      areas.AppendRecord({{"NR", page.key},
                          {"CLASSNR", entry.classnr},
                          {field, entry.code},
                          {"VERSION", entry.version}});
    }
  };
  classes(MoreArea::kCpcclass, "CPC", more.cpc_classes);
  classes(MoreArea::kIntclass, "IPC", more.int_classes);
  areas.DBSELECTAREA(MoreArea::kApplicant);
  for (const ApplicantRecord& applicant : more.applicants) {
    areas.AppendRecord({{"NR", page.key},
                        {"APPNR", applicant.appnr},
                        {"NAME", applicant.name},
                        {"CITY", applicant.city},
                        {"STATE", applicant.state},
                        {"COUNTRY", applicant.country},
                        {"TYPE", applicant.type}});
  }
  const DetailsRecord& details = more.details;
  areas.DBSELECTAREA(MoreArea::kDetails);
  areas.AppendRecord({{"NR", page.key},
                      {"FAMILYID", details.familyid},
                      {"KIND", details.kind},
                      {"PCTNR", details.pctnr},
                      {"PCTFILED", details.pctfiled},
                      {"PCT371", details.pct371},
                      {"PRIORPUB", details.priorpub}});
  if (details.claims) areas.Store("CLAIMS", *details.claims);
  if (!details.govint.empty()) areas.Store("GOVINT", details.govint);
  if (!details.parent.empty()) areas.Store("PARENT", details.parent);
  areas.DBSELECTAREA(MoreArea::kRelated);
  for (const RelatedRecord& related : more.related) {
    areas.AppendRecord({{"NR", page.key},
                        {"RELNR", related.relnr},
                        {"APPLNR", related.applnr},
                        {"FILED", related.filed},
                        {"PATNR", related.patnr},
                        {"ISSUED", related.issued},
                        {"RELATION", related.relation}});
  }
  areas.DBSELECTAREA(MoreArea::kPriority);
  for (const PriorityRecord& priority : more.priorities) {
    areas.AppendRecord({{"NR", page.key},
                        {"PRINR", priority.prinr},
                        {"DATE", priority.date},
                        {"COUNTRY", priority.country},
                        {"APPLNR", priority.applnr}});
  }
}

}  // namespace

RowLayouts TakeRowLayouts(table::WorkAreas& areas) {
  const int current = areas.current_area();
  RowLayouts layouts;
  areas.DBSELECTAREA(Area::kPatref);
  layouts.patref = areas.MakerOfCurrent();
  areas.DBSELECTAREA(current);
  return layouts;
}

void MakeRows(const RowLayouts& layouts, const PageRecords& page, MadeRows* rows) {
  rows->made = true;
  rows->patref.resize(page.patent_documents.size());
  for (size_t i = 0; i < page.patent_documents.size() && rows->made; ++i) {
    WithPatrefValues(page, page.patent_documents[i],
                     [&](std::initializer_list<table::FieldValue> values) {
                       rows->made = layouts.patref.Make(values, &rows->patref[i]);
                     });
  }
}

void CommitPage(table::WorkAreas& areas, const PageRecords& page, const RowLayouts* layouts,
                const MadeRows* rows) {
  CommitHeader(areas, page);
  CommitPeople(areas, page, page.inventors, Area::kInv, "INV", "INVNR", "NRINV", page.ti.nrinv);
  CommitPeople(areas, page, page.assignees, Area::kAss, "ASS", "ASSNR", "NRASS", page.ti.nrass);
  CommitFilingFields(areas, page);
  CommitReferences(areas, page, layouts, rows);
  areas.DBSELECTAREA(Area::kTi);
  StoreIfPresent(areas, "PRIMEX", page.ti.primex);
  StoreIfPresent(areas, "ASSEX", page.ti.assex);
  StoreIfPresent(areas, "ATTORN", page.ti.attorn);
  if (page.more) CommitMore(areas, page);
  areas.DBSELECTAREA(Area::kData);
}

}  // namespace patdb::parse
