// The reading of any layout goes in three steps: the page is put into
// the form its layout's reading expects (an indented copy without its
// indent, the search system's marks gone, a browser copy in the server's
// spelling); the layout's reading gives the records of the default
// tables, and ReadMore what else the page holds; last, every text field
// is made plain text, without the tags and entities a cut may have kept.

#include "layout/any_layout.h"

#include <optional>
#include <utility>

#include "layout/html_text.h"
#include "layout/more_fields.h"
#include "layout/page_form.h"
#include "layout/readers.h"
#include "layout/recognise.h"
#include "parse/page_charset.h"

namespace patdb::layout {
namespace {

using schema::Charset;

parse::PageRecords ReadInServerForm(const parse::PageLines& lines, std::string_view page_key,
                                    Charset charset) {
  parse::PageRecords records;
  const parse::PageLines* server = &lines;
  std::optional<parse::PageLines> respelled;
  switch (Recognise(lines)) {
    case Layout::k2006:
      records = Read2006(lines, page_key);
      break;
    case Layout::k2015:
      records = Read2015(lines, page_key);
      break;
    case Layout::kBrowserCopy:
      respelled.emplace(ServerForm(lines));
      server = &*respelled;
      records = ReadBrowserCopy(*server, page_key);
      break;
    case Layout::k2010:
      records = Read2010(lines, page_key);
      break;
  }
  records.other_references = ReadOtherReferences(*server, charset);
  records.more = ReadMore(*server, records.ti.patnr, charset);
  return records;
}

void Plain(std::string& value, Charset charset) { value = WithoutMarkup(value, charset); }

void Plain(std::optional<std::string>& value, Charset charset) {
  if (value) Plain(*value, charset);
}

// Every text of the default tables as plain text.
void MakePlain(parse::PageRecords& records, Charset charset) {
  parse::TiRecord& ti = records.ti;
  for (std::string* value : {&ti.patnr, &ti.date, &ti.title}) Plain(*value, charset);
  for (std::optional<std::string>* value : {&ti.abstract, &ti.applnr, &ti.filed, &ti.intclass,
                                            &ti.fields, &ti.primex, &ti.assex, &ti.attorn}) {
    Plain(*value, charset);
  }
  for (auto* people : {&records.inventors, &records.assignees}) {
    for (parse::PersonRecord& person : *people) {
      for (std::string* value : {&person.name, &person.city, &person.state, &person.country}) {
        Plain(*value, charset);
      }
    }
  }
  for (parse::UsClassRecord& us_class : records.us_classes) Plain(us_class.usclass, charset);
  for (parse::PatentDocumentRecord& document : records.patent_documents) {
    for (std::string* value : {&document.patnr, &document.date, &document.name}) {
      Plain(*value, charset);
    }
  }
}

Charset CharsetOf(const parse::PageLines& lines) {
  parse::CharsetScan scan;
  for (size_t at = 1; at <= lines.count(); ++at) scan.Add(lines.Line(at));
  return scan.Result();
}

parse::PageRecords ReadUnmarked(const parse::PageLines& lines, std::string_view page_key,
                                Charset charset) {
  if (std::optional<std::string> text = WithoutSearchMarks(lines)) {
    return ReadInServerForm(parse::PageLines(std::move(*text)), page_key, charset);
  }
  return ReadInServerForm(lines, page_key, charset);
}

parse::PageRecords ReadWithCharset(const parse::PageLines& lines, std::string_view page_key,
                                   Charset charset) {
  parse::PageRecords records;
  if (std::optional<std::string> text = WithoutCommonIndent(lines)) {
    records = ReadUnmarked(parse::PageLines(std::move(*text)), page_key, charset);
  } else {
    records = ReadUnmarked(lines, page_key, charset);
  }
  MakePlain(records, charset);
  return records;
}

}  // namespace

parse::PageRecords ReadAnyLayout(const parse::PageLines& lines, std::string_view page_key) {
  return ReadWithCharset(lines, page_key, CharsetOf(lines));
}

parse::PageRecords ReadAnyLayout(std::string page_text, std::string_view page_key) {
  const Charset charset = parse::PageCharset(page_text);
  parse::PageRecords records =
      ReadWithCharset(parse::PageLines(std::move(page_text)), page_key, charset);
  records.charset = charset;
  return records;
}

}  // namespace patdb::layout
