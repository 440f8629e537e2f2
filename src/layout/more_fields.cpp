#include "layout/more_fields.h"

#include <algorithm>
#include <optional>
#include <string>

#include "layout/html_text.h"
#include "layout/no_case.h"
#include "text/strings.h"

namespace patdb::layout {
namespace {

using parse::PageLines;
using schema::Charset;

constexpr size_t kNoEnd = std::string::npos;

// The text from `first` (a piece of line `from`) up to the first line,
// that one included, holding end_tag (letter case ignored), before the
// tag; lines joined with a line end.  Up to the end of the page without
// one.
std::string GatherTo(const PageLines& lines, size_t from, std::string_view first,
                     std::string_view end_tag) {
  std::string text;
  std::string_view line = first;
  for (size_t at = from; !lines.IsPastEnd(at); line = lines.Line(++at)) {
    const int64_t end = AtTag(end_tag, line);
    if (end > 0) {
      text.append(line.substr(0, static_cast<size_t>(end - 1)));
      break;
    }
    text.append(line).append("\n");
  }
  return text;
}

// The lines a block is looked for in: [from, to).  The blocks of the
// page's head (classes, applicants, PCT, related documents) stand above
// the references, and the texts of government interest and parent case
// above the claims, so that their search need not go through the long
// description of every page that lacks them.
struct Region {
  size_t from = 1;
  size_t to = 0;
};

// The first line in the region holding marker; past the end when none does.
size_t FindIn(const PageLines& lines, std::string_view marker, Region region) {
  for (size_t at = region.from; at < region.to && !lines.IsPastEnd(at); ++at) {
    if (lines.Line(at).find(marker) != std::string_view::npos) return at;
  }
  return lines.past_end();
}

// The text behind the first line in the region that holds marker, up to
// end_tag.
std::optional<std::string> Block(const PageLines& lines, std::string_view marker,
                                 std::string_view end_tag, Region region) {
  const size_t at = FindIn(lines, marker, region);
  if (lines.IsPastEnd(at)) return std::nullopt;
  const std::string_view line = lines.Line(at);
  return GatherTo(lines, at, line.substr(line.find(marker) + marker.size()), end_tag);
}

// The value of a labelled row ("Family ID:", "PCT Filed:"): the cell
// text behind the label up to the end of its row.
std::string RowValue(const PageLines& lines, size_t at, std::string_view label, Charset charset) {
  if (lines.IsPastEnd(at)) return "";
  const std::string_view line = lines.Line(at);
  const std::string text =
      GatherTo(lines, at, line.substr(line.find(label) + label.size()), "</TR>");
  return CellText(text, charset);
}

std::string RowValue(const PageLines& lines, std::string_view label, Charset charset,
                     Region region) {
  return RowValue(lines, FindIn(lines, label, region), label, charset);
}

// The paragraphs of a text section under its heading ("Parent Case
// Text"), up to the rule that closes it, one line each.
std::string SectionText(const PageLines& lines, std::string_view heading, Charset charset,
                        Region region) {
  size_t at = FindIn(lines, heading, region);
  while (!lines.IsPastEnd(at) && !ContainsNoCase("<CENTER>", lines.Line(at))) {
    at = FindIn(lines, heading, {at + 1, region.to});
  }
  if (lines.IsPastEnd(at)) return "";
  // The heading is followed by a rule of its own line.
  size_t from = at + 1;
  if (ContainsNoCase("<HR>", lines.Line(from))) ++from;
  const std::string text = GatherTo(lines, from, lines.Line(from), "<HR");
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const int64_t br = AtTag("<BR>", rest);
    const size_t end = br > 0 ? static_cast<size_t>(br - 1) : rest.size();
    const std::string paragraph = CellText(rest.substr(0, end), charset);
    if (!paragraph.empty()) out += (out.empty() ? "" : "\r\n") + paragraph;
    rest.remove_prefix(br > 0 ? end + 4 : rest.size());
  }
  return out;
}

// The values of one applicant cell, one for each "<BR>" in it.
std::vector<std::string> CellValues(std::string_view cell, Charset charset) {
  std::vector<std::string> values;
  int64_t br = AtTag("<BR>", cell);
  if (br == 0) return values;
  std::string_view rest = cell.substr(static_cast<size_t>(br - 1) + 4);
  for (;;) {
    br = AtTag("<BR>", rest);
    const size_t end = br > 0 ? static_cast<size_t>(br - 1) : rest.size();
    values.push_back(CellText(rest.substr(0, end), charset));
    if (br == 0) return values;
    rest.remove_prefix(end + 4);
  }
}

std::vector<parse::ApplicantRecord> ReadApplicants(const PageLines& lines, Charset charset,
                                                   Region head) {
  std::vector<parse::ApplicantRecord> applicants;
  std::optional<std::string> html = Block(lines, "Applicant:", "</TABLE>", head);
  if (!html) return applicants;
  for (const auto& row : TableCells(*html)) {
    if (row.empty()) continue;
    std::vector<std::vector<std::string>> columns;
    for (const std::string& cell : row) columns.push_back(CellValues(cell, charset));
    auto value = [&](size_t column, size_t i) {
      return column < columns.size() && i < columns[column].size() ? columns[column][i] : "";
    };
    for (size_t i = 0; i < columns[0].size(); ++i) {
      parse::ApplicantRecord applicant;
      applicant.appnr = static_cast<int64_t>(applicants.size() + 1);
      applicant.name = value(0, i);
      applicant.city = value(1, i);
      applicant.state = value(2, i) == "N/A" ? "" : value(2, i);
      applicant.country = value(3, i);
      applicant.type = value(4, i);
      if (!applicant.name.empty()) applicants.push_back(std::move(applicant));
    }
  }
  return applicants;
}

// The cells of a table under a heading, as text.
std::vector<std::vector<std::string>> TableUnder(const PageLines& lines, std::string_view heading,
                                                 Charset charset, Region head) {
  std::vector<std::vector<std::string>> rows;
  std::optional<std::string> html = Block(lines, heading, "</TABLE>", head);
  if (!html) return rows;
  for (const auto& cells : TableCells(*html)) {
    std::vector<std::string> row;
    for (const std::string& cell : cells) row.push_back(CellText(cell, charset));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<parse::RelatedRecord> ReadRelated(const PageLines& lines, Charset charset,
                                              Region head) {
  std::vector<parse::RelatedRecord> related;
  for (const auto& row : TableUnder(lines, "Related U.S. Patent Documents", charset, head)) {
    // Before 2013 the headings stand in <TD> cells too.
    if (row.size() < 5 || row[1].empty() || row[1] == "Application Number") continue;
    parse::RelatedRecord record;
    record.relnr = static_cast<int64_t>(related.size() + 1);
    record.relation = row[0];
    if (!record.relation.empty() && record.relation.back() == ':') record.relation.pop_back();
    record.applnr = row[1];
    record.filed = row[2];
    record.patnr = row[3];
    record.issued = row[4];
    related.push_back(std::move(record));
  }
  return related;
}

std::vector<parse::PriorityRecord> ReadPriorities(const PageLines& lines, Charset charset,
                                                  Region head) {
  std::vector<parse::PriorityRecord> priorities;
  for (const auto& row : TableUnder(lines, "Foreign Application Priority Data", charset, head)) {
    if (row.empty() || row[0].empty()) continue;
    parse::PriorityRecord record;
    record.prinr = static_cast<int64_t>(priorities.size() + 1);
    // "Feb 27, 2004 [JP]"
    const std::string& first = row[0];
    const size_t open = first.find('[');
    const size_t close = first.find(']', open == kNoEnd ? 0 : open);
    record.date = text::TRIM(first.substr(0, open));
    if (open != kNoEnd && close != kNoEnd)
      record.country = first.substr(open + 1, close - open - 1);
    for (size_t i = 1; i < row.size(); ++i) {
      if (!row[i].empty()) record.applnr = row[i];
    }
    priorities.push_back(std::move(record));
  }
  return priorities;
}

// "US 20090199676 A1; Aug 13, 2009", the first row of the table.
std::string ReadPriorPublication(const PageLines& lines, Charset charset, Region head) {
  for (const auto& row : TableUnder(lines, "Prior Publication Data", charset, head)) {
    if (row.size() < 3 || row[1].empty()) continue;
    return row[2].empty() ? row[1] : row[1] + "; " + row[2];
  }
  return "";
}

// The section of the claims: from behind its heading to the rule that
// ends it.
std::optional<std::string> ClaimsSection(const PageLines& lines, size_t at) {
  if (lines.IsPastEnd(at)) return std::nullopt;
  const std::string_view line = lines.Line(at);
  std::string_view rest = line.substr(line.find(">Claims<") + 8);
  // The heading's own rule stands on its line.
  const int64_t rule = AtTag("<HR>", rest);
  if (rule > 0) rest.remove_prefix(static_cast<size_t>(rule - 1) + 4);
  return GatherTo(lines, at, rest, "<HR");
}

std::optional<int64_t> ReadClaims(const PageLines& lines, size_t at) {
  std::optional<std::string> section = ClaimsSection(lines, at);
  if (!section) return std::nullopt;
  return CountClaims(*section);
}

void ReadPct(const PageLines& lines, Charset charset, Region head, parse::DetailsRecord& details) {
  const size_t filed = FindIn(lines, "PCT Filed:", head);
  if (lines.IsPastEnd(filed)) return;
  details.pctfiled = RowValue(lines, filed, "PCT Filed:", charset);
  for (std::string_view label : {"PCT No.:", "PCT NO:", "PCT No:"}) {
    const size_t at = FindIn(lines, label, head);
    if (!lines.IsPastEnd(at)) {
      details.pctnr = RowValue(lines, at, label, charset);
      break;
    }
  }
  // "371(c)(1),(2),(4) Date:" or "371 Date:"
  for (size_t at = FindIn(lines, "371", {filed, head.to}); !lines.IsPastEnd(at);
       at = FindIn(lines, "371", {at + 1, head.to})) {
    const std::string_view line = lines.Line(at);
    if (line.find("Date:") != std::string_view::npos && ContainsNoCase("<T", line)) {
      details.pct371 = RowValue(lines, at, "Date:", charset);
      break;
    }
  }
}

}  // namespace

std::vector<parse::ClassEntry> SplitClasses(std::string_view cell, Charset charset) {
  std::vector<parse::ClassEntry> classes;
  const std::string plain = CellText(cell, charset);
  size_t begin = 0;
  while (begin <= plain.size()) {
    size_t end = std::min(plain.find(';', begin), plain.size());
    std::string piece = text::LTRIM(text::TRIM(plain.substr(begin, end - begin)));
    begin = end + 1;
    if (piece.empty()) continue;
    parse::ClassEntry entry;
    entry.classnr = static_cast<int64_t>(classes.size() + 1);
    const size_t open = piece.rfind('(');
    if (open != kNoEnd && piece.back() == ')') {
      entry.version = text::LTRIM(text::TRIM(piece.substr(open + 1, piece.size() - open - 2)));
      piece = text::TRIM(piece.substr(0, open));
    }
    entry.code = piece;
    classes.push_back(std::move(entry));
  }
  return classes;
}

namespace {

// The classes in the cell that follows the label's cell, on the label's
// line or the next, up to the end of the row.
std::vector<parse::ClassEntry> ReadClasses(const PageLines& lines, std::string_view label,
                                           Charset charset, Region head) {
  std::optional<std::string> row = Block(lines, label, "</TR>", head);
  if (!row) return {};
  const int64_t cell = AtTag("<TD", *row);
  if (cell == 0) return {};
  const size_t open = row->find('>', static_cast<size_t>(cell - 1));
  if (open == kNoEnd) return {};
  return SplitClasses(std::string_view(*row).substr(open + 1), charset);
}

}  // namespace

std::string KindOfNumber(std::string_view patnr) {
  for (std::string_view kind : {"RE", "PP", "D", "H", "T"}) {
    if (patnr.substr(0, kind.size()) == kind) return std::string(kind);
  }
  return !patnr.empty() && patnr[0] >= '0' && patnr[0] <= '9' ? "U" : "";
}

int64_t CountClaims(std::string_view section) {
  int64_t highest = 0;
  bool text = false;
  for (std::string_view rest = section; !rest.empty();) {
    const int64_t br = AtTag("<BR>", rest);
    const size_t end = br > 0 ? static_cast<size_t>(br - 1) : rest.size();
    std::string_view paragraph = rest.substr(0, end);
    rest.remove_prefix(br > 0 ? end + 4 : rest.size());
    size_t p = paragraph.find_first_not_of(" \t\r\n");
    if (p == std::string_view::npos) continue;
    // A reissue marks claims struck out ".[." and added ".Iadd.".
    if (paragraph.substr(p, 3) == ".[.") p += 3;
    if (paragraph.substr(p, 6) == ".Iadd.") p += 6;
    int64_t number = 0;
    size_t digits = 0;
    while (p + digits < paragraph.size() && digits < 5 && paragraph[p + digits] >= '0' &&
           paragraph[p + digits] <= '9') {
      number = number * 10 + (paragraph[p + digits] - '0');
      ++digits;
    }
    // CLAIMS holds four digits; a longer number opens no claim.
    if (digits > 0 && digits <= 4 && p + digits < paragraph.size() &&
        paragraph[p + digits] == '.') {
      highest = std::max(highest, number);
    } else if (paragraph.find_first_not_of(" \t\r\n", p) != std::string_view::npos &&
               paragraph[p] != '<') {
      text = true;
    }
  }
  if (highest > 0) return highest;
  return text ? 1 : 0;
}

std::vector<parse::OtherReferenceRecord> ReadOtherReferences(const PageLines& lines,
                                                             Charset charset) {
  std::vector<parse::OtherReferenceRecord> references;
  std::optional<std::string> cell =
      Block(lines, "Other References", "</TD>", {1, lines.past_end()});
  if (!cell) return references;
  std::string_view rest = *cell;
  // The heading's markup stands before the first reference's "<BR>".
  int64_t br = AtTag("<BR>", rest);
  if (br == 0) return references;
  rest.remove_prefix(static_cast<size_t>(br - 1) + 4);
  for (;;) {
    br = AtTag("<BR>", rest);
    const size_t end = br > 0 ? static_cast<size_t>(br - 1) : rest.size();
    std::string reference = CellText(rest.substr(0, end), charset);
    // The "." that opens the next reference's line closes this one's text.
    if (br > 0 && reference.size() >= 2 && reference.back() == '.' &&
        reference[reference.size() - 2] == ' ') {
      reference.resize(reference.size() - 2);
    } else if (br > 0 && reference == ".") {
      reference.clear();
    }
    if (!reference.empty()) {
      parse::OtherReferenceRecord record;
      record.refnr = static_cast<int64_t>(references.size() + 1);
      record.fullref = reference.size() > 254;
      record.ref = std::move(reference);
      references.push_back(std::move(record));
    }
    if (br == 0) return references;
    rest.remove_prefix(end + 4);
  }
}

parse::MoreRecords ReadMore(const PageLines& lines, std::string_view patnr, Charset charset) {
  // The head ends a little below the US classes, where the CPC and
  // international classes follow them; the claims come last but for the
  // description.
  const Region page{1, lines.past_end()};
  const size_t us_classes = lines.Find("Current U.S. Class:");
  const Region head{1, lines.IsPastEnd(us_classes) ? lines.past_end() : us_classes + 16};
  const size_t claims = lines.Find(">Claims<");
  const Region texts =
      !lines.IsPastEnd(claims) && claims > head.to ? Region{head.to, claims} : page;
  parse::MoreRecords more;
  more.cpc_classes = ReadClasses(lines, "Current CPC Class:", charset, head);
  more.int_classes = ReadClasses(lines, "International Class:", charset, head);
  more.applicants = ReadApplicants(lines, charset, head);
  parse::DetailsRecord& details = more.details;
  details.familyid = RowValue(lines, "Family ID:", charset, head);
  details.kind = KindOfNumber(patnr);
  details.claims = ReadClaims(lines, claims);
  ReadPct(lines, charset, head, details);
  details.priorpub = ReadPriorPublication(lines, charset, head);
  details.govint = SectionText(lines, "Government Interests", charset, texts);
  details.parent = SectionText(lines, "Parent Case Text", charset, texts);
  more.related = ReadRelated(lines, charset, head);
  more.priorities = ReadPriorities(lines, charset, head);
  return more;
}

}  // namespace patdb::layout
