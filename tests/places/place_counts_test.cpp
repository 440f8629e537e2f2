/*
 * Checks the patent, entry and weight counts per place against a table of small hand-worked cases.
 * Each case fills a fresh counter with words, then patents, then inventors, and compares what
 * Finish returns word by word. An inventor row reaches its patent through the page key they share,
 * and its word through the text made from its place. Weights are expected as plain fractions, not
 * cut to a field's decimals.
 */
#include "places/place_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace patdb::places {
namespace {

struct Inventor {
  const char* nr;
  const char* city;
  const char* state;
  const char* country;
};

struct Case {
  const char* what;
  std::vector<std::string> words;
  // A list of pairs, not a map, so that one page key can come twice: with n1 at 2 and then at 1,
  // the entry weighs 1/2 and the place counts 2 patents.
  std::vector<std::pair<const char*, int64_t>> patents;  // NR, NRINV
  std::vector<Inventor> inventors;
  // In the order of words, as patents, entries, weight: two of three inventors at Delft give 1, 2
  // and 2/3. A word nothing matches still needs its row of zeros.
  std::vector<PlaceCount> want;  // per word
};

TEST(PlaceCounter, CountsAsThePlaceStatisticsDoWithoutRounding) {
  const Case cases[] = {
      {"three inventors, two at one place: 2/3 exactly, one patent each",
       {"Delft, NL", "Leiden, NL"},
       {{"n1", 3}},
       {{"n1", "Delft", "", "NL"}, {"n1", "Leiden", "", "NL"}, {"n1", "Delft", "", "NL"}},
       {{1, 2, 2.0 / 3}, {1, 1, 1.0 / 3}}},
      {"three additions of 1/3 make 1, where the stored field makes 0.99999",
       {"Zug, CH"},
       {{"n1", 3}},
       {{"n1", "Zug", "", "CH"}, {"n1", "Zug", "", "CH"}, {"n1", "Zug", "", "CH"}},
       {{1, 3, 1.0}}},
      {"NRINV 0 and a page key without ti record add entries only",
       {"Delft, NL"},
       {{"n1", 0}},
       {{"n1", "Delft", "", "NL"}, {"n9", "Delft", "", "NL"}},
       {{1, 2, 0}}},
      {"outside the US the state takes no part; in the US it makes another place",
       {"Delft, NL", "Paris TX, US", "Paris KY, US"},
       {{"n1", 4}},
       {{"n1", "Delft", "", "NL"},
        {"n1", "Delft", "ZH", "NL"},
        {"n1", "Paris", "TX", "US"},
        {"n1", "Paris", "KY", "US"}},
       {{1, 2, 0.5}, {1, 1, 0.25}, {1, 1, 0.25}}},
      {"a blank city outside the US has no words record and counts nowhere",
       {"Delft, NL"},
       {{"n1", 2}},
       {{"n1", "", "", "NL"}, {"n1", "Delft", "", "NL"}},
       {{1, 1, 0.5}}},
      {"two ti records of one page key: the first one's NRINV, a patent each",
       {"Delft, NL"},
       {{"n1", 2}, {"n1", 1}},
       {{"n1", "Delft", "", "NL"}},
       {{2, 1, 0.5}}},
      {"a key search finds the first WORD that begins with the key",
       {"Delft, NLX", "Delft, NL"},
       {{"n1", 1}},
       {{"n1", "Delft", "", "NL"}, {"n1", "Delft", "", "N"}},
       {{0, 0, 0}, {2, 2, 2}}},
  };
  for (const Case& c : cases) {
    PlaceCounter counter;
    for (const std::string& word : c.words) counter.AddWord(word);
    for (const auto& [nr, inventors] : c.patents) counter.AddPatent(nr, inventors);
    for (const Inventor& i : c.inventors) counter.AddInventor(i.nr, i.city, i.state, i.country);
    const std::vector<PlaceCount> got = counter.Finish();
    // A wrong size ends the test here, because the loop below indexes want by the position in got.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].patents, c.want[i].patents) << c.what << ": " << c.words[i];
      EXPECT_EQ(got[i].entries, c.want[i].entries) << c.what << ": " << c.words[i];
      // Allows for rounding in the last bits of a sum of thirds, while 0.99999 in place of 1 still
      // fails.
      EXPECT_DOUBLE_EQ(got[i].weighted, c.want[i].weighted) << c.what << ": " << c.words[i];
    }
  }
}

}  // namespace
}  // namespace patdb::places
