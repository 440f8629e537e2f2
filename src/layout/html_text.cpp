#include "layout/html_text.h"

#include <cstdint>

#include "layout/no_case.h"

namespace patdb::layout {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != Lower(word[i])) return false;
  }
  return true;
}

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The numeric entity at text[at] ("&#252;", "&#xFC;"): appends its letter
// in the page's character set and returns its length, or 0.
size_t NumericEntity(std::string_view text, size_t at, schema::Charset charset, std::string& out) {
  if (at + 2 >= text.size() || text[at + 1] != '#') return 0;
  size_t p = at + 2;
  const bool hex = text[p] == 'x' || text[p] == 'X';
  if (hex) ++p;
  uint32_t code = 0;
  size_t digits = 0;
  for (; p < text.size() && digits < 7; ++p, ++digits) {
    const char c = Lower(text[p]);
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (value < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
  }
  if (digits == 0 || p >= text.size() || text[p] != ';') return 0;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (charset == schema::Charset::kUtf8) {
    AppendUtf8(code, out);
  } else if (code < 0x100) {
    out += static_cast<char>(code);
  } else {
    return 0;
  }
  return p + 1 - at;
}

// The entity at text[at] ('&'): appends its letter and returns its length,
// or 0 when it is none this reading writes out.
size_t Entity(std::string_view text, size_t at, schema::Charset charset, std::string& out) {
  struct Named {
    std::string_view name;
    char letter;
  };
  constexpr Named kNamed[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                              {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
  for (const Named& named : kNamed) {
    if (StartsNoCase(text, at, named.name)) {
      out += named.letter;
      return named.name.size();
    }
  }
  // The site writes its no-break blank without the semicolon.
  if (StartsNoCase(text, at, "&nbsp")) {
    out += ' ';
    return 5;
  }
  return NumericEntity(text, at, charset, out);
}

// The length of the tag at text[at] ('<'), or 0 when none starts there.
size_t TagLength(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return 0;
  const char next = text[at + 1];
  if (!IsLetter(next) && next != '/' && next != '!') return 0;
  const size_t end = text.find('>', at + 1);
  return end == std::string_view::npos ? 0 : end + 1 - at;
}

// The length of a search system's anchor at text[at]: <A Name=h1 HREF=#h0></A>
// or <A  HREF=#h2></A>; 0 for any other text.
size_t AnchorLength(std::string_view text, size_t at) {
  if (!StartsNoCase(text, at, "<A ")) return 0;
  const size_t end = text.find("></A>", at);
  if (end == std::string_view::npos || end - at > 40) return 0;
  const std::string_view tag = text.substr(at, end - at);
  if (!ContainsNoCase("HREF=#h", tag) || tag.find('"') != std::string_view::npos) return 0;
  return end + 5 - at;
}

// <B><I>hit</I></B> at text[at]: the length of the whole mark, with the
// hit's place in it, or 0.
size_t HitLength(std::string_view text, size_t at, size_t* hit_begin, size_t* hit_size) {
  if (!StartsNoCase(text, at, "<B><I>")) return 0;
  const size_t begin = at + 6;
  const size_t close = text.find('<', begin);
  if (close == std::string_view::npos || !StartsNoCase(text, close, "</I></B>")) return 0;
  *hit_begin = begin;
  *hit_size = close - begin;
  return close + 8 - at;
}

// The line without the marks; false when it holds no hit.  Anchors and
// empty marks alone, as every page saved from a search bears by its
// number, leave the line as it is: no reading is misled by them, and the
// page need not be made anew for them.
bool HoldsHit(std::string_view line) {
  // Most lines hold no italic tag at all: they are passed over at the
  // speed of a search for it.
  if (line.find("<I>") == std::string_view::npos && line.find("<i>") == std::string_view::npos) {
    return false;
  }
  for (size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
    size_t hit_begin = 0;
    size_t hit_size = 0;
    if (HitLength(line, at, &hit_begin, &hit_size) > 0 && hit_size > 0) return true;
  }
  return false;
}

bool StripMarks(std::string_view line, std::string& out) {
  if (!HoldsHit(line)) return false;
  bool hit = false;
  size_t copied = 0;
  out.clear();
  for (size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at)) {
    size_t hit_begin = 0;
    size_t hit_size = 0;
    size_t length = AnchorLength(line, at);
    if (length == 0) length = HitLength(line, at, &hit_begin, &hit_size);
    if (length == 0) {
      ++at;
      continue;
    }
    hit = hit || hit_size > 0;
    out.append(line.substr(copied, at - copied));
    if (hit_size > 0) out.append(line.substr(hit_begin, hit_size));
    at += length;
    copied = at;
  }
  out.append(line.substr(copied));
  return hit;
}

}  // namespace

std::string WithoutMarkup(std::string_view text, schema::Charset charset) {
  if (text.find_first_of("<&") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    size_t length = 0;
    if (c == '<') length = TagLength(text, at);
    if (c == '&') length = Entity(text, at, charset, out);
    if (length == 0) {
      out += c;
      ++at;
    } else {
      at += length;
    }
  }
  return out;
}

std::string CellText(std::string_view html, schema::Charset charset) {
  const std::string plain = WithoutMarkup(html, charset);
  std::string out;
  bool blank = false;
  for (char c : plain) {
    if (IsBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::optional<std::string> WithoutSearchMarks(const parse::PageLines& lines) {
  std::string text;
  std::string stripped;
  bool changed = false;
  for (size_t at = 1; at <= lines.count(); ++at) {
    const std::string_view line = lines.Line(at);
    if (StripMarks(line, stripped)) {
      if (!changed) {
        for (size_t before = 1; before < at; ++before)
          text.append(lines.Line(before)).append("\r\n");
      }
      changed = true;
      text.append(stripped).append("\r\n");
    } else if (changed) {
      text.append(line).append("\r\n");
    }
  }
  if (!changed) return std::nullopt;
  return text;
}

int64_t AtTag(std::string_view tag, std::string_view text) {
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (StartsNoCase(text, at, tag)) return static_cast<int64_t>(at) + 1;
  }
  return 0;
}

std::vector<std::vector<std::string>> TableCells(std::string_view html) {
  std::vector<std::vector<std::string>> rows;
  // Every "<TR" opens a row and every "<TD" a cell of the last row.
  std::vector<std::string>* row = nullptr;
  std::string* cell = nullptr;
  size_t copied = std::string_view::npos;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const bool opens_row = StartsNoCase(html, at, "<TR");
    const bool opens_cell = StartsNoCase(html, at, "<TD");
    const bool closes_table = StartsNoCase(html, at, "</TABLE");
    // A cell ends at its </TD>, or at the next cell, heading or row.
    const bool ends_cell = StartsNoCase(html, at, "</TD") || StartsNoCase(html, at, "<TH") ||
                           StartsNoCase(html, at, "</TR");
    if (!opens_row && !opens_cell && !closes_table && !ends_cell) continue;
    if (cell && copied != std::string_view::npos) cell->append(html.substr(copied, at - copied));
    cell = nullptr;
    copied = std::string_view::npos;
    if (closes_table) break;
    if (ends_cell) continue;
    if (opens_row) {
      rows.emplace_back();
      row = &rows.back();
      continue;
    }
    if (!row) continue;
    // The cell's text starts behind its tag; "<TD</TD>" (as the site
    // writes an empty last cell) is a cell whose tag is "<TD</TD>".
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    row->emplace_back();
    cell = &row->back();
    copied = end + 1;
    at = end;
  }
  if (cell && copied != std::string_view::npos) cell->append(html.substr(copied));
  return rows;
}

}  // namespace patdb::layout
