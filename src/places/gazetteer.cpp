#include "places/gazetteer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "places/country_codes.h"
#include "places/name_key.h"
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

  void AddKeys(std::string_view records, std::string_view name, uint32_t entry) {
    auto add = [&](std::string_view of, uint8_t tier) {
      for (const std::string& key : NameKeys(of)) {
        keys.push_back({Hash(key), entry, static_cast<uint32_t>(name.data() - records.data()),
                        static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF)), tier});
      }
    };
    add(name, 0);
    std::string_view shorter = WithoutAdminEnding(name);
    if (!shorter.empty()) add(shorter, 1);
  }

  void Read(std::string_view records, std::string_view block) {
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
      entries.push_back(e);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (e.kind == 'C') {
        capital = &e;
        continue;
      }
      if (e.kind == 'D' && !e.division.empty()) states.emplace(std::string(e.division), &e);
      uint32_t index = static_cast<uint32_t>(i);
      AddKeys(records, e.name, index);
    }
    // The alternate names, after the names, so that a name's own key is
    // found first.
    for (size_t at = 0, i = 0; at < block.size();) {
      std::string_view line = NextLine(block, &at);
      if (!Split(line, &c) || c[0].size() != 1) continue;
      std::string_view alternates = c[8];
      for (size_t from = 0; from < alternates.size();) {
        size_t bar = alternates.find('|', from);
        if (bar == std::string_view::npos) bar = alternates.size();
        if (entries[i].kind != 'C')
          AddKeys(records, alternates.substr(from, bar - from), static_cast<uint32_t>(i));
        from = bar + 1;
      }
      ++i;
    }
    // By hash; among equal hashes in the order the keys were made, so
    // that the order is the same on every run.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.hash != b.hash     ? a.hash < b.hash
             : a.entry != b.entry ? a.entry < b.entry
                                  : a.name_at < b.name_at;
    });
  }
};

Gazetteer::Gazetteer(std::string_view records) : records_(records) {
  size_t block_start = 0;
  std::string_view current;
  for (size_t at = 0; at < records.size();) {
    size_t line_start = at;
    std::string_view line = NextLine(records, &at);
    size_t tab = line.find('\t');
    std::string_view code =
        tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1, 2);
    if (code != current) {
      if (!current.empty())
        blocks_[std::string(current)] = records.substr(block_start, line_start - block_start);
      current = code;
      block_start = line_start;
    }
  }
  if (!current.empty()) blocks_[std::string(current)] = records.substr(block_start);
}

Gazetteer::~Gazetteer() = default;

Gazetteer::Country* Gazetteer::CountryOf(const std::string& code) {
  auto known = countries_.find(code);
  if (known != countries_.end()) return known->second.get();
  auto block = blocks_.find(code);
  if (block == blocks_.end()) return nullptr;
  auto country = std::make_unique<Country>();
  country->Read(records_, block->second);
  return countries_.emplace(code, std::move(country)).first->second.get();
}

void Gazetteer::ReadAll() {
  for (const auto& [code, block] : blocks_) CountryOf(code);
}

size_t Gazetteer::MemoryBytes() const {
  size_t bytes = 0;
  for (const auto& [code, country] : countries_) {
    bytes += sizeof(Country) + country->entries.capacity() * sizeof(Entry) +
             country->keys.capacity() * sizeof(Country::Key) + country->states.size() * 64;
  }
  return bytes;
}

const Gazetteer::Entry* Gazetteer::Find(const std::vector<Country*>& countries,
                                        const std::vector<std::string>& keys,
                                        std::string_view state, bool divisions, bool shortened,
                                        std::string_view* matched) const {
  const Entry* best = nullptr;
  for (const Country* country : countries) {
    for (const std::string& key : keys) {
      auto range = std::equal_range(
          country->keys.begin(), country->keys.end(), Country::Key{Hash(key), 0, 0, 0, 0},
          [](const Country::Key& a, const Country::Key& b) { return a.hash < b.hash; });
      for (auto it = range.first; it != range.second; ++it) {
        if (it->tier == 1 && !shortened) continue;
        const Entry& e = country->entries[it->entry];
        if ((e.kind == 'D') != divisions) continue;
        if (!state.empty() && e.division != state) continue;
        // The most populous; a GeoNames place before a postal town; then
        // the smaller id, so that the choice never depends on the order.
        bool better = !best || e.population > best->population ||
                      (e.population == best->population &&
                       ((e.kind == 'P' && best->kind != 'P') ||
                        (e.kind == best->kind && e.geonameid < best->geonameid)));
        if (better) {
          best = &e;
          *matched = records_.substr(it->name_at, it->name_size);
        }
      }
    }
  }
  return best;
}

LocatedPlace Gazetteer::Locate(const PlaceQuery& query) {
  LocatedPlace place;
  place.city = query.city;
  place.state = query.state;
  place.country = query.country;
  place.key = report::PlaceKey(query.city, query.state, query.country);

  std::vector<Country*> countries;
  std::vector<std::string> codes = GazetteerCountries(query.country, query.state);
  for (const std::string& code : codes) {
    if (Country* country = CountryOf(code)) countries.push_back(country);
  }
  if (countries.empty()) return place;
  // A US place is looked for within its state when STATE is a state's code.
  std::string_view state;
  const Entry* state_entry = nullptr;
  if (codes.size() == 1 && codes[0] == "US" && !countries.empty()) {
    auto known = countries[0]->states.find(query.state);
    if (known != countries[0]->states.end()) {
      state = known->first;
      state_entry = known->second;
    }
  }
  auto located = [&](const Entry& e, Level level, std::string_view matched) {
    place.lat = e.lat;
    place.lon = e.lon;
    place.level = level;
    place.geonameid = level == Level::kCity ? e.geonameid : 0;
    place.matched = std::string(matched);
    return place;
  };
  std::string_view matched;
  if (!query.city.empty()) {
    // Places before divisions, first by the name as written, then without
    // an administrative ending.
    std::vector<std::string> keys = NameKeys(query.city);
    for (bool shortened : {false, true}) {
      if (shortened) {
        std::string_view shorter = WithoutAdminEnding(query.city);
        if (shorter.empty()) break;
        for (std::string& key : NameKeys(shorter)) keys.push_back(std::move(key));
      }
      for (bool division : {false, true}) {
        if (const Entry* e = Find(countries, keys, state, division, shortened, &matched)) {
          return located(*e, division ? Level::kDivision : Level::kCity, matched);
        }
      }
    }
  }
  if (state_entry) return located(*state_entry, Level::kState, "");
  if (countries[0]->capital) return located(*countries[0]->capital, Level::kCountry, "");
  return place;
}

}  // namespace patdb::places
