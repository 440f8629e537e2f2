#include "layout/recognise.h"

#include "layout/no_case.h"
#include "text/strings.h"

namespace patdb::layout {
namespace {

// A browser writes its comment and the page title at the top.
bool NearTheTop(const parse::PageLines& lines, std::string_view marker) {
  constexpr size_t kTop = 20;
  for (size_t at = 1; at <= lines.count() && at <= kTop; ++at) {
    if (text::Contains(marker, lines.Line(at))) return true;
  }
  return false;
}

}  // namespace

std::string_view LayoutName(Layout layout) {
  // In the order of the enumeration.
  constexpr std::string_view kNames[] = {"2006-2009", "2010-2014", "2015-2022", "browser copy"};
  return kNames[static_cast<size_t>(layout)];
}

Layout Recognise(const parse::PageLines& lines) {
  // The server always wrote its title tag in upper case; a browser lowers
  // it and leaves a comment naming where it saved the page from.
  if (NearTheTop(lines, "<!-- saved from url=") || NearTheTop(lines, "<title>")) {
    return Layout::kBrowserCopy;
  }
  // From 2015 on the title's font tag is upper case; a grant without a
  // title shows the layout by its US classes, which from 2015 on follow
  // their label in the next cell of the same line.
  size_t title = lines.Find("size=\"+1\"");
  if (!lines.IsPastEnd(title)) {
    if (text::Contains("<FONT size=", lines.Line(title))) return Layout::k2015;
  } else {
    size_t classes = lines.Find("Current U.S. Class:");
    if (!lines.IsPastEnd(classes) &&
        ContainsNoCase("<TD", AfterNoCase(lines.Line(classes), "Current U.S. Class:"))) {
      return Layout::k2015;
    }
  }
  // Up to 2009 the abstract's paragraph stands on the heading's line.
  size_t heading = lines.Find(">Abstract<");
  if (!lines.IsPastEnd(heading) &&
      ContainsNoCase("<P>", AfterNoCase(lines.Line(heading), ">Abstract<"))) {
    return Layout::k2006;
  }
  return Layout::k2010;
}

}  // namespace patdb::layout
