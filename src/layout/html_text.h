// Markup out of the values a reading cuts from a page: the tags, the
// entities, and the marks the search system put around the words a search
// hit.  The readings cut values by the page's own tags; these helpers
// make plain text of what they cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/page_lines.h"
#include "schema/run_record.h"

namespace patdb::layout {

// The text without tags (a "<" followed by a letter, "/" or "!", up to
// the next ">") and with the entities written out: &amp; &lt; &gt; &quot;
// &apos; &nbsp (with or without its ";") and numeric ones.  A numeric
// entity above 127 is written in the page's character set, or left as it
// stands where latin-1 has no such letter.  Blanks are left as they are.
std::string WithoutMarkup(std::string_view text, schema::Charset charset);

// The same with every run of blanks, tabs and line ends made one blank,
// and none at either end: the text of a table cell.
std::string CellText(std::string_view html, schema::Charset charset);

// The page's text without the search system's marks: the anchors
// <A Name=h1 HREF=#h0></A> and <A HREF=#h2></A> that link the hits, and
// <B><I>...</I></B> around a hit (its text kept), on every line that
// holds a hit.  Nothing when the page has no hit.
std::optional<std::string> WithoutSearchMarks(const parse::PageLines& lines);

// Where a tag ("<BR>", "</TD>": it begins with "<") first stands in text,
// letter case ignored: a position from 1, 0 for none, as AtNoCase.
int64_t AtTag(std::string_view tag, std::string_view text);

// The rows of an HTML table up to its </TABLE>, each the raw HTML of its
// cells: the text behind each <TD ...> up to its </TD> or the next cell,
// heading or row.  Cells of <TH> are not taken: they are headings.
std::vector<std::vector<std::string>> TableCells(std::string_view html);

}  // namespace patdb::layout
