/*
 * Reports how closely the inventor entries were located: one line sums them by level, and a second
 * names the largest places not found at a city. Places are fed in one at a time and only the few
 * largest are kept, so the list stays short however many are added. Making the text changes
 * nothing in the maker.
 */
#include "places/place_summary.h"

#include <algorithm>
#include <array>

namespace patdb::places {

namespace {

constexpr size_t kNamed = 5;

std::string Entries(int64_t n) {
  return std::to_string(n) + (n == 1 ? " inventor entry" : " inventor entries");
}

const char* AtLevel(Level level) {
  switch (level) {
    case Level::kCity:
      return " at a city";
    case Level::kDivision:
      return " at a division";
    case Level::kState:
      return " at their state only";
    case Level::kCountry:
      return " at their country only";
    case Level::kNone:
      break;
  }
  return " in no known country";
}

}  // namespace

void PlaceSummaryMaker::Add(const PlaceEntries& p) {
  by_level_[static_cast<size_t>(p.place.level)] += p.entries;
  total_ += p.entries;
  // Places without entries are left out of the names and of the "more" count alike.
  if (p.place.level == Level::kCity || p.entries <= 0) return;
  ++missed_;
  // Behind every named place with as many entries or more: an equal
  // count came earlier and goes first.
  auto at = std::find_if(named_.begin(), named_.end(),
                         [&](const PlaceEntries& named) { return named.entries < p.entries; });
  // With 9, 7, 7, 4 and 2 entries named, a new 7 goes in before the 4 and the 2 drops out; a new 2
  // stops here.
  if (at == named_.end() && named_.size() >= kNamed) return;
  named_.insert(at, p);
  if (named_.size() > kNamed) named_.pop_back();
}

std::string PlaceSummaryMaker::Text() const {
  if (total_ == 0) return "";
  std::string out = "patdb: located " + Entries(total_) + ":";
  const char* separator = " ";
  // The levels come out in the order of their enum values, and those without entries are skipped.
  for (size_t level = 0; level < by_level_.size(); ++level) {
    if (by_level_[level] == 0) continue;
    out += separator + std::to_string(by_level_[level]) + AtLevel(static_cast<Level>(level));
    separator = ", ";
  }
  out += "\n";
  if (missed_ == 0) return out;
  out += "patdb: places found at no city: ";
  for (size_t i = 0; i < named_.size(); ++i) {
    const LocatedPlace& p = named_[i].place;
    out += (i ? ", " : "") + p.key + " (" +
           (p.level == Level::kNone ? std::string("unknown country")
                                    : std::string(LevelName(p.level))) +
           ")";
  }
  // This counts places, not entries: eight missed places give five names " and 3 more".
  if (missed_ > static_cast<int64_t>(kNamed)) {
    out += " and " + std::to_string(missed_ - static_cast<int64_t>(kNamed)) + " more";
  }
  return out + "\n";
}

std::string PlaceSummary(const std::vector<PlaceEntries>& places) {
  PlaceSummaryMaker maker;
  for (const PlaceEntries& place : places) maker.Add(place);
  return maker.Text();
}

}  // namespace patdb::places
