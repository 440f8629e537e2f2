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
bool BlankAt(std::string_view vcity, int64_t n) { return EqualsExactly(SUBSTR(vcity, n, 1), " "); }

// The first n characters read as a number greater than 0 (a postcode).
bool NumberInFirst(std::string_view vcity, int64_t n) {
  return VAL(SUBSTR(vcity, 1, n)) > text::Number(0);
}

struct Rule {
  bool (*applies)(std::string_view vcity, std::string_view vcountry);
  std::string (*rewrite)(std::string_view vcity);
};

const std::array<Rule, kInventorRules> kRules = {{
    // Korean districts: "Seong-Nam-Si" and "Seong-nam-si" are one place;
    // everything after the first "-" is lowered.
    {[](std::string_view vcity, std::string_view vcountry) {
       return BeginsWith(vcountry, "KR") && Contains("-", vcity);
     },
     [](std::string_view vcity) {
       std::string city = TRIM(vcity);
       int64_t dash = AT("-", city);
       return SUBSTR(city, 1, dash) + LOWER(SUBSTR(city, dash + 1));
     }},
    // Gottingen and its districts.
    {[](std::string_view vcity, std::string_view vcountry) {
       return BeginsWith(vcountry, "DE") && Contains("Gottingen", vcity);
     },
     [](std::string_view) { return std::string("Goettingen"); }},
    // The spelling with the capital F.
    {[](std::string_view vcity, std::string_view) { return BeginsWith(vcity, "LaFayette"); },
     [](std::string_view) { return std::string("Lafayette"); }},
    // A five-digit postcode and a blank in front of the city.
    {[](std::string_view vcity, std::string_view) {
       return NumberInFirst(vcity, 5) && BlankAt(vcity, 6);
     },
     [](std::string_view vcity) { return SUBSTR(vcity, 7); }},
    // A Dutch postcode: four digits, a blank, two letters, a blank.
    {[](std::string_view vcity, std::string_view vcountry) {
       return NumberInFirst(vcity, 4) && BlankAt(vcity, 5) && BlankAt(vcity, 8) &&
              BeginsWith(vcountry, "NL");
     },
     [](std::string_view vcity) { return SUBSTR(vcity, 9); }},
    // The Hague under its Dutch names.
    {[](std::string_view vcity, std::string_view vcountry) {
       return (BeginsWith(vcity, "Den Haag") || BeginsWith(vcity, "The Haag") ||
               Contains("Gravenhage", vcity)) &&
              BeginsWith(vcountry, "NL");
     },
     [](std::string_view) { return std::string("The Hague"); }},
    // 's-Hertogenbosch under its short name.
    {[](std::string_view vcity, std::string_view vcountry) {
       return Contains("Hertogenbosch", vcity) && BeginsWith(vcountry, "NL");
     },
     [](std::string_view) { return std::string("Den Bosch"); }},
    // 's-Gravenzande without its article.
    {[](std::string_view vcity, std::string_view vcountry) {
       return Contains("Gravenzande", vcity) && BeginsWith(vcountry, "NL");
     },
     [](std::string_view) { return std::string("Gravenzande"); }},
    // The pages write the Scandinavian ring A as ".ANG.".
    {[](std::string_view vcity, std::string_view) { return BeginsWith(vcity, ".ANG."); },
     [](std::string_view vcity) { return "A" + SUBSTR(vcity, 6); }},
    // A four-character postcode of any kind, then the city, maybe behind
    // a "-": four characters go whatever the number's length.
    {[](std::string_view vcity, std::string_view) { return NumberInFirst(vcity, 4); },
     [](std::string_view vcity) {
       std::string city = LTRIM(SUBSTR(vcity, 5));
       if (BeginsWith(city, "-")) city = SUBSTR(city, 2);
       return city;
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
