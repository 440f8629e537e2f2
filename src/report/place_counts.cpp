#include "report/place_counts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "table/field_codec.h"

namespace patdb::report {

namespace {

// Bytes compared as unsigned values, the shorter first where one begins
// the other: the order of an index's keys and of its searches.
int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// A number as the summary shows it: an integer as such, a weight with
// the five decimals of its field, trailing zeros dropped.
std::string Shown(const text::Number& value, uint32_t decimals) {
  if (value.is_integer() || decimals == 0) return std::to_string(value.AsInteger());
  bool fits = true;
  std::string text = table::EncodeNumber(value, 40, decimals, &fits);
  text = text.substr(text.find_first_not_of(' '));
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

void StoredCount::Add(const text::Number& amount, const CountFormat& format) {
  const text::Number sum = Value(format) + amount;
  bool fits = true;
  table::EncodeNumber(sum, format.width, format.decimals, &fits);
  last_ = sum;
  written_ = true;
  last_overflowed_ = !fits;
  if (!fits) ++overflows_;
}

text::Number StoredCount::Value(const CountFormat& format) const {
  if (!written_) return table::DecodeNumber("", format.decimals);
  bool fits = true;
  return table::DecodeNumber(table::EncodeNumber(last_, format.width, format.decimals, &fits),
                             format.decimals);
}

PlaceCounts::PlaceCounts(CountFormat wordcount, CountFormat fwordcount, CountFormat patcount)
    : wordcount_(std::move(wordcount)),
      fwordcount_(std::move(fwordcount)),
      patcount_(std::move(patcount)) {}

void PlaceCounts::AddPlace(std::string_view word) {
  if (tallies_.empty()) word_width_ = word.size();
  std::string at_width(word.substr(0, word_width_));
  at_width.resize(word_width_, ' ');
  words_ += at_width;
  tallies_.emplace_back();
}

std::string_view PlaceCounts::Word(uint32_t record) const {
  return std::string_view(words_).substr(record * word_width_, word_width_);
}

void PlaceCounts::Seal() {
  order_.resize(tallies_.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Stable: equal places stay in record order, as an index built over
  // them keeps them.
  std::stable_sort(order_.begin(), order_.end(),
                   [this](uint32_t a, uint32_t b) { return CompareBytes(Word(a), Word(b)) < 0; });
}

int64_t PlaceCounts::Find(std::string_view place_key) const {
  const std::string_view wanted = place_key.substr(0, word_width_);
  auto it = std::lower_bound(order_.begin(), order_.end(), wanted,
                             [this](uint32_t record, std::string_view key) {
                               return CompareBytes(Word(record), key) < 0;
                             });
  if (it == order_.end() || Word(*it).substr(0, wanted.size()) != wanted) return -1;
  return *it;
}

void PlaceCounts::AddEntry(int64_t record, const text::Number& inventors) {
  PlaceTally& tally = tallies_[static_cast<size_t>(record)];
  tally.wordcount.Add(1, wordcount_);
  ++tally.exact_entries;
  if (inventors > text::Number(0)) {
    tally.fwordcount.Add(text::Number(1) / inventors, fwordcount_);
    tally.exact_weight += 1.0 / inventors.AsDouble();
  }
}

void PlaceCounts::AddPatent(int64_t record) {
  PlaceTally& tally = tallies_[static_cast<size_t>(record)];
  tally.patcount.Add(1, patcount_);
  ++tally.exact_patents;
}

std::vector<CountOverflow> PlaceCounts::Overflows() const {
  std::vector<CountOverflow> out;
  for (uint32_t record = 0; record < tallies_.size(); ++record) {
    const PlaceTally& tally = tallies_[record];
    auto note = [&](const StoredCount& count, const CountFormat& format,
                    const text::Number& exact) {
      if (count.overflows() == 0) return;
      out.push_back({TrimRight(Word(record)), format.name,
                     count.last_overflowed() ? std::string(format.width, '*')
                                             : Shown(count.Value(format), format.decimals),
                     Shown(exact, format.decimals)});
    };
    note(tally.wordcount, wordcount_, tally.exact_entries);
    note(tally.fwordcount, fwordcount_, tally.exact_weight);
    note(tally.patcount, patcount_, tally.exact_patents);
  }
  return out;
}

}  // namespace patdb::report
