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

std::string PlaceSummary(const std::vector<PlaceEntries>& places) {
  std::array<int64_t, 5> by_level{};
  int64_t total = 0;
  std::vector<const PlaceEntries*> missed;
  for (const PlaceEntries& p : places) {
    by_level[static_cast<size_t>(p.place.level)] += p.entries;
    total += p.entries;
    if (p.place.level != Level::kCity && p.entries > 0) missed.push_back(&p);
  }
  if (total == 0) return "";
  std::string out = "patdb: located " + Entries(total) + ":";
  const char* separator = " ";
  for (size_t level = 0; level < by_level.size(); ++level) {
    if (by_level[level] == 0) continue;
    out += separator + std::to_string(by_level[level]) + AtLevel(static_cast<Level>(level));
    separator = ", ";
  }
  out += "\n";
  if (missed.empty()) return out;
  std::stable_sort(missed.begin(), missed.end(), [](const PlaceEntries* a, const PlaceEntries* b) {
    return a->entries > b->entries;
  });
  out += "patdb: places found at no city: ";
  for (size_t i = 0; i < missed.size() && i < kNamed; ++i) {
    const LocatedPlace& p = missed[i]->place;
    out += (i ? ", " : "") + p.key + " (" +
           (p.level == Level::kNone ? std::string("unknown country")
                                    : std::string(LevelName(p.level))) +
           ")";
  }
  if (missed.size() > kNamed) out += " and " + std::to_string(missed.size() - kNamed) + " more";
  return out + "\n";
}

}  // namespace patdb::places
