// What each layout reads anew, beside the default blocks:
//
//   field                        2006  2010  2015 and browser copies
//   DATE, YEAR                    x           x
//   TI                                        x
//   ABS                           x           x
//   APPLNR, FILED, usclass,                   x
//   INTCLASS
//   PRIMEX, ASSEX                             x
//   ATTORN                        c     c     x
//
// c: the default's attorney without the "<coma>" tags that the site puts
// in front of the name.

#include "layout/readers.h"

#include "layout/fields.h"
#include "layout/no_case.h"
#include "parse/read_page.h"
#include "text/strings.h"

namespace patdb::layout {
namespace {

using parse::PageLines;
using parse::PageRecords;

// The default reading takes the attorney's line behind its "</I>" but
// keeps the tags that follow.
void CleanAttorney(parse::TiRecord& ti) {
  if (ti.attorn) ti.attorn = text::LTRIM(RemoveNoCase(*ti.attorn, {"<coma>"}));
}

void ReadPeopleOfTheOffice(const PageLines& lines, parse::TiRecord& ti) {
  ti.primex = ReadNameBehindLabel(lines, "Primary Examiner");
  ti.assex = ReadNameBehindLabel(lines, "Assistant Examiner");
  ti.attorn = ReadNameBehindLabel(lines, "Attorney");
}

void ReadDateAndAbstract(const PageLines& lines, size_t title_start, parse::TiRecord& ti) {
  std::optional<DateField> date = ReadIssueDate(lines, title_start);
  ti.date = date ? date->date : "";
  ti.year = date ? date->year : text::Number(0);
  ti.abstract = ReadAbstract(lines);
}

void ReadHeader(const PageLines& lines, parse::TiRecord& ti) {
  TitleField title = ReadTitle(lines);
  ti.title = title.text;
  ReadDateAndAbstract(lines, title.start, ti);
}

}  // namespace

PageRecords Read2010(const PageLines& lines, std::string_view page_key) {
  PageRecords records = parse::ReadPage(lines, page_key);
  CleanAttorney(records.ti);
  return records;
}

PageRecords Read2006(const PageLines& lines, std::string_view page_key) {
  PageRecords records = Read2010(lines, page_key);
  ReadDateAndAbstract(lines, ReadTitle(lines).start, records.ti);
  return records;
}

PageRecords Read2015(const PageLines& lines, std::string_view page_key) {
  PageRecords records = Read2010(lines, page_key);
  parse::TiRecord& ti = records.ti;
  ReadHeader(lines, ti);
  ReadPeopleOfTheOffice(lines, ti);
  ti.applnr = ReadValueTwoBelow(lines, "Appl. No.:");
  ti.filed = ReadValueTwoBelow(lines, "Filed:");
  ti.intclass = ReadInternationalClass(lines);
  if (auto classes = ReadUsClassesOnLabelLine(lines)) records.us_classes = std::move(*classes);
  return records;
}

// A browser saves a page of any year.  Put back into the server's form it
// reads as a 2015-2022 page: the readers of that layout find each field by
// its label or its form, wherever the page's year put it.
PageRecords ReadBrowserCopy(const PageLines& lines, std::string_view page_key) {
  return Read2015(lines, page_key);
}

}  // namespace patdb::layout
