// Which layout a saved page is in, told from the page itself.
//
// The full-text site changed its page layout over the years, and a page a
// browser saved ("save page, complete") is written anew by the browser:
//
//   2006-2009     upper-case tags; the issue date two lines above the
//                 title; the abstract on the line of its heading.
//   2010-2014     the layout the default reading is made for.
//   2015-2022     <FONT size="+1"> title, lower-case <b>, <i> and </p>,
//                 the US classes on the line of their label.
//   browser copy  every tag in lower case, attributes quoted, a "saved
//                 from url" comment.
#pragma once

#include <string_view>

#include "parse/page_lines.h"

namespace patdb::layout {

enum class Layout { k2006, k2010, k2015, kBrowserCopy };

// The layout's name for messages and tests: "2006-2009", ...
std::string_view LayoutName(Layout layout);

// Looks at the title's tag, the letter case of the tags, and where the
// abstract and the US classes stand.  A page that shows none of the
// marks of another layout is read as 2010-2014, the default's own.
Layout Recognise(const parse::PageLines& lines);

}  // namespace patdb::layout
