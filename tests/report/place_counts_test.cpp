// The in-memory counts of the places: key searches as an index over WORD
// answers them, and sums that follow a field's width and decimals, shown
// with narrow fields so that a few additions pass them.
#include "report/place_counts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace patdb::report {
namespace {

std::string Word(const std::string& place) { return place + std::string(12 - place.size(), ' '); }

PlaceCounts Narrow(const std::vector<std::string>& places) {
  // WORDCOUNT N 2, FWORDCOUNT N 4.1, PATCOUNT N 1.
  PlaceCounts counts({"WORDCOUNT", 2, 0}, {"FWORDCOUNT", 4, 1}, {"PATCOUNT", 1, 0});
  for (const std::string& place : places) counts.AddPlace(Word(place));
  counts.Seal();
  return counts;
}

// The first place in byte order that begins with the text; equal places
// by record; a place past the width is cut to it.
TEST(PlaceCountsTest, FindsAsAKeySearchDoes) {
  const PlaceCounts counts =
      Narrow({"Zug, CH", "aachen, DE", "Delft, NL", "Delft, NL", "Ab", "Abc", std::string("Ab\t")});
  struct Case {
    std::string key;
    int64_t record;
  };
  const std::vector<Case> cases = {
      {"Delft, NL", 2},  // the first of two equal places
      {"Zug, CH", 0},   {"aachen, DE", 1},          {"Bern, CH", -1}, {", NL", -1},
      {"Ab", 6},  // "Ab\t" sorts before "Ab" and its blanks
      {"Abc", 5},       {"Delft, NL and more", -1}, {"Delft", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(counts.Find(c.key), c.record) << c.key;
}

TEST(PlaceCountsTest, SumsFollowTheFieldAndOverflowsAreNamed) {
  PlaceCounts counts = Narrow({"Delft, NL", "Zug, CH"});
  // 0.33333... is stored as 0.3 each time: three thirds give 0.9.
  for (int i = 0; i < 3; ++i) counts.AddEntry(0, 3);
  // Zug: 100 entries of weight 1 in N 2 and N 4.1: 99 fits; the 100th
  // gives asterisks.  The entries: 99, then **, then 1 ... 9.
  for (int i = 0; i < 109; ++i) counts.AddEntry(1, i < 100 ? 1 : 0);
  for (int i = 0; i < 11; ++i) counts.AddPatent(1);

  const PlaceTally& delft = counts.tally(0);
  EXPECT_EQ(delft.wordcount.Value(counts.wordcount_format()), text::Number(3));
  EXPECT_EQ(delft.fwordcount.Value(counts.fwordcount_format()), text::Number(0.9));
  EXPECT_FALSE(delft.patcount.written());
  EXPECT_EQ(delft.wordcount.overflows(), 0u);

  const PlaceTally& zug = counts.tally(1);
  EXPECT_EQ(zug.wordcount.Value(counts.wordcount_format()), text::Number(9));
  EXPECT_EQ(zug.wordcount.overflows(), 1u);
  // 99.9 fits N 4.1? No: 99.9 needs 4 positions and fits; 100.0 does not.
  EXPECT_EQ(zug.fwordcount.overflows(), 1u);
  EXPECT_TRUE(zug.fwordcount.last_overflowed());  // the weightless entries add nothing
  // PATCOUNT N 1: 10 gives "*", 11 reads 0 + 1.
  EXPECT_EQ(zug.patcount.Value(counts.patcount_format()), text::Number(1));
  EXPECT_FALSE(zug.patcount.last_overflowed());

  const std::vector<CountOverflow> overflows = counts.Overflows();
  ASSERT_EQ(overflows.size(), 3u);
  EXPECT_EQ(overflows[0].place, "Zug, CH");
  EXPECT_EQ(overflows[0].field, "WORDCOUNT");
  EXPECT_EQ(overflows[0].stored, "9");
  EXPECT_EQ(overflows[0].exact, "109");
  EXPECT_EQ(overflows[1].field, "FWORDCOUNT");
  EXPECT_EQ(overflows[1].stored, "****");
  EXPECT_EQ(overflows[1].exact, "100");
  EXPECT_EQ(overflows[2].field, "PATCOUNT");
  EXPECT_EQ(overflows[2].stored, "1");
  EXPECT_EQ(overflows[2].exact, "11");
}

// A count that grows by 1 is held as its number of additions; what the
// field then holds is what adding 1 each time, field's rules and all,
// leaves: across every wrap of narrow fields, and for a field with
// decimals.
TEST(PlaceCountsTest, UnitCountsAreTheAdditionsOfOne) {
  const CountFormat formats[] = {{"N1", 1, 0}, {"N2", 2, 0}, {"N4.1", 4, 1}};
  const uint64_t wraps[] = {10, 100, 100};
  for (size_t f = 0; f < std::size(formats); ++f) {
    StoredCount added;
    for (uint64_t n = 0; n <= 250; ++n) {
      SCOPED_TRACE(formats[f].name + " after " + std::to_string(n));
      const StoredCount made = StoredCount::OfUnits(n, wraps[f]);
      EXPECT_EQ(made.written(), added.written());
      EXPECT_EQ(made.Value(formats[f]), added.Value(formats[f]));
      EXPECT_EQ(made.last(), added.last());
      EXPECT_EQ(made.overflows(), added.overflows());
      EXPECT_EQ(made.last_overflowed(), added.last_overflowed());
      added.Add(1, formats[f]);
    }
  }
}

}  // namespace
}  // namespace patdb::report
