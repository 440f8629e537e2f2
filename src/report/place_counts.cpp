/*
 * Tallies entries, weights and patents per place in memory, imitating what a fixed-width numeric
 * field would hold after each addition. Places come in through AddPlace, Seal sorts their record
 * numbers, and Find then turns a key into the record that AddEntry and AddPatent take. Counts that
 * grow by 1 are held as plain numbers of additions and made into stored counts by tally; the
 * weight must go through StoredCount::Add each time, since rounding makes it depend on the order
 * of additions.
 */
#include "report/place_counts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "table/field_codec.h"
#include "text/strings.h"

namespace patdb::report {

using text::CompareBytes;

namespace {

std::string_view TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The byte of a place filled up with blanks at position i.
char PaddedAt(std::string_view trimmed, size_t i) { return i < trimmed.size() ? trimmed[i] : ' '; }

// Compares the first `length` bytes of two places filled up with blanks.
int ComparePadded(std::string_view a, std::string_view b, size_t length) {
  const size_t common = std::min({a.size(), b.size(), length});
  const int c = CompareBytes(a.substr(0, common), b.substr(0, common));
  if (c != 0) return c;
  // At most one text has bytes left here, so it is compared with blanks: "Delft" sorts before
  // "Delft, NL" because a blank is below a comma. Once both have ended, only blanks would follow.
  for (size_t i = common; i < length && (i < a.size() || i < b.size()); ++i) {
    const auto x = static_cast<unsigned char>(PaddedAt(a, i));
    const auto y = static_cast<unsigned char>(PaddedAt(b, i));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// A number as the summary shows it: an integer as such, a weight with
// the five decimals of its field, trailing zeros dropped.
std::string Shown(const text::Number& value, uint32_t decimals) {
  if (value.is_integer() || decimals == 0) return std::to_string(value.AsInteger());
  bool fits = true;
  std::string text = table::EncodeNumber(value, 40, decimals, &fits);
  text = text.substr(text.find_first_not_of(' '));
  while (text.back() == '0') text.pop_back();
  // The decimal point has kept the zeros before it from being dropped: "10.00000" is "10." by now.
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

void StoredCount::Add(const text::Number& amount, const CountFormat& format) {
  const text::Number sum = Value(format) + amount;
  bool fits = true;
  table::EncodeNumber(sum, format.width, format.decimals, &fits);
  integer_ = sum.is_integer();
  last_ = sum.AsDouble();
  written_ = true;
  last_overflowed_ = !fits;
  if (!fits) ++overflows_;
}

StoredCount StoredCount::OfUnits(uint64_t additions, uint64_t wrap) {
  StoredCount count;
  if (additions == 0 || wrap == 0) return count;
  count.written_ = true;
  count.integer_ = true;
  // With a wrap of 10, 25 additions overflow twice and leave 5; 20 also overflow twice, but the
  // last sum is the 10 that did not fit.
  count.overflows_ = static_cast<uint32_t>(additions / wrap);
  const uint64_t left = additions % wrap;
  count.last_overflowed_ = left == 0;
  count.last_ = static_cast<double>(left == 0 ? wrap : left);
  return count;
}

text::Number StoredCount::Value(const CountFormat& format) const {
  if (!written_) return table::DecodeNumber("", format.decimals);
  bool fits = true;
  return table::DecodeNumber(table::EncodeNumber(last(), format.width, format.decimals, &fits),
                             format.decimals);
}

namespace {

// The first power of ten too wide for the format: where a count that
// grows by 1 passes it (0: never, for a format without room for 1).
uint64_t WrapOf(const CountFormat& format) {
  // For width 3 without decimals, 1, 10 and 100 fit and 1000 is returned. The last power tried is
  // 10^18, which still fits the cast to int64_t.
  uint64_t power = 1;
  for (int digits = 0; digits < 19; ++digits, power *= 10) {
    bool fits = true;
    table::EncodeNumber(text::Number(static_cast<int64_t>(power)), format.width, format.decimals,
                        &fits);
    if (!fits) return power;
  }
  return 0;
}

}  // namespace

// The wraps are computed from the members, not from the moved-from parameters, so they must stay
// declared after the formats.
PlaceCounts::PlaceCounts(CountFormat wordcount, CountFormat fwordcount, CountFormat patcount)
    : wordcount_(std::move(wordcount)),
      fwordcount_(std::move(fwordcount)),
      patcount_(std::move(patcount)),
      wordcount_wrap_(WrapOf(wordcount_)),
      patcount_wrap_(WrapOf(patcount_)) {}

PlaceTally PlaceCounts::tally(size_t record) const {
  const Tally& held = tallies_[record];
  PlaceTally tally;
  tally.wordcount = StoredCount::OfUnits(held.entries, wordcount_wrap_);
  tally.fwordcount = held.fwordcount;
  tally.patcount = StoredCount::OfUnits(held.patents, patcount_wrap_);
  tally.exact_weight = held.exact_weight;
  return tally;
}

void PlaceCounts::Reserve(size_t places) {
  ends_.reserve(places);
  tallies_.reserve(places);
}

void PlaceCounts::AddPlace(std::string_view word) {
  if (tallies_.empty()) word_width_ = word.size();
  // The first place sets the width, and longer ones after it are cut to that.
  words_ += TrimRight(word.substr(0, word_width_));
  ends_.push_back(static_cast<uint32_t>(words_.size()));
  tallies_.emplace_back();
}

std::string_view PlaceCounts::Word(uint32_t record) const {
  const uint32_t begin = record == 0 ? 0 : ends_[record - 1];
  return std::string_view(words_).substr(begin, ends_[record] - begin);
}

void PlaceCounts::Seal() {
  order_.resize(tallies_.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Stable: equal places stay in record order, as an index built over
  // them keeps them.
  words_.shrink_to_fit();
  // The comparison fills up with blanks because a byte below the blank must sort before the end of
  // a shorter place, as it does in the full-width field.
  std::stable_sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    return ComparePadded(Word(a), Word(b), word_width_) < 0;
  });
}

int64_t PlaceCounts::Find(std::string_view place_key) const {
  // A place at full width sorts after every text it begins with, so the
  // first place not below the text is the one, if any begins with it.
  const std::string_view wanted = place_key.substr(0, word_width_);
  auto it = std::lower_bound(order_.begin(), order_.end(), wanted,
                             [this](uint32_t record, std::string_view key) {
                               // Only as many bytes as the key has are compared, so a longer place
                               // that begins with it counts as equal, and the lower bound is the
                               // first of these.
                               return ComparePadded(Word(record), key, key.size()) < 0;
                             });
  if (it == order_.end() || ComparePadded(Word(*it), wanted, wanted.size()) != 0) return -1;
  return *it;
}

// The record must come from a successful Find; -1 is not caught here.
void PlaceCounts::AddEntry(int64_t record, const text::Number& inventors) {
  Tally& tally = tallies_[static_cast<size_t>(record)];
  ++tally.entries;
  // Without inventors the entry still counts, but there is no weight to add and no division by
  // zero.
  if (inventors > text::Number(0)) {
    tally.fwordcount.Add(text::Number(1) / inventors, fwordcount_);
    tally.exact_weight += 1.0 / inventors.AsDouble();
  }
}

void PlaceCounts::AddPatent(int64_t record) { ++tallies_[static_cast<size_t>(record)].patents; }

std::vector<CountOverflow> PlaceCounts::Overflows() const {
  std::vector<CountOverflow> out;
  for (uint32_t record = 0; record < tallies_.size(); ++record) {
    const Tally& held = tallies_[record];
    const PlaceTally tally = this->tally(record);
    auto note = [&](const StoredCount& count, const CountFormat& format,
                    const text::Number& exact) {
      // For a field of width 3 without decimals, 1005 patents are reported as stored "5" and exact
      // "1005", and 1000 patents as "***" and "1000".
      if (count.overflows() == 0) return;
      out.push_back({std::string(Word(record)), format.name,
                     count.last_overflowed() ? std::string(format.width, '*')
                                             : Shown(count.Value(format), format.decimals),
                     Shown(exact, format.decimals)});
    };
    note(tally.wordcount, wordcount_, static_cast<int64_t>(held.entries));
    note(tally.fwordcount, fwordcount_, tally.exact_weight);
    note(tally.patcount, patcount_, static_cast<int64_t>(held.patents));
  }
  return out;
}

}  // namespace patdb::report
