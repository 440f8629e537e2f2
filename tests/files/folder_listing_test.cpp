/*
 * Builds one listing from a table of names and kinds, then reads it back through ForEach and
 * through Kind; both must give exactly that table.
 */
#include "files/folder_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace patdb::files {
namespace {

TEST(FolderListing, GivesEachNameItsKindWhateverItsForm) {
  const std::vector<std::pair<std::string, EntryKind>> listed = {
      {"r1.htm", EntryKind::kFile},          {"r2.htm", EntryKind::kLink},
      {"r3.htm", EntryKind::kDirectory},     {"r70000.htm", EntryKind::kFile},
      {"r1.txt", EntryKind::kOther},         {"r01.htm", EntryKind::kFile},
      {"r0.htm", EntryKind::kFile},          {"r.htm", EntryKind::kFile},
      {"r4000000000.htm", EntryKind::kFile},  // beyond the numbers held as bytes
      {"r12.HTM", EntryKind::kFile},         {"ti.dbf", EntryKind::kFile},
      {"r5.htm.txt", EntryKind::kFile},
  };
  // r1.htm is a kFile and r1.txt a kOther, so number 1 needs a separate kind under each pattern.
  const FolderListing listing({{"r", ".htm"}, {"r", ".txt"}}, listed);
  std::map<std::string, EntryKind> seen;
  listing.ForEach([&](const std::string& name, EntryKind kind) {
    // A repeated visit has to fail here, as the map compared below would hide it.
    EXPECT_TRUE(seen.emplace(name, kind).second) << name << " twice";
  });
  EXPECT_EQ(seen, (std::map<std::string, EntryKind>(listed.begin(), listed.end())));
  for (const auto& [name, kind] : listed) EXPECT_EQ(listing.Kind(name), kind) << name;
  // r001.htm equals the listed r1.htm and r01.htm in value, yet must be missing; r2.txt has only
  // its .htm twin listed.
  for (const char* absent : {"r4.htm", "r2.txt", "r70001.htm", "r1", "", "r001.htm", "data.dbf"}) {
    EXPECT_EQ(listing.Kind(absent), EntryKind::kMissing) << absent;
  }
}

}  // namespace
}  // namespace patdb::files
