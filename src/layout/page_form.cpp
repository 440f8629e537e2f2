#include "layout/page_form.h"

#include <array>
#include <string_view>
#include <utility>

#include "text/strings.h"

namespace patdb::layout {
namespace {

// The browser's spelling and the server's, in the order they are undone:
// a cell that opens behind a closed one carries the unquoted alignment
// that marks a foreign document's number; the browser closes the stray
// <align=left> of the reference list, which the server never did.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kServerSpelling = {{
    {"</td><td align=\"left\">", "</TD><TD align=left>"},
    {"</align=left>", ""},
    {"<td", "<TD"},
    {"<tr>", "<TR>"},
    {"<title>", "<TITLE>"},
    {"</title>", "</TITLE>"},
    {"<b>", "<B>"},
    {"</b>", "</B>"},
    {"<i>", "<I>"},
    {"</i>", "</I>"},
    {"<br>", "<BR>"},
    {"</td>", "</TD>"},
    {"</tr>", "</TR>"},
    {"</p>", "</P>"},
    {"&nbsp;", "&nbsp"},
    {"&amp;", "&"},
}};

size_t LeadingBlanks(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

}  // namespace

std::optional<std::string> WithoutCommonIndent(const parse::PageLines& lines) {
  // Such a copy leaves its first line with text (<HTML>) where it was.
  size_t first = 1;
  while (first <= lines.count() && lines.Line(first).empty()) ++first;
  size_t indent = std::string::npos;
  for (size_t at = first + 1; at <= lines.count() && indent > 0; ++at) {
    std::string_view line = lines.Line(at);
    if (!line.empty()) indent = std::min(indent, LeadingBlanks(line));
  }
  if (indent == 0 || indent == std::string::npos) return std::nullopt;
  std::string text;
  for (size_t at = 1; at <= lines.count(); ++at) {
    std::string_view line = lines.Line(at);
    if (at > first) line.remove_prefix(std::min(indent, line.size()));
    text.append(line).append("\r\n");
  }
  return text;
}

std::string ServerForm(const parse::PageLines& lines) {
  std::string text;
  for (size_t at = 1; at <= lines.count(); ++at) {
    std::string line(lines.Line(at));
    for (const auto& [browser, server] : kServerSpelling)
      line = text::STRTRAN(line, browser, server);
    text.append(line).append("\r\n");
  }
  return text;
}

}  // namespace patdb::layout
