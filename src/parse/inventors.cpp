// The inventors of a page.  The line after "Inventors:" lists them all:
//
//   " <B>Smith; John A.</B> (Springfield, IL)<B>, Berg; Anna</B> (Uppsala,
//    <B>SE</B>)</TD></TR>"
//
// each a bold name and a place in parentheses, every one after the first
// introduced by "<B>," (the separating comma opens the next bold run).
// A US place ends in the state code, any other place in a bold country
// code.  One pass peels one inventor off the front of the text.

#include "parse/inventors.h"

#include <string>

#include "parse/cuts.h"
#include "parse/place_names.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::BeginsWith;
using text::Contains;
using text::LTRIM;
using text::SUBSTR;
using text::TRIM;

// The place of one inventor, from the text behind its bold name.
std::string PlaceOf(std::string_view inventor) {
  // The text after the first "(" without trailing blanks.
  std::string place = TRIM(After(inventor, "("));
  // A name ending in "(...)": that "(" opened the name's own part, and
  // the place opens after the name's "</B>".  Only when the first ")"
  // is the one closing the name (a later inventor's name may hold the
  // ")</B>").
  if (Contains(")</B>", place) && AT("(", place) >= AT("</B>", place) &&
      AT(")", place) == AT(")</B>", place)) {
    place = After(place, "(");
  }
  // The place ends at its ")".
  return Before(place, ")");
}

// The name: the bold text, without any tags left in it and without the
// separator in front.
std::string NameOf(std::string_view inventor) {
  std::string name = RemoveTags(Before(inventor, "</B>"), {"<B>", "</B>"});
  if (BeginsWith(name, ";")) name = LTRIM(SUBSTR(name, 2));
  if (BeginsWith(name, ",")) name = LTRIM(SUBSTR(name, 2));
  return name;
}

// City, state and country from the place "City, ST" or "City, <B>CC</B>".
void SplitPlace(const std::string& place, PersonRecord& inventor) {
  // The country part: behind the last comma and its blank.
  std::string country = AfterLast(place, ",", 1);
  // The city ends at the first comma.
  inventor.city = LTRIM(Before(place, ","));
  if (Contains("<B>", country)) {
    // A bold code: the place lies outside the US.
    if (NamesChina(country)) {
      country = "CN";
    } else {
      if (Contains("<I>", country)) country = Before(After(country, "<I>"), "</I>");
      country = SUBSTR(RemoveTags(country, {"<B>"}), 1, 2);
    }
    inventor.state.clear();
    inventor.country = country;
  } else {
    // A US place: the country part is the state.
    inventor.state = SUBSTR(country, 1, 2);
    inventor.country = "US";
  }
}

}  // namespace

std::optional<std::vector<PersonRecord>> Inventors(const PageLines& lines) {
  size_t marker = lines.Find("Inventors:");
  if (lines.IsPastEnd(marker)) return std::nullopt;
  // The inventor line follows the marker line: from its second character
  // up to the "<" of the first "</TD>".
  std::string_view line = lines.Line(lines.Skip(marker, 1));
  std::string rest = SUBSTR(line, 2, AT("</TD>", line) - 1);

  std::vector<PersonRecord> inventors;
  // One pass per inventor, while a place may still follow.
  while (AT(")", rest) > 0) {
    std::string inventor = After(rest, "<B>");
    // The rest of the line: behind the ")" that closes this inventor's
    // place.  The search starts at the end of the bold name, so that a
    // name ending in "(...)" does not end the inventor early; when
    // nothing follows there, this is the last pass.
    if (Contains("<B>,", inventor)) {
      std::string tail = From(inventor, "</B>");
      rest = AT(")", tail) > 0 ? After(tail, ")") : std::string();
    } else {
      rest.clear();
    }
    PersonRecord record;
    record.number = text::Number(static_cast<int64_t>(inventors.size()) + 1);
    SplitPlace(PlaceOf(inventor), record);
    record.name = NameOf(inventor);
    record.city = ApplyPlaceRules(record.city, record.country, kInventorRules);
    inventors.push_back(std::move(record));
  }
  return inventors;
}

}  // namespace patdb::parse
