// Two ways a page reaches the user in another form than the server sent:
// a copy that indents every line (a repository that stores pages inside
// its own markup), and a browser's saved copy, which writes every tag in
// lower case, quotes every attribute and spells out entities.  Each is
// turned back into the server's form, as page text with CR LF line ends,
// so that the readers see the lines they are made for.
#pragma once

#include <optional>
#include <string>

#include "parse/page_lines.h"

namespace patdb::layout {

// The page without the blanks that stand in front of every line with text
// below the first one; nothing when some such line starts in its first
// column.
std::optional<std::string> WithoutCommonIndent(const parse::PageLines& lines);

// A browser copy with the tags and entities that the readings rely on
// written back as the server wrote them.
std::string ServerForm(const parse::PageLines& lines);

}  // namespace patdb::layout
