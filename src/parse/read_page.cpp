/*
 * Builds a page's records by running each block over the same read-only lines. The text overload
 * works out the character set, splits the text and passes the lines to the other overload.
 */
#include "parse/read_page.h"

#include <utility>

#include "parse/assignees.h"
#include "parse/filing_fields.h"
#include "parse/header_fields.h"
#include "parse/inventors.h"
#include "parse/page_charset.h"
#include "parse/references.h"

namespace patdb::parse {

PageRecords ReadPage(const PageLines& lines, std::string_view page_key) {
  PageRecords page;
  page.key = std::string(page_key);
  TiRecord& ti = page.ti;
  ti.patnr = PatentNumber(lines);
  IssueDate issued = ReadIssueDate(lines);
  ti.date = std::move(issued.date);
  ti.year = issued.year;
  ti.title = Title(lines);
  ti.abstract = Abstract(lines);
  if (auto inventors = Inventors(lines)) {
    // Counted before the next line moves the list out; without a list the field stays absent, not
    // 0.
    ti.nrinv = text::Number(inventors->size());
    page.inventors = std::move(*inventors);
  }
  if (auto assignees = Assignees(lines)) {
    // Taken from the block's own groups value, not from the list's length.
    ti.nrass = assignees->groups;
    page.assignees = std::move(assignees->assignees);
  }
  ti.applnr = ApplicationNumber(lines);
  ti.filed = FilingDate(lines);
  page.us_classes = UsClasses(lines);
  ti.intclass = InternationalClass(lines);
  ti.fields = FieldOfSearch(lines);
  page.patent_documents = UsPatentDocuments(lines);
  // Appended after the US documents, so REFNR runs 1, 2, then 1001, 1002.
  for (PatentDocumentRecord& foreign : ForeignPatentDocuments(lines)) {
    page.patent_documents.push_back(std::move(foreign));
  }
  page.other_references = OtherReferences(lines);
  ti.primex = PrimaryExaminer(lines);
  ti.assex = AssistantExaminer(lines);
  ti.attorn = Attorney(lines);
  return page;
}

PageRecords ReadPage(std::string page_text, std::string_view page_key) {
  // Must come first: the next line moves the text away.
  const schema::Charset charset = PageCharset(page_text);
  PageRecords records = ReadPage(PageLines(std::move(page_text)), page_key);
  records.charset = charset;
  return records;
}

}  // namespace patdb::parse
