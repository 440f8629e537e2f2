#include "files/name_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace patdb::files {
namespace {

// A name set against a std::set of the same names: what it holds, and
// its order, through insertions and erasures of numbered names, names
// that only look numbered, and others.
void ExpectLikeASet(const std::string& head, const std::string& tail) {
  SCOPED_TRACE(head + "<n>" + tail);
  NameSet names(head, tail);
  std::set<std::string> model;
  std::vector<std::string> candidates = {head + "0" + tail,
                                         head + "01" + tail,
                                         head + "1" + tail,
                                         head + "10" + tail,
                                         head + "1" + tail + "x",
                                         head + tail,
                                         head + "-1" + tail,
                                         head + "999999999" + tail,
                                         head + "4000000000" + tail,  // beyond any bits
                                         head + "65535" + tail,
                                         head + "65536" + tail,
                                         "ti.dbf",
                                         "list.txt",
                                         "",
                                         "r"};
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    candidates.push_back(head + std::to_string(1 + random() % 3000) + tail);
  }
  for (int round = 0; round < 4; ++round) {
    for (const std::string& name : candidates) {
      if (random() % 3 == 0) {
        EXPECT_EQ(names.Erase(name), model.erase(name) > 0) << name;
      } else {
        EXPECT_EQ(names.Insert(name), model.insert(name).second) << name;
      }
    }
    ASSERT_EQ(names.size(), model.size());
    for (const std::string& name : candidates) {
      ASSERT_EQ(names.Contains(name), model.count(name) > 0) << name;
    }
    ASSERT_EQ(names.Sorted(), std::vector<std::string>(model.begin(), model.end()));
  }
  names.Clear();
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(names.Sorted().empty());
}

TEST(NameSet, HoldsAndOrdersNamesAsASetOfThemWould) {
  ExpectLikeASet("r", ".txt");  // a tail below the digits: r1.txt before r10.txt
  ExpectLikeASet("p", "x");     // one above them: p10x before p1x
  ExpectLikeASet("n", "");      // none: n1 before n10
}

}  // namespace
}  // namespace patdb::files
