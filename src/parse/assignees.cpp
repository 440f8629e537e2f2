// The assignees of a page.  Their list starts on the third line after
// "Assignee:", one group of lines per assignee, and ends at a blank line:
//
//   <B>Acme Tools Inc.</B>          name line
//    (Springfield,                  place line, unless it holds "<BR>"
//   IL)                             country line, unless it holds "<BR>"
//   <BR>                            closing line, not read
//
// A group without country line or without place takes what it lacks from
// the group before on the same page.  Groups named "N/A", and the table
// row end a list without its blank line runs into, are counted in NRASS
// but not written.

#include "parse/assignees.h"

#include <string>

#include "parse/cuts.h"
#include "parse/place_names.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::BeginsWith;
using text::Contains;
using text::LEN;
using text::LTRIM;
using text::SUBSTR;
using text::TRIM;

// The place parts as they carry from one group to the next.
struct Place {
  std::string city;
  std::string state;
  std::string country;
};

// The place line: behind the last "(", up to the first comma.  A code in
// place of the city, " (JP" or " (<B>JP</B>)", is the country of a place
// abroad, which has no state.
void ReadPlaceLine(std::string_view line, Place& place) {
  place.city = TRIM(AfterLast(line, "("));
  bool city_ends_at_comma = false;
  if (Contains(",", place.city)) {
    place.city = Before(place.city, ",");
    city_ends_at_comma = true;
  }
  if (LEN(place.city) == 2 && !city_ends_at_comma) {
    place.country = place.city;
    place.city.clear();
    place.state.clear();
  }
  if (BeginsWith(place.city, "<B>") && LEN(place.city) == 10) {
    place.country = SUBSTR(place.city, 4, 2);
    place.city.clear();
    place.state.clear();
  }
}

// The country line: a bold country code, or the US state.
void ReadCountryLine(std::string_view line, Place& place) {
  std::string country(line);
  if (Contains("<B>", country)) {
    place.country = NamesChina(country) ? "CN" : RemoveTags(country, {"<B>", "</B>"});
    place.state.clear();
  } else {
    place.state = SUBSTR(RemoveTags(country, {"<B>", "</B>"}), 1, 2);
    place.country = "US";
  }
}

}  // namespace

std::optional<AssigneeList> Assignees(const PageLines& lines) {
  size_t marker = lines.Find("Assignee:");
  if (lines.IsPastEnd(marker)) return std::nullopt;
  // The first two lines after the marker are headings.
  size_t position = lines.Skip(marker, 3);
  // Nothing carries over from the page before.
  Place place;
  AssigneeList list;
  int64_t group = 1;
  // One group per pass, up to a blank line or the end of the page.
  for (; !text::IsBlank(lines.Line(position)) && !lines.IsPastEnd(position); ++group) {
    // The name, without its bold tags.
    std::string name = RemoveTags(LTRIM(lines.Line(position)), {"<B>", "</B>"});
    position = lines.Skip(position, 1);
    if (!Contains("<BR>", lines.Line(position))) {
      ReadPlaceLine(lines.Line(position), place);
      position = lines.Skip(position, 1);
      if (!Contains("<BR>", lines.Line(position))) {
        ReadCountryLine(lines.Line(position), place);
        // On to the closing line, which is not read.
        position = lines.Skip(position, 1);
      }
    }
    place.city = ApplyPlaceRules(place.city, place.country, kAssigneeRules);
    if (!(Contains("</TR>", name) || Contains("N/A", name))) {
      // COUNTRY is cut to its two bytes by the store.
      list.assignees.push_back({text::Number(group), name, place.city, place.state, place.country});
    }
    // On to the next group; a group not written is counted all the same.
    position = lines.Skip(position, 1);
  }
  list.groups = text::Number(group - 1);
  return list;
}

}  // namespace patdb::parse
