#include "table/key_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "support/scratch.h"
#include "table/key_index.h"

namespace patdb::table {
namespace {

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// Keys drawn from a few bytes, so that many are equal, with bytes below
// a blank and above 0x7F, where signed and unsigned orders part.
std::vector<std::string> RandomKeys(size_t count, size_t width, uint32_t seed) {
  std::mt19937 random(seed);
  const std::string bytes = std::string("a b\x01\xe9\x7f", 6);
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) {
    std::string key;
    // Mostly short keys, filled with blanks as a field is.
    const size_t length = random() % (width + 1);
    for (size_t j = 0; j < length; ++j) key += bytes[random() % bytes.size()];
    key.resize(width, ' ');
    keys.push_back(key);
  }
  return keys;
}

Entries AllOf(KeySort& sort) {
  Entries out;
  for (TreeEntry entry = sort.Next(); entry.recno != 0; entry = sort.Next()) {
    out.emplace_back(std::string(entry.key), entry.recno);
  }
  return out;
}

Entries AllOf(const KeyIndex& index) {
  Entries out;
  for (const KeyIndex::Entry& entry : index) out.emplace_back(entry.key, entry.recno);
  return out;
}

// In memory and in runs of every size down to a single key, unique or
// not, the entries come as an index built over the keys holds them, and
// the same again after a rewind.
TEST(KeySort, GivesTheIndexOrderInMemoryAndInRuns) {
  test_support::ScratchDir dir;
  text::Status status;
  std::unique_ptr<files::FileSystem> folder = files::OpenPosixFolder(dir.path(), &status);
  ASSERT_TRUE(folder) << status.ToString();
  struct Case {
    size_t width;
    size_t count;
    size_t memory;  // bytes; a width + 28 a key
    size_t runs;    // at least
  };
  const Case cases[] = {
      {1, 500, KeySort::kDefaultMemory, 0},  // all in memory
      {3, 500, 1, 500},                      // a run a key
      {3, 1000, 31 * 7, 100},                // runs of seven keys
      {20, 3000, 48 * 1000, 3},              // a last run shorter than the others
      {40, 0, 1, 0},                         // no key at all
  };
  for (const Case& c : cases) {
    for (bool unique : {false, true}) {
      SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.count) +
                   " keys, memory " + std::to_string(c.memory) + (unique ? ", unique" : ""));
      const std::vector<std::string> keys = RandomKeys(c.count, c.width, 7);
      const Entries expected =
          AllOf(KeyIndex::Build("k", static_cast<uint16_t>(c.width), unique, keys));
      KeySort sort(static_cast<uint16_t>(c.width), unique, folder.get(), "k.ntx", c.memory);
      for (const std::string& key : keys) sort.Add(key);
      ASSERT_TRUE(sort.Finish().ok()) << sort.status().ToString();
      EXPECT_GE(sort.runs(), c.runs);
      EXPECT_EQ(sort.entries(), expected.size());
      EXPECT_EQ(AllOf(sort), expected);
      sort.Rewind();
      EXPECT_EQ(AllOf(sort), expected);
    }
  }
}

// Without a folder for scratch files every key stays in memory, with the
// same order.
TEST(KeySort, WithoutScratchFilesKeepsEverythingInMemory) {
  const std::vector<std::string> keys = RandomKeys(300, 4, 11);
  KeySort sort(4, false, nullptr, "k.ntx", 1);
  for (const std::string& key : keys) sort.Add(key);
  ASSERT_TRUE(sort.Finish().ok());
  EXPECT_EQ(sort.runs(), 0u);
  EXPECT_EQ(AllOf(sort), AllOf(KeyIndex::Build("k", 4, false, keys)));
}

}  // namespace
}  // namespace patdb::table
