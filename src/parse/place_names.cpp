// The place-name rules, one row a rewrite.  The rows are tried from the
// first down; the first row whose condition holds rewrites the city and
// the rows below it are skipped, so a city is rewritten at most once per
// place ("2595 AB Den Haag" loses its postcode and stays "Den Haag").

#include "parse/place_names.h"

#include <array>

#include "text/number.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

using text::AT;
using text::BeginsWith;
using text::Contains;
using text::EqualsExactly;
using text::LOWER;
using text::LTRIM;
using text::SUBSTR;
using text::TRIM;
using text::VAL;

// The n-th character is a blank; false when the city is shorter.
bool BlankAt(std::string_view city, int64_t n) { return EqualsExactly(SUBSTR(city, n, 1), " "); }

// The first n characters read as a number greater than 0 (a postcode).
bool NumberInFirst(std::string_view city, int64_t n) {
  return VAL(SUBSTR(city, 1, n)) > text::Number(0);
}

struct Rule {
  bool (*applies)(std::string_view city, std::string_view country);
  std::string (*rewrite)(std::string_view city);
};

const std::array<Rule, kInventorRules> kRules = {{
    // Korean districts: "Seong-Nam-Si" and "Seong-nam-si" are one place;
    // everything after the first "-" is lowered.
    {[](std::string_view city, std::string_view country) {
       return BeginsWith(country, "KR") && Contains("-", city);
     },
     [](std::string_view city) {
       std::string trimmed = TRIM(city);
       int64_t dash = AT("-", trimmed);
       return SUBSTR(trimmed, 1, dash) + LOWER(SUBSTR(trimmed, dash + 1));
     }},
    // Gottingen and its districts.
    {[](std::string_view city, std::string_view country) {
       return BeginsWith(country, "DE") && Contains("Gottingen", city);
     },
     [](std::string_view) { return std::string("Goettingen"); }},
    // The spelling with the capital F.
    {[](std::string_view city, std::string_view) { return BeginsWith(city, "LaFayette"); },
     [](std::string_view) { return std::string("Lafayette"); }},
    // A five-digit postcode and a blank in front of the city.
    {[](std::string_view city, std::string_view) {
       return NumberInFirst(city, 5) && BlankAt(city, 6);
     },
     [](std::string_view city) { return SUBSTR(city, 7); }},
    // A Dutch postcode: four digits, a blank, two letters, a blank.
    {[](std::string_view city, std::string_view country) {
       return NumberInFirst(city, 4) && BlankAt(city, 5) && BlankAt(city, 8) &&
              BeginsWith(country, "NL");
     },
     [](std::string_view city) { return SUBSTR(city, 9); }},
    // The Hague under its Dutch names.
    {[](std::string_view city, std::string_view country) {
       return (BeginsWith(city, "Den Haag") || BeginsWith(city, "The Haag") ||
               Contains("Gravenhage", city)) &&
              BeginsWith(country, "NL");
     },
     [](std::string_view) { return std::string("The Hague"); }},
    // 's-Hertogenbosch under its short name.
    {[](std::string_view city, std::string_view country) {
       return Contains("Hertogenbosch", city) && BeginsWith(country, "NL");
     },
     [](std::string_view) { return std::string("Den Bosch"); }},
    // 's-Gravenzande without its article.
    {[](std::string_view city, std::string_view country) {
       return Contains("Gravenzande", city) && BeginsWith(country, "NL");
     },
     [](std::string_view) { return std::string("Gravenzande"); }},
    // The pages write the Scandinavian ring A as ".ANG.".
    {[](std::string_view city, std::string_view) { return BeginsWith(city, ".ANG."); },
     [](std::string_view city) { return "A" + SUBSTR(city, 6); }},
    // A four-character postcode of any kind, then the city, maybe behind
    // a "-": four characters go whatever the number's length.
    {[](std::string_view city, std::string_view) { return NumberInFirst(city, 4); },
     [](std::string_view city) {
       std::string rest = LTRIM(SUBSTR(city, 5));
       if (BeginsWith(rest, "-")) rest = SUBSTR(rest, 2);
       return rest;
     }},
}};

}  // namespace

std::string ApplyPlaceRules(std::string_view city, std::string_view country, int rows) {
  for (int row = 0; row < rows && row < kInventorRules; ++row) {
    if (kRules[row].applies(city, country)) return kRules[row].rewrite(city);
  }
  return std::string(city);
}

}  // namespace patdb::parse
