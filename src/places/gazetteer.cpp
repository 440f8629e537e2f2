#include "places/gazetteer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "places/country_codes.h"
#include "places/name_key.h"
#include "places/parallel_for.h"
#include "report/place_list.h"

namespace patdb::places {

namespace {

constexpr size_t kColumns = 9;

// FNV-1a: keys are looked up by a 64-bit hash of their text.  Two keys of
// one country with the same hash would be taken for one another; among the
// few hundred thousand keys of a country that is not to be expected.
uint64_t Hash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string_view NextLine(std::string_view text, size_t* at) {
  size_t end = text.find('\n', *at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(*at, end - *at);
  *at = end < text.size() ? end + 1 : end;
  return line;
}

// The country column of the line that starts at `at`.
std::string_view CountryOfLine(std::string_view records, size_t at) {
  size_t tab = records.find('\t', at);
  if (tab == std::string_view::npos) return {};
  size_t end = records.find_first_of("\t\n", tab + 1);
  return records.substr(tab + 1, (end == std::string_view::npos ? records.size() : end) - tab - 1);
}

size_t LineStartAtOrAfter(std::string_view records, size_t at) {
  if (at == 0) return 0;
  size_t newline = records.find('\n', at - 1);
  return newline == std::string_view::npos ? records.size() : newline + 1;
}

// The start of the first line whose country is not before `code` (after
// it, when `after`), found by halving: the records are in the order of
// their countries, so a country is read without reading the others.
size_t BlockStart(std::string_view records, std::string_view code, bool after) {
  auto beyond = [&](size_t at) {
    size_t line = LineStartAtOrAfter(records, at);
    if (line >= records.size()) return true;
    std::string_view country = CountryOfLine(records, line);
    return after ? country > code : country >= code;
  };
  size_t low = 0;
  size_t high = records.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (beyond(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return LineStartAtOrAfter(records, low);
}

// The record's columns; false for a line of another form.
bool Split(std::string_view line, std::array<std::string_view, kColumns>* columns) {
  size_t at = 0;
  for (size_t i = 0; i < kColumns; ++i) {
    size_t tab = i + 1 < kColumns ? line.find('\t', at) : line.size();
    if (tab == std::string_view::npos) return false;
    (*columns)[i] = line.substr(at, tab - at);
    at = tab + 1;
  }
  return true;
}

template <typename T>
T Number(std::string_view text) {
  T value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

struct Gazetteer::Entry {
  char kind = 'P';  // P place, Z postal town, D division, C country
  std::string_view division;
  std::string_view name;
  std::string_view alternates;  // '|'-separated
  int64_t geonameid = 0;
  int64_t population = 0;
  double lat = 0;
  double lon = 0;
};

struct Gazetteer::Country {
  struct Key {
    uint64_t hash;
    uint32_t entry;
    uint32_t name_at;  // the name that gave the key, within the records
    uint16_t name_size;
    uint8_t tier;  // 0 the name itself, 1 the name without its ending
  };
  std::vector<Entry> entries;
  std::vector<Key> keys;  // by hash
  const Entry* capital = nullptr;
  std::map<std::string, const Entry*, std::less<>> states;  // US: the states' divisions
  std::vector<std::string> scratch;                         // keys of one name

  void AddKeys(std::string_view records, std::string_view name, uint32_t entry) {
    auto add = [&](std::string_view of, uint8_t tier) {
      scratch.clear();
      AppendNameKeys(of, &scratch);
      for (const std::string& key : scratch) {
        keys.push_back({Hash(key), entry, static_cast<uint32_t>(name.data() - records.data()),
                        static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF)), tier});
      }
    };
    add(name, 0);
    std::string_view shorter = WithoutAdminEnding(name);
    if (!shorter.empty()) add(shorter, 1);
  }

  void Read(std::string_view records, std::string_view block) {
    // Room for all at once: growing by doubling would, for a while, hold
    // the old tables beside the new, and the run's summary reads its
    // countries at the run's peak of memory.
    auto lines = static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
    auto alternates = static_cast<size_t>(std::count(block.begin(), block.end(), '|'));
    entries.reserve(lines + 1);
    keys.reserve(lines + alternates + (lines + alternates) / 4 + 1);
    ReadEntries(block);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (e.kind == 'C') {
        capital = &e;
      } else {
        if (e.kind == 'D' && !e.division.empty()) states.emplace(std::string(e.division), &e);
        AddKeys(records, e.name, static_cast<uint32_t>(i));
      }
    }
    AddAlternates(records);
    // By hash; among equal hashes in the order the keys were made, so
    // that the order is the same on every run.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.hash != b.hash     ? a.hash < b.hash
             : a.entry != b.entry ? a.entry < b.entry
                                  : a.name_at < b.name_at;
    });
  }

