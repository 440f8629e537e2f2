// The readers give the values in the form the default blocks give them on
// the pages those fit: the same cuts, the same joins of a value spread
// over lines (one blank each), the same tags removed; only where the value
// is found differs.

#include "layout/fields.h"

#include <algorithm>
#include <array>

#include "layout/no_case.h"
#include "text/strings.h"

namespace patdb::layout {
namespace {

using parse::PageLines;
using text::LTRIM;
using text::SUBSTR;
using text::TRIM;

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of a date "Month D, YYYY" that starts at `at` in line, or 0.
size_t DateLengthAt(std::string_view line, size_t at) {
  if (at > 0 && IsLetter(line[at - 1])) return 0;
  for (std::string_view month : kMonths) {
    if (line.substr(at, month.size()) != month) continue;
    size_t p = at + month.size();
    if (p >= line.size() || line[p] != ' ') return 0;
    size_t digits = 0;
    while (p + 1 + digits < line.size() && IsDigit(line[p + 1 + digits]) && digits < 3) ++digits;
    if (digits == 0 || digits > 2) return 0;
    p += 1 + digits;
    if (line.substr(p, 2) != ", ") return 0;
    p += 2;
    for (size_t k = 0; k < 4; ++k) {
      if (p + k >= line.size() || !IsDigit(line[p + k])) return 0;
    }
    p += 4;
    if (p < line.size() && IsDigit(line[p])) return 0;
    return p - at;
  }
  return 0;
}

std::optional<DateField> DateIn(std::string_view line) {
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] < 'A' || line[at] > 'S') continue;  // no month starts otherwise
    size_t length = DateLengthAt(line, at);
    if (length == 0) continue;
    std::string date(line.substr(at, length));
    return DateField{date, text::VAL(date.substr(date.size() - 4))};
  }
  return std::nullopt;
}

// A value gathered over lines up to the line holding end_tag: that line's
// text before the tag closes the value.
std::string GatherUpTo(const PageLines& lines, size_t from, std::string value,
                       std::string_view end_tag) {
  for (size_t at = from; !lines.IsPastEnd(at); ++at) {
    std::string_view line = lines.Line(at);
    bool last = ContainsNoCase(end_tag, line);
    std::string piece = LTRIM(last ? BeforeNoCase(line, end_tag) : std::string(line));
    if (!piece.empty() || !last) value += " " + piece;
    if (last) break;
  }
  return value;
}

}  // namespace

TitleField ReadTitle(const PageLines& lines) {
  size_t start = lines.Find("size=\"+1\"");
  if (lines.IsPastEnd(start)) start = lines.Find("size=+1");
  if (lines.IsPastEnd(start)) return {start, ""};
  std::string_view line = lines.Line(start);
  // Behind the end of the font tag.
  std::string tag = AfterNoCase(line, "size=");
  std::string head = SUBSTR(tag, text::AT(">", tag) + 1);
  std::string title = ContainsNoCase("</font>", head)
                          ? BeforeNoCase(head, "</font>")
                          : GatherUpTo(lines, start + 1, TRIM(head), "</font>");
  title = RemoveNoCase(LTRIM(TRIM(title)), {"<B>", "</B>", "<I>", "</I>"});
  return {start, SUBSTR(TRIM(title), 1, 254)};
}

std::optional<DateField> ReadIssueDate(const PageLines& lines, size_t title_start) {
  size_t limit = title_start;
  if (lines.IsPastEnd(limit)) limit = lines.Find("Current U.S. Class:");
  for (size_t at = limit - 1; at >= 1; --at) {
    if (std::optional<DateField> date = DateIn(lines.Line(at))) return date;
  }
  return std::nullopt;
}

std::optional<std::string> ReadAbstract(const PageLines& lines) {
  size_t heading = lines.Find(">Abstract<");
  if (lines.IsPastEnd(heading)) return std::nullopt;
  std::string rest = AfterNoCase(lines.Line(heading), ">Abstract<");
  size_t from = heading + 1;
  std::string first;
  if (ContainsNoCase("<P>", rest)) {
    // The paragraph opens on the heading line itself.
    first = AfterNoCase(rest, "<P>");
    from = heading;
  } else {
    if (lines.IsPastEnd(from)) return std::nullopt;
    std::string_view line = lines.Line(from);
    first = SUBSTR(line, text::AT(">", line) + 1);
  }
  if (ContainsNoCase("</P>", first)) return TRIM(BeforeNoCase(first, "</P>"));
  return GatherUpTo(lines, from + 1, TRIM(first), "</P>");
}

std::optional<std::string> ReadValueTwoBelow(const PageLines& lines, std::string_view label) {
  size_t at = lines.Find(label);
  if (lines.IsPastEnd(at)) return std::nullopt;
  std::string value =
      RemoveNoCase(lines.Line(lines.Skip(at, 2)), {"<B>", "</B>", "</TD>", "</TR>"});
  return LTRIM(TRIM(value));
}

std::optional<std::vector<parse::UsClassRecord>> ReadUsClassesOnLabelLine(const PageLines& lines) {
  size_t at = lines.Find("Current U.S. Class:");
  if (lines.IsPastEnd(at)) return std::nullopt;
  std::string rest = AfterNoCase(lines.Line(at), "Current U.S. Class:");
  if (!ContainsNoCase("<TD", rest)) rest = lines.Line(lines.Skip(at, 1));
  rest = RemoveNoCase(rest, {"<B>", "</B>", "<I>", "</I>", "</TD>", "</TR>"});
  std::vector<parse::UsClassRecord> classes;
  int64_t number = 1;
  for (size_t begin = 0; begin <= rest.size();) {
    size_t end = std::min(rest.find(';', begin), rest.size());
    std::string piece = rest.substr(begin, end - begin);
    piece = LTRIM(TRIM(SUBSTR(piece, text::RAT(">", piece) + 1)));
    if (!piece.empty()) classes.push_back({SUBSTR(piece, 1, 60), number++});
    begin = end + 1;
  }
  return classes;
}

std::optional<std::string> ReadInternationalClass(const PageLines& lines) {
  size_t at = lines.Find("International Class:");
  if (lines.IsPastEnd(at)) return std::nullopt;
  auto clean = [](std::string value) {
    value = RemoveNoCase(value, {"<B>", "</B>", "</TD>", "</TR>"});
    return LTRIM(TRIM(text::STRTRAN(value, "&nbsp", " ")));
  };
  std::string_view line = lines.Line(lines.Skip(at, 1));
  std::string value = clean(SUBSTR(line, text::AT(">", line) + 1));
  // A cell that opens on a line of its own has its value on the next.
  if (value.empty() && !ContainsNoCase("</TD>", line))
    value = clean(std::string(lines.Line(lines.Skip(at, 2))));
  return SUBSTR(value, 1, 254);
}

std::optional<std::string> ReadNameBehindLabel(const PageLines& lines, std::string_view label) {
  // The label as the site writes it; the italic tag in either case.
  size_t at = lines.Find(label, [](std::string_view line) { return ContainsNoCase("</I>", line); });
  if (lines.IsPastEnd(at)) return std::nullopt;
  std::string name = AfterNoCase(AfterNoCase(lines.Line(at), label), "</I>");
  return LTRIM(TRIM(RemoveNoCase(name, {"<coma>"})));
}

}  // namespace patdb::layout
