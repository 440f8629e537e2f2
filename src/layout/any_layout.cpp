/*
 * Undoes a shared indent, recognises the layout from the resulting lines and hands them to that
 * layout's reader; the overload for raw text only splits it into lines first.
 */
#include "layout/any_layout.h"

#include <optional>
#include <utility>

#include "layout/page_form.h"
#include "layout/readers.h"
#include "layout/recognise.h"

namespace patdb::layout {
namespace {

parse::PageRecords ReadInServerForm(const parse::PageLines& lines, std::string_view page_key) {
  switch (Recognise(lines)) {
    case Layout::k2006:
      return Read2006(lines, page_key);
    case Layout::k2015:
      return Read2015(lines, page_key);
    case Layout::kBrowserCopy:
      // Rewritten only after recognition, since ServerForm changes the lower-case title tag that
      // can mark a browser copy.
      return ReadBrowserCopy(parse::PageLines(ServerForm(lines)), page_key);
    case Layout::k2010:
      // Leaves the switch for the 2010 reading, which also serves as the function's final return.
      break;
  }
  return Read2010(lines, page_key);
}

}  // namespace

parse::PageRecords ReadAnyLayout(const parse::PageLines& lines, std::string_view page_key) {
  if (std::optional<std::string> text = WithoutCommonIndent(lines)) {
    return ReadInServerForm(parse::PageLines(std::move(*text)), page_key);
  }
  return ReadInServerForm(lines, page_key);
}

parse::PageRecords ReadAnyLayout(std::string page_text, std::string_view page_key) {
  return ReadAnyLayout(parse::PageLines(std::move(page_text)), page_key);
}

}  // namespace patdb::layout
