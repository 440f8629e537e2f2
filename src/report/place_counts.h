// The counts of the words records, made in memory and written once.
//
// The place statistics add to a count of a place for every inventor row.
// Done through the table, every addition is a key search and a record
// read and write; once words outgrows its record cache, each of them
// reaches the disk.  Here the places and their counts live in memory, so
// the cost is a binary search per row, and the table is written once at
// the end with the bytes the additions would have left.
//
// The additions follow the field's rules exactly: each sum is stored in
// the field's width and decimals and read back before the next addition,
// and a sum too wide for its field leaves the asterisks, which read back
// as 0.  Beside the stored value each count keeps its exact value, so a
// count that passed its field's width can be named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/number.h"

namespace patdb::report {

// The width and decimals of a numeric field, and its name.
struct CountFormat {
  std::string name;
  uint32_t width = 0;
  uint32_t decimals = 0;
};

// One count as its field holds it across the additions.
class StoredCount {
 public:
  // Adds `amount` to the value the field reads back and stores the sum.
  void Add(const text::Number& amount, const CountFormat& format);
  // The count as `additions` additions of 1 leave it, from blank: every
  // sum that reaches `wrap`, the first integer too wide for the field,
  // leaves asterisks, read back as 0, so the additions alone tell it.
  static StoredCount OfUnits(uint64_t additions, uint64_t wrap);
  // False while nothing was added: the field stays blank.
  bool written() const { return written_; }
  // The last sum stored: storing it gives the field's bytes (asterisks
  // when it did not fit).
  text::Number last() const {
    return integer_ ? text::Number(static_cast<int64_t>(last_)) : text::Number(last_);
  }
  // What the field reads back now (0 while blank or after asterisks).
  text::Number Value(const CountFormat& format) const;
  // How many sums did not fit, and whether the last one was among them.
  uint32_t overflows() const { return overflows_; }
  bool last_overflowed() const { return last_overflowed_; }

 private:
  // Only the last sum is kept, in 8 bytes with its kind beside it: what
  // the field reads back follows from it, and a place holds three counts,
  // so this is memory per place (a year has millions of places).  The
  // counts' integers are far inside a double's exact range.
  double last_ = 0;
  uint32_t overflows_ = 0;
  bool integer_ = true;
  bool written_ = false;
  bool last_overflowed_ = false;
};

// The three counts of a place as stored, and the exact weight.  The exact
// entries and patents need no room of their own: those counts grow by 1,
// so each overflow happened at exactly 10^width and took that much away.
// (tally() makes it from what PlaceCounts holds.)
struct PlaceTally {
  StoredCount wordcount;
  StoredCount fwordcount;
  StoredCount patcount;
  double exact_weight = 0.0;
};

// A count whose stored value is not its true count: it passed the width
// of its field at least once, and the format's value stands there.
struct CountOverflow {
  std::string place;   // WORD, without trailing blanks
  std::string field;   // "WORDCOUNT", "FWORDCOUNT" or "PATCOUNT"
  std::string stored;  // what the field reads back, as text
  std::string exact;   // the true count, as text
};

class PlaceCounts {
 public:
  PlaceCounts(CountFormat wordcount, CountFormat fwordcount, CountFormat patcount);

  // Room for this many places.
  void Reserve(size_t places);
  // The WORD of the next record (records in record order), at the field's
  // full width.  All places are added before the first Find.
  void AddPlace(std::string_view word);
  // Orders the places for Find: by their bytes, equal ones by record.
  void Seal();
  // The record (0-based) a key search in an index over WORD finds for
  // place_key: the first in index order whose WORD begins with it; -1
  // when none does.
  int64_t Find(std::string_view place_key) const;

  // One inventor entry at the record; its patent has `inventors`
  // inventors (no weight unless above 0).
  void AddEntry(int64_t record, const text::Number& inventors);
  // One patent more at the record.
  void AddPatent(int64_t record);

  size_t size() const { return tallies_.size(); }
  PlaceTally tally(size_t record) const;
  const CountFormat& wordcount_format() const { return wordcount_; }
  const CountFormat& fwordcount_format() const { return fwordcount_; }
  const CountFormat& patcount_format() const { return patcount_; }

  // Every count that passed its field's width, in record order.
  std::vector<CountOverflow> Overflows() const;

 private:
  // The place without its trailing blanks; it stands for itself filled
  // up with blanks to word_width_.
  std::string_view Word(uint32_t record) const;
  // What a place holds: the entries and patents as their numbers of
  // additions (see StoredCount::OfUnits), which takes 8 bytes where two
  // stored counts took 32; a year has millions of places.
  struct Tally {
    uint32_t entries = 0;
    uint32_t patents = 0;
    StoredCount fwordcount;
    double exact_weight = 0.0;
  };

  CountFormat wordcount_, fwordcount_, patcount_;
  size_t word_width_ = 0;       // set by the first place
  std::string words_;           // the places without their trailing blanks
  std::vector<uint32_t> ends_;  // where each place ends in words_
  std::vector<uint32_t> order_;
  std::vector<Tally> tallies_;
  // The first integer too wide for WORDCOUNT and for PATCOUNT.
  uint64_t wordcount_wrap_ = 0;
  uint64_t patcount_wrap_ = 0;
};

}  // namespace patdb::report
