#include "places/place_counts.h"

#include <algorithm>

#include "report/place_list.h"

namespace patdb::places {

namespace {

// The byte at i of a text that blanks fill up without end, as the keys of
// an index are.
unsigned char PaddedAt(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
}

// Index order: bytes, a shorter key filled up with blanks.
bool IndexLess(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (PaddedAt(a, i) != PaddedAt(b, i)) return PaddedAt(a, i) < PaddedAt(b, i);
  }
  return false;
}

// A key search compares the search text with the beginning of each key:
// <0 where the key's beginning sorts before it, 0 where it begins so.
int CompareBeginning(std::string_view word, std::string_view key) {
  for (size_t i = 0; i < key.size(); ++i) {
    unsigned char w = PaddedAt(word, i);
    unsigned char k = static_cast<unsigned char>(key[i]);
    if (w != k) return w < k ? -1 : 1;
  }
  return 0;
}

}  // namespace

void PlaceCounter::AddWord(std::string_view word) {
  words_.emplace_back(word);
  tallies_.emplace_back();
  order_.clear();
}

void PlaceCounter::AddPatent(std::string_view page_key, int64_t inventors) {
  auto [it, added] = patents_.try_emplace(std::string(page_key));
  if (added) it->second.inventors = inventors;
  ++it->second.records;
}

int PlaceCounter::Find(std::string_view key) const {
  if (order_.size() != words_.size()) {
    order_.resize(words_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    // Equal keys keep their record order, as in the index.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return IndexLess(words_[a], words_[b]); });
  }
  auto it = std::partition_point(order_.begin(), order_.end(),
                                 [&](int i) { return CompareBeginning(words_[i], key) < 0; });
  if (it == order_.end() || CompareBeginning(words_[*it], key) != 0) return -1;
  return *it;
}

void PlaceCounter::AddInventor(std::string_view page_key, std::string_view city,
                               std::string_view state, std::string_view country) {
  const int word = Find(report::PlaceKey(city, state, country));
  if (word < 0) return;
  Tally& tally = tallies_[word];
  ++tally.entries;
  auto patent = patents_.find(std::string(page_key));
  if (patent == patents_.end()) return;  // no ti record: no weight, no patent
  if (patent->second.inventors > 0) ++tally.by_inventors[patent->second.inventors];
  // A patent counts once at each of its places; the run's copy of inv
  // holds "XX" as the state of every place outside the US, so the state
  // tells places apart only in the US.
  const bool us = country.substr(0, 2) == "US";
  std::string seen(page_key);
  seen.append(1, '\0').append(city).append(1, '\0').append(us ? state : "XX");
  seen.append(1, '\0').append(country);
  if (seen_.insert(std::move(seen)).second) tally.patents += patent->second.records;
}

std::vector<PlaceCount> PlaceCounter::Finish() const {
  std::vector<PlaceCount> out(tallies_.size());
  for (size_t i = 0; i < tallies_.size(); ++i) {
    out[i].patents = tallies_[i].patents;
    out[i].entries = tallies_[i].entries;
    for (const auto& [inventors, entries] : tallies_[i].by_inventors) {
      out[i].weighted += static_cast<double>(entries) / static_cast<double>(inventors);
    }
  }
  return out;
}

}  // namespace patdb::places
