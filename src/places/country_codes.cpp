#include "places/country_codes.h"

#include <array>
#include <utility>

namespace patdb::places {

namespace {

std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// Old codes and the countries that took their land, the old capital's
// first.  "DT" is the old code of the Federal Republic, "UK" a common
// writing of GB.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kOldCodes = {{
    {"SU", "RU UA BY KZ UZ GE AZ LT LV EE AM MD KG TJ TM"},
    {"YU", "RS HR SI BA MK ME XK"},
    {"CS", "CZ SK"},
    {"DD", "DE"},
    {"DT", "DE"},
    {"UK", "GB"},
    {"ZR", "CD"},
    {"BU", "MM"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"AN", "CW SX BQ"},
}};

// US territories and freely associated states with a postal code of
// their own, which the gazetteer keeps as countries of their own.
constexpr std::array<std::string_view, 8> kTerritories = {"PR", "GU", "VI", "AS",
                                                          "MP", "FM", "MH", "PW"};

}  // namespace

std::vector<std::string> GazetteerCountries(std::string_view country, std::string_view state) {
  std::string code = Upper(country);
  if (code.empty()) return {};
  if (code == "US") {
    std::string upper_state = Upper(state);
    for (std::string_view territory : kTerritories) {
      if (upper_state == territory) return {upper_state};
    }
  }
  for (const auto& [old_code, successors] : kOldCodes) {
    if (code != old_code) continue;
    std::vector<std::string> out;
    for (size_t at = 0; at < successors.size(); at += 3) out.emplace_back(successors.substr(at, 2));
    return out;
  }
  return {code};
}

}  // namespace patdb::places
