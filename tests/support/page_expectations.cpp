/*
 * Checks the records of a page against expectations kept as lines of text. ReadExpectations splits
 * a file into page, field and value; Mismatch then renders the named field as text and compares it
 * whole, by its beginning or by its end. The rendering asks Value first and MoreValue second, and
 * an empty optional from both means that the name is unknown, whereas a known field without
 * content gives "". Callers pair each expectation's page with the right records themselves, as
 * Mismatch does not look at the page.
 */
#include "support/page_expectations.h"

#include <fstream>
#include <map>
#include <sstream>

#include "text/strings.h"

namespace patdb::test_support {
namespace {

// The cut comes before the trim, so blanks that the cut leaves at the end go too: "ab  cd" at
// width 4 becomes "ab  " and then "ab". SUBSTR counts from 1.
std::string AsTable(std::string_view value, int64_t width) {
  return text::TRIM(text::SUBSTR(value, 1, width));
}

std::string Number(const text::Number& n) { return std::to_string(n.AsInteger()); }

std::string Person(const parse::PersonRecord& p) {
  return AsTable(p.name, 160) + "|" + AsTable(p.city, 60) + "|" + AsTable(p.state, 2) + "|" +
         AsTable(p.country, 2);
}

std::string Document(const parse::PatentDocumentRecord& d) {
  return AsTable(d.patnr, 25) + "|" + AsTable(d.date, 30) + "|" + AsTable(d.name, 50);
}

// A missing value and a blank one both come out as "", so an expectation cannot tell them apart.
std::string Optional(const std::optional<std::string>& value, int64_t width) {
  return value ? AsTable(*value, width) : "";
}

// Returns nullopt only for a name that is not handled here, which lets Value go on to the row
// fields. A field that is known but empty must therefore return "".
std::optional<std::string> TiField(const parse::TiRecord& ti, const std::string& name) {
  if (name == "PATNR") return AsTable(ti.patnr, 25);
  if (name == "TI") return AsTable(ti.title, 254);
  if (name == "DATE") return AsTable(ti.date, 40);
  if (name == "YEAR") return Number(ti.year);
  // The default form keeps the blank that may open the paragraph.
  if (name == "ABS") return ti.abstract ? text::LTRIM(text::TRIM(*ti.abstract)) : "";
  // The map holds pointers into ti, so the texts are not copied; it lives only for this call,
  // while ti is still there. The number beside each pointer is the width the text is cut to.
  const std::map<std::string, std::pair<const std::optional<std::string>*, int64_t>> texts = {
      {"APPLNR", {&ti.applnr, 10}},      {"FILED", {&ti.filed, 18}},
      {"INTCLASS", {&ti.intclass, 254}}, {"FIELDS", {&ti.fields, 254}},
      {"PRIMEX", {&ti.primex, 50}},      {"ASSEX", {&ti.assex, 50}},
      {"ATTORN", {&ti.attorn, 80}}};
  auto found = texts.find(name);
  if (found == texts.end()) return std::nullopt;
  return Optional(*found->second.first, found->second.second);
}

// Row n (from 1) of rows, or "" past the last.
template <typename Row, typename Show>
std::string Nth(const std::vector<Row>& rows, const std::string& n, Show show) {
  // "last" on an empty list gives 0, which the range test below turns into "", just as for a row
  // past the end. Any other n must start with a number, since std::stoul throws when it finds
  // none.
  size_t at = n == "last" ? rows.size() : static_cast<size_t>(std::stoul(n));
  return at >= 1 && at <= rows.size() ? show(rows[at - 1]) : "";
}

std::vector<parse::PatentDocumentRecord> Documents(const parse::PageRecords& r, bool us) {
  std::vector<parse::PatentDocumentRecord> rows;
  for (const auto& d : r.patent_documents) {
    if ((d.us == "Y") == us) rows.push_back(d);
  }
  return rows;
}

// Resolves a name in three steps: a field of the main record, a row count, then a single row.
// Names are case-sensitive: USCLASS is the joined text and usclass the number of rows.
std::optional<std::string> Value(const parse::PageRecords& r, const std::string& field) {
  if (std::optional<std::string> ti = TiField(r.ti, field)) return ti;
  if (field == "USCLASS") {
    std::string all;
    for (const auto& c : r.us_classes) all += (all.empty() ? "" : "; ") + AsTable(c.usclass, 60);
    return all;
  }
  // Without a dot, rfind gives npos, and both head and tail become the whole field. With
  // "patref.us.2" the last dot splits it into "patref.us" and "2".
  std::string head = field.substr(0, field.rfind('.'));
  std::string tail = field.substr(field.rfind('.') + 1);
  // "patref.us" has a dot but asks for a count, so its tail has to be told apart from a row
  // number. Without this test "us" would reach Nth and std::stoul would throw.
  bool counted = field.find('.') == std::string::npos || tail == "us" || tail == "foreign";
  if (counted) {
    if (field == "inv") return std::to_string(r.inventors.size());
    if (field == "ass") return std::to_string(r.assignees.size());
    if (field == "usclass") return std::to_string(r.us_classes.size());
    if (field == "litref") return std::to_string(r.other_references.size());
    if (field == "patref.us") return std::to_string(Documents(r, true).size());
    if (field == "patref.foreign") return std::to_string(Documents(r, false).size());
    return std::nullopt;
  }
  if (head == "inv") return Nth(r.inventors, tail, Person);
  if (head == "ass") return Nth(r.assignees, tail, Person);
  if (head == "patref.us") return Nth(Documents(r, true), tail, Document);
  if (head == "patref.foreign") return Nth(Documents(r, false), tail, Document);
  if (head == "litref") {
    return Nth(r.other_references, tail,
               [](const parse::OtherReferenceRecord& o) { return text::TRIM(o.ref); });
  }
  return std::nullopt;
}

// This and the three functions after it join the texts as the record holds them, without the cut
// and trim of AsTable.
std::string Class(const parse::ClassEntry& c) { return c.code + "|" + c.version; }

std::string Applicant(const parse::ApplicantRecord& a) {
  return a.name + "|" + a.city + "|" + a.state + "|" + a.country + "|" + a.type;
}

std::string Related(const parse::RelatedRecord& r) {
  return r.applnr + "|" + r.filed + "|" + r.patnr + "|" + r.issued + "|" + r.relation;
}

std::string Priority(const parse::PriorityRecord& p) {
  return p.date + "|" + p.country + "|" + p.applnr;
}

// The fields and rows of the tables only --any-layout writes.
std::optional<std::string> MoreValue(const parse::PageRecords& r, const std::string& field) {
  // Pages read without the extra tables have no such records, so every one of these names is then
  // reported as unknown instead of matching an empty text.
  if (!r.more) return std::nullopt;
  const parse::MoreRecords& m = *r.more;
  const parse::DetailsRecord& d = m.details;
  const std::map<std::string, const std::string*> details = {
      {"FAMILYID", &d.familyid}, {"KIND", &d.kind},     {"PCTNR", &d.pctnr},
      {"PCTFILED", &d.pctfiled}, {"PCT371", &d.pct371}, {"PRIORPUB", &d.priorpub},
      {"GOVINT", &d.govint},     {"PARENT", &d.parent}};
  if (auto found = details.find(field); found != details.end()) return *found->second;
  if (field == "CLAIMS") return d.claims ? Number(*d.claims) : "";
  if (field == "cpcclass") return std::to_string(m.cpc_classes.size());
  if (field == "intclass") return std::to_string(m.int_classes.size());
  if (field == "applicant") return std::to_string(m.applicants.size());
  if (field == "related") return std::to_string(m.related.size());
  if (field == "priority") return std::to_string(m.priorities.size());
  const size_t dot = field.rfind('.');
  // A dotless name that was not matched above is unknown; stopping here keeps the substr calls
  // below from working on npos.
  if (dot == std::string::npos) return std::nullopt;
  const std::string head = field.substr(0, dot);
  const std::string tail = field.substr(dot + 1);
  if (head == "cpcclass") return Nth(m.cpc_classes, tail, Class);
  if (head == "intclass") return Nth(m.int_classes, tail, Class);
  if (head == "applicant") return Nth(m.applicants, tail, Applicant);
  if (head == "related") return Nth(m.related, tail, Related);
  if (head == "priority") return Nth(m.priorities, tail, Priority);
  return std::nullopt;
}

}  // namespace

// Skipped lines still advance the number, so Expectation::line matches what an editor shows. A
// file that cannot be opened gives an empty list, not an error.
std::vector<Expectation> ReadExpectations(const std::string& path) {
  std::vector<Expectation> all;
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find('\t');
    // Only the first two tabs separate, so a value may contain tabs itself. With no first tab the
    // search is skipped, because npos + 1 would wrap to 0.
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    Expectation e;
    e.line = number;
    e.page = line.substr(0, first);
    // When the second tab is missing the length is huge, and substr cuts it to the end of the
    // line. The value is then "".
    e.field = first == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
    e.value = second == std::string::npos ? "" : line.substr(second + 1);
    all.push_back(e);
  }
  return all;
}

// The result carries a value on every mismatch, even when that value is "" because the page's
// field is empty. Test whether the optional is set, not whether its text is empty.
std::optional<std::string> Mismatch(const parse::PageRecords& records,
                                    const Expectation& expected) {
  std::string field = expected.field;
  char mode = field.empty() ? ' ' : field.back();
  // The mark is not part of the name and must go before the lookup. The message for an unknown
  // field still shows the name as written.
  if (mode == '^' || mode == '$') field.pop_back();
  std::optional<std::string> actual = Value(records, field);
  if (!actual) actual = MoreValue(records, field);
  if (!actual) return "no such field: " + expected.field;
  const std::string& want = expected.value;
  // For "$" the size test has to come first: if the text were shorter than want, the subtraction
  // would wrap and compare would throw. For "^" compare copes with a short text by itself. An
  // empty want matches any text in both modes.
  bool ok = mode == '^' ? actual->compare(0, want.size(), want) == 0
            : mode == '$'
                ? actual->size() >= want.size() &&
                      actual->compare(actual->size() - want.size(), want.size(), want) == 0
                : *actual == want;
  if (ok) return std::nullopt;
  return *actual;
}

}  // namespace patdb::test_support
