// The inventors of the saved pages of ../shared, located: nearly all of
// them at a town (or at the division a page names instead of a town); the
// few that are not are named in docs/places.md and here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "places/locate.h"
#include "places/name_key.h"

namespace patdb::places {
namespace {

const std::filesystem::path kPages = PATDB_SOURCE_DIR "/../shared/pages";

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return Latin1ToUtf8(text);
}

TEST(PlacesOnSharedPages, LocatesNearlyEveryInventorAtATown) {
  if (!std::filesystem::is_directory(kPages)) {
    GTEST_SKIP() << "no folder " << kPages
                 << " beside the source tree: the real pages are not here";
  }
  std::vector<PlaceQuery> queries;
  for (const auto& entry : std::filesystem::directory_iterator(kPages)) {
    if (entry.path().extension() != ".htm") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = intake::ConvertedText(bytes.str());
    parse::PageLines lines(text);
    for (const parse::PersonRecord& inventor : layout::ReadAnyLayout(lines, "n1").inventors) {
      queries.push_back(
          {Trimmed(inventor.city), Trimmed(inventor.state), Trimmed(inventor.country)});
    }
  }
  ASSERT_GE(queries.size(), 70u);
  size_t at_town = 0;
  std::set<std::string> others;
  for (const LocatedPlace& p : LocatePlaces(queries)) {
    if (p.level == Level::kCity || p.level == Level::kDivision) {
      ++at_town;
    } else {
      others.insert(p.key + " (" + std::string(LevelName(p.level)) + ")");
    }
  }
  EXPECT_GE(at_town * 100, queries.size() * 97) << at_town << " of " << queries.size();
  // Flörsbachtal (written so on its page) has fewer than 500 people, so
  // GeoNames' cities500 does not list it.
  EXPECT_EQ(others, std::set<std::string>{"Florssbachtal, DE (country)"});
}

}  // namespace
}  // namespace patdb::places