  void ReadEntries(std::string_view block) {
    std::array<std::string_view, kColumns> c;
    for (size_t at = 0; at < block.size();) {
      if (!Split(NextLine(block, &at), &c) || c[0].size() != 1) continue;
      Entry e;
      e.kind = c[0][0];
      e.division = c[2];
      e.geonameid = Number<int64_t>(c[3]);
      e.lat = Number<double>(c[4]);
      e.lon = Number<double>(c[5]);
      e.population = Number<int64_t>(c[6]);
      e.name = c[7];
      e.alternates = c[8];
      entries.push_back(e);
    }
  }

  // The alternate names, after the names, so that a name's own key comes
  // first among keys of one hash.
  void AddAlternates(std::string_view records) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind == 'C') continue;
      std::string_view alternates = entries[i].alternates;
      for (size_t from = 0; from < alternates.size();) {
        size_t bar = std::min(alternates.find('|', from), alternates.size());
        AddKeys(records, alternates.substr(from, bar - from), static_cast<uint32_t>(i));
        from = bar + 1;
      }
    }
  }

  // The most populous; a GeoNames place before a postal town; then the
  // smaller id, so that the choice never depends on the order.
  static bool Better(const Entry& e, const Entry* best) {
    if (!best || e.population != best->population) return !best || e.population > best->population;
    if (e.kind != best->kind) return e.kind == 'P';
    return e.geonameid < best->geonameid;
  }

  // Makes *best the better of itself and the entries of `key` that fit.
  void Candidates(const std::string& key, bool divisions, bool shortened, std::string_view state,
                  const Entry** best, const Key** best_key) const {
    auto range = std::equal_range(keys.begin(), keys.end(), Key{Hash(key), 0, 0, 0, 0},
                                  [](const Key& a, const Key& b) { return a.hash < b.hash; });
    for (auto it = range.first; it != range.second; ++it) {
      const Entry& e = entries[it->entry];
      bool fits = (it->tier == 0 || shortened) && (e.kind == 'D') == divisions &&
                  (state.empty() || e.division == state);
      if (fits && Better(e, *best)) {
        *best = &e;
        *best_key = &*it;
      }
    }
  }
};

Gazetteer::Gazetteer(std::string_view records) : records_(records) {}

Gazetteer::~Gazetteer() = default;

void Gazetteer::Read(const std::vector<std::string>& codes, unsigned threads) {
  std::vector<std::string> unread;
  for (const std::string& code : codes) {
    if (countries_.count(code) == 0 &&
        std::find(unread.begin(), unread.end(), code) == unread.end()) {
      unread.push_back(code);
    }
  }
  // Each country is read on its own into its own slot; the map is filled
  // afterwards, on this thread.
  std::vector<std::unique_ptr<Country>> read(unread.size());
  ParallelFor(unread.size(), threads, [&](size_t i) {
    size_t start = BlockStart(records_, unread[i], false);
    size_t end = BlockStart(records_, unread[i], true);
    if (start >= end) return;  // a country without records stays null
    read[i] = std::make_unique<Country>();
    read[i]->Read(records_, records_.substr(start, end - start));
  });
  for (size_t i = 0; i < unread.size(); ++i) countries_.emplace(unread[i], std::move(read[i]));
}

