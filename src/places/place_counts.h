// The exact counts of each inventor place, made from the finished tables
// ti and inv as the run's place statistics make them, but with no field
// to overflow and no rounding on the way: a place with more than 999,999
// entries, or with more than 10,000 weighted entries, has its true count
// here where words.dbf holds what its fields could take.
//
// The rules are the run's: an inventor entry counts at the words record
// its place key finds (the first whose WORD begins with the key, in the
// order of the index over WORD); its weight is one over the NRINV of the
// first ti record of its page key, and nothing where that is not above
// 0; a ti record counts one patent at each distinct place of its
// inventors.  Outside the US the state takes no part in a place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace patdb::places {

struct PlaceCount {
  int64_t patents = 0;
  int64_t entries = 0;  // inventor entries
  double weighted = 0;  // inventor entries, each 1 / its patent's inventor count
};

// Fed the tables one record at a time: every words record, then every ti
// record, then every inv record (texts as the export gives them, UTF-8
// with trailing blanks cut).
class PlaceCounter {
 public:
  void AddWord(std::string_view word);
  void AddPatent(std::string_view page_key, int64_t inventors);
  void AddInventor(std::string_view page_key, std::string_view city, std::string_view state,
                   std::string_view country);

  // The counts of the words records, in the order they were added.
  std::vector<PlaceCount> Finish() const;
  // The words record a place key finds, or -1.
  int Find(std::string_view key) const;

 private:
  struct Tally {
    int64_t patents = 0;
    int64_t entries = 0;
    // Entries by their patent's inventor count, so that the weighted sum
    // is made once, at the end, from whole numbers.
    std::map<int64_t, int64_t> by_inventors;
  };
  struct Patent {
    int64_t inventors = 0;  // of the first ti record of the page key
    int64_t records = 0;    // ti records of the page key
  };

  std::vector<std::string> words_;
  mutable std::vector<int> order_;  // words_ in index order, made on first use
  std::unordered_map<std::string, Patent> patents_;
  // Page key and place of every (patent, place) counted so far.
  std::unordered_set<std::string> seen_;
  std::vector<Tally> tallies_;
};

}  // namespace patdb::places
