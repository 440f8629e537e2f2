// An index of many blocks against a plain list of its entries: the order
// of equal keys across block bounds, splits, blocks emptied and reused,
// searches, steps both ways and copies.
#include "table/key_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "table/key_index.h"

namespace patdb::table {
namespace {

// The entries in index order, kept the simple way.
struct Model {
  std::vector<std::pair<std::string, uint32_t>> entries;

  void Insert(const std::string& key, uint32_t recno) {
    auto at = std::upper_bound(entries.begin(), entries.end(), key,
                               [](const std::string& k, const auto& e) { return k < e.first; });
    entries.insert(at, {key, recno});
  }
  void Remove(uint32_t recno) {
    std::erase_if(entries, [&](const auto& e) { return e.second == recno; });
  }
  bool Has(uint32_t recno) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e.second == recno; });
  }
};

std::vector<std::pair<std::string, uint32_t>> Forward(const KeyIndex& index) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const auto& e : index) out.emplace_back(std::string(e.key), e.recno);
  return out;
}

std::vector<std::pair<std::string, uint32_t>> Backward(const KeyIndex& index) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (auto it = index.end(); it != index.begin();) {
    --it;
    out.emplace_back(std::string(it->key), it->recno);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Everything the index answers, against the model.
void ExpectSame(const KeyIndex& index, const Model& model, const char* when) {
  SCOPED_TRACE(when);
  ASSERT_EQ(index.size(), model.entries.size());
  ASSERT_EQ(Forward(index), model.entries);
  ASSERT_EQ(Backward(index), model.entries);
  for (size_t i = 0; i < model.entries.size(); ++i) {
    auto it = index.Find(model.entries[i].second);
    ASSERT_NE(it, index.end());
    ASSERT_EQ(it->recno, model.entries[i].second);
    ++it;
    const uint32_t next = i + 1 < model.entries.size() ? model.entries[i + 1].second : 0;
    ASSERT_EQ(it == index.end() ? 0 : it->recno, next);
    if (i > 0) {
      // Equal keys are told apart by their places.
      ASSERT_TRUE(KeyIndex::Order()(*index.Find(model.entries[i - 1].second),
                                    *index.Find(model.entries[i].second)));
    }
  }
  for (const std::string text : {"", "a", "b", "bb", "bbb", "c", "ca", "cc", "d"}) {
    auto expected = std::find_if(model.entries.begin(), model.entries.end(),
                                 [&](const auto& e) { return e.first.rfind(text, 0) == 0; });
    auto it = index.Seek(text);
    if (expected == model.entries.end()) {
      ASSERT_EQ(it, index.end()) << text;
    } else {
      ASSERT_NE(it, index.end()) << text;
      ASSERT_EQ(it->recno, expected->second) << text;
    }
  }
}

TEST(KeyBlocks, ManyBlocksOfFewKeysAgreeWithAPlainList) {
  // Keys of three bytes from a small alphabet: every key stands many
  // times, in runs longer than a block.
  const size_t count = 12 * KeyBlocks::kBlockEntries;
  std::mt19937 random(29);
  auto key = [&] {
    std::string k(3, ' ');
    for (char& c : k) c = "abc"[random() % 3];
    if (random() % 4 == 0) k[2] = ' ';
    return k;
  };
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back(key());
  KeyIndex index = KeyIndex::Build("k", 3, false, keys);
  Model model;
  for (size_t i = 0; i < count; ++i) model.Insert(keys[i], static_cast<uint32_t>(i + 1));
  ExpectSame(index, model, "built");

  // Removals down to a few entries empty whole blocks; insertions after
  // them fill the blocks again, splitting full ones.
  uint32_t next = static_cast<uint32_t>(count + 1);
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < count - 40; ++i) {
      const uint32_t recno = model.entries[random() % model.entries.size()].second;
      index.Remove(recno);
      model.Remove(recno);
    }
    ExpectSame(index, model, "after removals");
    for (size_t i = 0; i < count; ++i) {
      // Now and then a record number freed before, and a key at the end.
      uint32_t recno = next++;
      if (random() % 5 == 0) {
        const uint32_t freed = 1 + random() % (next - 1);
        if (!model.Has(freed)) recno = freed;
      }
      const std::string k = i % 7 == 0 ? std::string("ccc") : key();
      ASSERT_TRUE(index.Insert(k, recno));
      model.Insert(k, recno);
    }
    ExpectSame(index, model, "after insertions");
  }

  // A copy is its own: changing it leaves the original as it was.
  KeyIndex copy = index;
  const uint32_t first = model.entries.front().second;
  copy.Remove(first);
  ASSERT_TRUE(copy.Insert("aaa", next));
  ExpectSame(index, model, "original of a changed copy");
  Model changed = model;
  changed.Remove(first);
  changed.Insert("aaa", next);
  ExpectSame(copy, changed, "changed copy");
}

TEST(KeyBlocks, AUniqueIndexRefusesAKeyHeldInAnyBlock) {
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back(std::to_string(100000 + i * 3));
  KeyIndex index = KeyIndex::Build("k", 6, true, keys);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_FALSE(index.Insert(keys[i], static_cast<uint32_t>(2000 + i))) << keys[i];
    EXPECT_TRUE(index.Insert(std::to_string(100001 + i * 3), static_cast<uint32_t>(3000 + i)));
  }
  EXPECT_EQ(index.size(), 2000u);
  uint32_t last = 0;
  for (const auto& e : index) {
    const uint32_t value = static_cast<uint32_t>(std::stoul(std::string(e.key)));
    EXPECT_GT(value, last);
    last = value;
  }
}

}  // namespace
}  // namespace patdb::table