void Gazetteer::ReadAll() {
  std::vector<std::string> codes;
  for (size_t at = 0; at < records_.size();) {
    codes.emplace_back(CountryOfLine(records_, at));
    at = std::max(BlockStart(records_, codes.back(), true), at + 1);
  }
  Read(codes, 1);
}

size_t Gazetteer::MemoryBytes() const {
  size_t bytes = 0;
  for (const auto& [code, country] : countries_) {
    if (!country) continue;
    bytes += sizeof(Country) + country->entries.capacity() * sizeof(Entry) +
             country->keys.capacity() * sizeof(Country::Key) + country->states.size() * 64;
  }
  return bytes;
}

const Gazetteer::Entry* Gazetteer::Find(const std::vector<const Country*>& countries,
                                        const std::vector<std::string>& keys,
                                        std::string_view state, bool divisions, bool shortened,
                                        std::string_view* matched) const {
  const Entry* best = nullptr;
  const Country::Key* best_key = nullptr;
  for (const Country* country : countries) {
    for (const std::string& key : keys) {
      country->Candidates(key, divisions, shortened, state, &best, &best_key);
    }
  }
  if (best_key) *matched = records_.substr(best_key->name_at, best_key->name_size);
  return best;
}

bool Gazetteer::Match(const std::vector<const Country*>& countries, std::string_view city,
                      std::string_view state, LocatedPlace* place) const {
  // Places before divisions, first by the name as written, then without
  // an administrative ending.
  std::vector<std::string> keys = NameKeys(city);
  std::string_view shorter = WithoutAdminEnding(city);
  for (bool shortened : {false, true}) {
    if (shortened) {
      if (shorter.empty()) break;
      for (std::string& key : NameKeys(shorter)) keys.push_back(std::move(key));
    }
    for (bool division : {false, true}) {
      std::string_view matched;
      if (const Entry* e = Find(countries, keys, state, division, shortened, &matched)) {
        Place(*e, division ? Level::kDivision : Level::kCity, matched, place);
        return true;
      }
    }
  }
  return false;
}

void Gazetteer::Place(const Entry& e, Level level, std::string_view matched, LocatedPlace* place) {
  place->lat = e.lat;
  place->lon = e.lon;
  place->level = level;
  place->geonameid = level == Level::kCity ? e.geonameid : 0;
  place->matched = std::string(matched);
}

LocatedPlace Gazetteer::Locate(const PlaceQuery& query) {
  Read(GazetteerCountries(query.country, query.state), 1);
  return LocateRead(query);
}

LocatedPlace Gazetteer::LocateRead(const PlaceQuery& query) const {
  LocatedPlace place;
  place.city = query.city;
  place.state = query.state;
  place.country = query.country;
  place.key = report::PlaceKey(query.city, query.state, query.country);

  std::vector<const Country*> countries;
  std::vector<std::string> codes = GazetteerCountries(query.country, query.state);
  for (const std::string& code : codes) {
    auto known = countries_.find(code);
    if (known != countries_.end() && known->second) countries.push_back(known->second.get());
  }
  if (countries.empty()) return place;
  // A US place is looked for within its state when STATE is a state's code.
  std::string_view state;
  const Entry* state_entry = nullptr;
  if (codes.size() == 1 && codes[0] == "US") {
    auto known = countries[0]->states.find(query.state);
    if (known != countries[0]->states.end()) {
      state = known->first;
      state_entry = known->second;
    }
  }
  if (!query.city.empty() && Match(countries, query.city, state, &place)) return place;
  if (state_entry) {
    Place(*state_entry, Level::kState, "", &place);
  } else if (countries[0]->capital) {
    Place(*countries[0]->capital, Level::kCountry, "", &place);
  }
  return place;
}

}  // namespace patdb::places
