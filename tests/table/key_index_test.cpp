#include "table/key_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/faulty_file_system.h"
#include "table/ntx_format.h"

namespace patdb::table {
namespace {

namespace fs = std::filesystem;

std::string Pad(std::string key, size_t width) {
  key.resize(width, ' ');
  return key;
}

// The record numbers of the entries in index order.
std::vector<uint32_t> Recnos(const KeyIndex& index) {
  std::vector<uint32_t> out;
  for (const auto& e : index) out.push_back(e.recno);
  return out;
}

uint32_t RecnoOf(const KeyIndex& index, KeyIndex::Iterator it) {
  return it == index.end() ? 0 : it->recno;
}

// ---- order, equal keys, unique

TEST(KeyIndexOrder, KeysInUnsignedByteOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // records 1, 2, ...
    std::vector<uint32_t> order;
  };
  const Case cases[] = {
      {"blank filling sorts n1 before n10", {"n10", "n1", "n100", "n11"}, {2, 1, 3, 4}},
      {"upper case before lower case", {"aachen", "Zug", "zurich"}, {2, 1, 3}},
      {"bytes above 0x7F after ASCII", {"\xE9vian", "zug", "Zug"}, {3, 2, 1}},
      {"blank below digits and letters", {"a1", "a ", "aa"}, {2, 1, 3}},
      // Keys longer than the eight bytes a build sorts by first.
      {"alike in the first eight bytes, then not",
       {"SAN JOSE CA", "SAN JOSE\xE9", "SAN JOSE", "SAN JOSE CA", "SAN JOSEB"},
       {3, 1, 4, 5, 2}},
      {"alike in the first sixteen bytes, then not",
       {"n12     Springfield", "n12     Springfiel", "n12     Springfield", "n12     Springfi\xE9",
        "n12     Springfie1"},
       {5, 2, 1, 3, 4}},
      {"bytes past the key width do not count",
       {"SAN JOSE CA, US", "SAN JOSE CA", "SAN JOSE C"},
       {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t width = c.keys[0].size() > 16 ? 19 : c.keys[0].size() > 8 ? 11 : 8;
    EXPECT_EQ(Recnos(KeyIndex::Build("k", width, false, c.keys)), c.order);
  }
}

TEST(KeyIndexOrder, KeysTakenAtKeyWidth) {
  KeyIndex index = KeyIndex::Build("nr", 4, false, {"n1", "n12345"});
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.Find(1)->key, "n1  ");
  EXPECT_EQ(index.Find(2)->key, "n123");
  ASSERT_TRUE(index.Insert("x", 3));
  EXPECT_EQ(index.Find(3)->key, "x   ");
}

TEST(KeyIndexOrder, EqualKeysInEntryOrder) {
  KeyIndex index = KeyIndex::Build("k", 1, false, {"b", "a", "b", "a", "b"});
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{2, 4, 1, 3, 5}));

  // A later entry goes behind every equal key, even when its record
  // number is lower than theirs.
  ASSERT_TRUE(index.Insert("a", 6));
  index.Remove(2);
  ASSERT_TRUE(index.Insert("a", 2));
  ASSERT_TRUE(index.Insert("b", 7));
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{4, 6, 2, 1, 3, 5, 7}));
}

TEST(KeyIndexOrder, InsertRefusesRecordNumberZeroAndSecondEntry) {
  KeyIndex index = KeyIndex::Build("k", 1, false, {"a"});
  EXPECT_FALSE(index.Insert("b", 0));
  EXPECT_FALSE(index.Insert("b", 1));
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{1}));
  EXPECT_EQ(index.Find(1)->key, "a");
}

TEST(KeyIndexUnique, BuildKeepsFirstRecordOfEachKey) {
  KeyIndex index = KeyIndex::Build("city", 3, true, {"x", "y", "x", "w", "y", "x"});
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{4, 1, 2}));
  for (uint32_t dropped : {3u, 5u, 6u}) EXPECT_EQ(index.Find(dropped), index.end());
  // Off, the same keys all enter.
  EXPECT_EQ(KeyIndex::Build("city", 3, false, {"x", "y", "x"}).size(), 3u);
}

TEST(KeyIndexUnique, InsertRefusesHeldKey) {
  KeyIndex index = KeyIndex::Build("city", 3, true, {"x", "y"});
  EXPECT_FALSE(index.Insert("x", 3));
  EXPECT_FALSE(index.Insert("x  ", 3));  // the same key at full width
  EXPECT_EQ(index.Find(3), index.end());
  EXPECT_TRUE(index.Insert("xa", 3));  // only equal keys collide, not prefixes
  index.Remove(1);
  EXPECT_TRUE(index.Insert("x", 4));
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{4, 3, 2}));
}

// ---- search

TEST(KeyIndexSeek, ComparesTheLengthOfTheText) {
  // Records: 1 n10, 2 n2, 3 n20, 4 n2 (again), 5 n11.
  KeyIndex index = KeyIndex::Build("nr", 10, false, {"n10", "n2", "n20", "n2", "n11"});
  struct Case {
    std::string text;
    uint32_t recno;  // 0: not found
  };
  const Case cases[] = {
      {"n1", 1},                   // no n1: the first key beginning with it
      {"n2", 2},                   // n2 + blanks sorts before n20; first of the equal keys
      {Pad("n2", 10), 2},          // a full key must be equal
      {Pad("n2", 10) + "zzz", 2},  // longer than the key: cut to the key width
      {"n20", 3},
      {"n3", 0},
      {"n", 1},
      {"", 1},  // the empty text begins every key
      {Pad("n1", 10), 0},
      {"m", 0},
      {"o", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seek '" + c.text + "'");
    EXPECT_EQ(RecnoOf(index, index.Seek(c.text)), c.recno);
  }
}

TEST(KeyIndexSeek, FindsPaddedPlaceKey) {
  KeyIndex index = KeyIndex::Build("word", 80, false,
                                   {"Delft, NL, more", "Delft, NLX", "Delft, NL", "Basel, CH"});
  EXPECT_EQ(RecnoOf(index, index.Seek(Pad("Delft, NL", 80))), 3u);
  EXPECT_EQ(RecnoOf(index, index.Seek("Delft, NL")), 3u);  // blanks sort first
}

TEST(KeyIndexSeek, EmptyIndex) {
  KeyIndex index = KeyIndex::Build("nr", 10, false, {});
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.begin(), index.end());
  EXPECT_EQ(index.Seek("n1"), index.end());
  EXPECT_EQ(index.Seek(""), index.end());
  EXPECT_EQ(index.Find(1), index.end());
  index.Remove(1);  // nothing to remove, nothing happens
  EXPECT_TRUE(index.Insert("n1", 1));
  EXPECT_EQ(RecnoOf(index, index.Seek("n1")), 1u);
}

// A search gives the first entry, in index order, whose key begins with
// the text, also where keys are alike well past the bytes that order most
// of them, and after entries come and go.
TEST(KeyIndexSeek, FindsTheFirstKeyThatBeginsWithTheText) {
  // Keys alike in their first eight and sixteen bytes, then not, as those
  // of one patent's inventors or of places whose names begin alike are.
  const size_t width = 20;
  std::vector<std::string> keys;
  const char* const heads[] = {"n12     ", "n12     Springfi", "SAN JOSE", "", "\xFF\xFF"};
  for (int i = 0; i < 600; ++i) {
    std::string key = heads[i % 5];
    key += static_cast<char>("ab \x01\xE9"[i % 5 == 3 ? 0 : (i / 5) % 5]);
    key += std::to_string(i % 37);
    keys.push_back(key);
  }
  KeyIndex index = KeyIndex::Build("k", width, false, keys);
  // What a search must give, by walking the entries.
  auto expected = [&](std::string_view text) -> uint32_t {
    text = text.substr(0, width);
    for (const auto& e : index) {
      if (e.key.compare(0, text.size(), text) == 0) return e.recno;
    }
    return 0;
  };
  std::vector<std::string> texts = {"",
                                    " ",
                                    "n",
                                    "n12",
                                    Pad("n12", 8),
                                    Pad("n12", 9),
                                    "n12     Springfield",
                                    "SAN JOSE",
                                    "SAN JOSE ",
                                    "SAN JOSEb",
                                    "\xFF",
                                    "\xFF\xFF\xFF",
                                    std::string("n12\0", 4),
                                    "zzz"};
  for (const std::string& key : keys) {
    texts.push_back(key);
    texts.push_back(Pad(key, width));
    texts.push_back(key.substr(0, key.size() - 1));
    texts.push_back(Pad(key, width) + "past the width");
  }
  for (int round = 0; round < 3; ++round) {
    for (const std::string& text : texts) {
      ASSERT_EQ(RecnoOf(index, index.Seek(text)), expected(text))
          << "round " << round << " text '" << text << "'";
    }
    if (round == 0) {
      ASSERT_TRUE(index.Insert("n12     Springfi\x01", 5000));
    }
    if (round == 1) index.Remove(RecnoOf(index, index.Seek("SAN JOSE")));
  }
  EXPECT_EQ(RecnoOf(index, index.Seek("n12     Springfi\x01")), 5000u);
}

// ---- find, remove, copies

TEST(KeyIndexRecords, FindAndRemove) {
  KeyIndex index = KeyIndex::Build("k", 2, false, {"c", "a", "b", "a"});
  for (uint32_t r = 1; r <= 4; ++r) EXPECT_EQ(RecnoOf(index, index.Find(r)), r);
  EXPECT_EQ(index.Find(5), index.end());

  index.Remove(2);
  index.Remove(9);
  EXPECT_EQ(index.Find(2), index.end());
  EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{4, 3, 1}));
  EXPECT_EQ(RecnoOf(index, index.Seek("a")), 4u);
  index.Remove(2);
  EXPECT_EQ(index.size(), 3u);
}

// Record numbers far beyond the entry count come only from an odd index
// file; they must cost no memory in proportion, and be found like any.
TEST(KeyIndexRecords, FarRecordNumbers) {
  KeyIndex index("k", 4, false);
  ASSERT_TRUE(index.Insert("far", 4000000000u));
  ASSERT_TRUE(index.Insert("mid", 70000));  // beyond what a small index holds in slots
  // Enough entries that 70,000 now lies among the numbers held in slots.
  for (uint32_t r = 1; r <= 20000; ++r) ASSERT_TRUE(index.Insert("k", r));
  ASSERT_TRUE(index.Insert("z", 75000));
  for (uint32_t r : {4000000000u, 70000u, 75000u, 1u, 20000u}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RecnoOf(index, index.Find(r)), r);
    EXPECT_FALSE(index.Insert("again", r));  // a record has one entry
  }
  EXPECT_EQ(index.Find(69999), index.end());
  EXPECT_EQ(index.Find(4000000001u), index.end());

  KeyIndex copy = index;
  EXPECT_EQ(RecnoOf(copy, copy.Find(70000)), 70000u);
  index.Remove(70000);
  index.Remove(4000000000u);
  EXPECT_EQ(index.Find(70000), index.end());
  EXPECT_EQ(index.Find(4000000000u), index.end());
  EXPECT_EQ(index.size(), 20001u);
  ASSERT_TRUE(index.Insert("back", 70000));
  EXPECT_EQ(index.Find(70000)->key, "back");
  EXPECT_EQ(RecnoOf(copy, copy.Find(4000000000u)), 4000000000u);
}

TEST(KeyIndexRecords, CopiesAndMovesKeepTheirOwnEntries) {
  KeyIndex original = KeyIndex::Build("k", 1, false, {"b", "a", "c"});

  KeyIndex copy = original;
  copy.Remove(1);
  EXPECT_TRUE(copy.Insert("d", 4));
  EXPECT_EQ(Recnos(original), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(RecnoOf(original, original.Find(1)), 1u);
  EXPECT_EQ(original.Find(4), original.end());
  EXPECT_EQ(Recnos(copy), (std::vector<uint32_t>{2, 3, 4}));
  // A record's entry in the copy is the copy's own: it stays there when the
  // original is gone.
  auto copy_of_3 = copy.Find(3);
  original = KeyIndex("other", 1, false);
  EXPECT_EQ(copy_of_3->key, "c");
  EXPECT_EQ(std::next(copy_of_3)->recno, 4u);

  KeyIndex moved = std::move(copy);
  EXPECT_EQ(RecnoOf(moved, moved.Find(3)), 3u);
  EXPECT_EQ(moved.Find(1), moved.end());  // absent records give this index's end()
  moved.Remove(2);
  EXPECT_EQ(Recnos(moved), (std::vector<uint32_t>{3, 4}));

  std::vector<KeyIndex> several;
  for (int i = 0; i < 20; ++i) several.push_back(KeyIndex::Build("k", 1, false, {"x", "y"}));
  for (KeyIndex& index : several) {
    index.Remove(1);
    EXPECT_EQ(Recnos(index), (std::vector<uint32_t>{2}));
  }
}

TEST(KeyIndexFormat, MaxKeysPerPage) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {1, 90}, {10, 50}, {12, 44}, {64, 12}, {74, 10}, {80, 10}, {92, 8}, {246, 2}, {256, 2},
  };
  for (auto [width, keys] : cases) EXPECT_EQ(KeyIndex::MaxKeysPerPage(width), keys) << width;
}

// ---- files

class KeyIndexFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("patdb_key_index_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void WriteFile(const KeyIndex& index, const std::string& name, uint16_t version = 1) {
    text::Status status;
    auto file = files_->Create(Path(name), &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    text::Status written = index.Write(*file, version);
    ASSERT_TRUE(written.ok()) << written.ToString();
    ASSERT_TRUE(file->Close().ok());
  }

  text::Status ReadFile(const std::string& name, KeyIndex* out, uint16_t* version = nullptr) {
    text::Status status;
    auto file = files_->OpenRead(Path(name), &status);
    if (!file) return status;
    return KeyIndex::Read(*file, out, version);
  }

  std::string Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void SetBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  fs::path dir_;
  std::unique_ptr<text::FileSystem> files_ = text::NewPosixFileSystem();
};

uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t Get32(const std::string& b, size_t at) {
  return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
void Set16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Set32(std::string& b, size_t at, uint32_t v) {
  Set16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// `count` keys out of "k0" .. "k<distinct - 1>", scattered so that record
// order is not key order; equal keys spread over several pages.
std::vector<std::string> SampleKeys(size_t count, size_t distinct) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) {
    size_t k = (i * 7919) % distinct;
    keys.push_back("k" + std::to_string(k));
  }
  return keys;
}

struct FileCase {
  const char* name;
  uint16_t width;
  size_t count;
  size_t distinct;
  bool unique;
};
// No entries, one page, exactly one full page, the first split, and trees
// of several levels at small, middle and the smallest fan-out.
const FileCase kFileCases[] = {
    {"empty.ntx", 10, 0, 1, false},    {"one.ntx", 10, 1, 1, false},
    {"page.ntx", 10, 50, 50, false},   {"split.ntx", 10, 51, 40, false},
    {"nr.ntx", 10, 5000, 3000, false}, {"word.ntx", 80, 2000, 700, false},
    {"city2.ntx", 64, 900, 300, true}, {"wide.ntx", 256, 300, 200, false},
    {"narrow.ntx", 1, 1000, 1, false}, {"nrcity.ntx", 74, 1234, 1234, false},
};

KeyIndex SampleIndex(const FileCase& c) {
  return KeyIndex::Build(c.name, c.width, c.unique, SampleKeys(c.count, c.distinct));
}

// Walks the written tree and checks the shape the reader does not insist
// on: all leaves at one depth, no empty page but an empty root, every page
// of the file reached.
void ExpectBalancedTree(const std::string& b) {
  ASSERT_EQ(b.size() % ntx::kPageSize, 0u);
  size_t max_keys = Get16(b, ntx::kMaxKeysOffset);
  size_t pages = 0;
  std::set<size_t> leaf_depths;
  std::function<void(size_t, size_t)> walk = [&](size_t page, size_t depth) {
    ASSERT_LT(page, b.size());
    ++pages;
    size_t n = Get16(b, page);
    ASSERT_LE(n, max_keys);
    if (n == 0) {
      EXPECT_EQ(b.size(), 2 * ntx::kPageSize) << "empty page " << page;
    }
    for (size_t slot = 0; slot <= n; ++slot) {
      uint32_t child = Get32(b, page + Get16(b, page + 2 + 2 * slot));
      if (child == 0) {
        leaf_depths.insert(depth);
        break;
      }
      walk(child, depth + 1);
    }
  };
  walk(Get32(b, ntx::kRootOffset), 1);
  EXPECT_EQ(leaf_depths.size(), 1u);
  EXPECT_EQ(pages, b.size() / ntx::kPageSize - 1);
}

TEST_F(KeyIndexFile, RoundTrip) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    KeyIndex index = SampleIndex(c);
    WriteFile(index, c.name, 7);
    ExpectBalancedTree(Bytes(c.name));

    KeyIndex read("", 1, false);
    uint16_t version = 0;
    text::Status status = ReadFile(c.name, &read, &version);
    ASSERT_TRUE(status.ok()) << status.ToString();
    EXPECT_EQ(version, 7);
    EXPECT_EQ(read.key_text(), c.name);
    EXPECT_EQ(read.key_width(), c.width);
    EXPECT_EQ(read.unique(), c.unique);
    ASSERT_EQ(read.size(), index.size());
    for (auto a = index.begin(), b = read.begin(); a != index.end(); ++a, ++b) {
      ASSERT_EQ(a->key, b->key);
      ASSERT_EQ(a->recno, b->recno);
      ASSERT_EQ(RecnoOf(read, read.Find(a->recno)), a->recno);
    }
    // Entries read back go on in their order: a new one goes behind the
    // equal keys, or a unique index refuses it.
    if (c.count > 0) {
      const uint32_t next = static_cast<uint32_t>(c.count + 1);
      const std::string first = read.begin()->key;
      ASSERT_EQ(read.Insert(first, next), !c.unique);
      if (!c.unique) {
        auto it = read.Find(next);
        ASSERT_NE(it, read.begin());
        EXPECT_EQ(std::prev(it)->key, first);
        EXPECT_TRUE(std::next(it) == read.end() || std::next(it)->key != first);
      }
    }
  }
}

TEST_F(KeyIndexFile, HeaderPage) {
  KeyIndex index = KeyIndex::Build("city + state + country", 64, true, {"Zug", "Basel"});
  WriteFile(index, "city2.ntx", 3);
  std::string b = Bytes("city2.ntx");
  ASSERT_EQ(b.size(), 2 * ntx::kPageSize);
  EXPECT_EQ(Get16(b, 0), 6);
  EXPECT_EQ(Get16(b, 2), 3);
  EXPECT_EQ(Get32(b, 4), 1024u);
  EXPECT_EQ(Get32(b, 8), 0u);
  EXPECT_EQ(Get16(b, 12), 72);
  EXPECT_EQ(Get16(b, 14), 64);
  EXPECT_EQ(Get16(b, 16), 0);
  EXPECT_EQ(Get16(b, 18), 12);
  EXPECT_EQ(Get16(b, 20), 6);
  std::string key_text = "city + state + country";
  key_text.resize(256, '\0');
  EXPECT_EQ(b.substr(22, 256), key_text);
  EXPECT_EQ(b[278], 1);
  EXPECT_EQ(b.substr(279, 1024 - 279), std::string(1024 - 279, '\0'));
  // The root leaf: two keys, then the rightmost slot with no child.
  EXPECT_EQ(Get16(b, 1024), 2);
  size_t first = 1024 + Get16(b, 1026);
  EXPECT_EQ(Get32(b, first), 0u);
  EXPECT_EQ(Get32(b, first + 4), 2u);
  EXPECT_EQ(b.substr(first + 8, 64), Pad("Basel", 64));
}

TEST_F(KeyIndexFile, RewriteCutsLongerFile) {
  WriteFile(SampleIndex(kFileCases[4]), "nr.ntx");
  text::Status status;
  auto file = files_->OpenReadWrite(Path("nr.ntx"), &status);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(KeyIndex::Build("nr", 10, false, {"n1"}).Write(*file, 2).ok());
  file->Close();
  EXPECT_EQ(Bytes("nr.ntx").size(), 2 * ntx::kPageSize);
}

TEST_F(KeyIndexFile, WriteReportsFullDisk) {
  test_support::FaultyFileSystem faulty;
  text::Status status;
  auto file = faulty.Create(Path("nr.ntx"), &status);
  ASSERT_NE(file, nullptr);
  faulty.SetWriteBudget(3000);
  text::Status written = SampleIndex(kFileCases[4]).Write(*file, 1);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.os_error(), ENOSPC);
}

TEST_F(KeyIndexFile, WriteRefusesWidthOutsideRange) {
  for (uint16_t width : {0, 257}) {
    text::Status status;
    auto file = files_->Create(Path("bad.ntx"), &status);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(KeyIndex("k", width, false).Write(*file, 1).ok()) << width;
  }
}

// Runs the project's independent index checker over the files written.
TEST_F(KeyIndexFile, IndependentCheckerAcceptsFiles) {
  const std::string checker = PATDB_SOURCE_DIR "/../shared/tools/xbdump.py";
  if (!fs::exists(checker)) GTEST_SKIP() << checker << " not found";
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";

  std::string command = "python3 '" + checker + "' --check";
  for (const FileCase& c : kFileCases) {
    WriteFile(SampleIndex(c), c.name);
    command += " '" + Path(c.name) + "'";
  }
  command += " >'" + Path("report.txt") + "' 2>&1";
  int rc = std::system(command.c_str());
  std::string report = Bytes("report.txt");
  EXPECT_EQ(rc, 0) << report;
  // One verdict line per file, and no warnings (unequal leaf depths and
  // unreached pages are only warnings there).
  std::istringstream lines(report);
  std::string line;
  size_t verdicts = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.size() > 4 && line.compare(line.size() - 4, 4, ": OK") == 0) << line;
    ++verdicts;
  }
  EXPECT_EQ(verdicts, std::size(kFileCases));
}

// An index of another writer (its own tree shape and page order) reads back
// with the entries its checker lists, in that order.
TEST_F(KeyIndexFile, ReadsIndexOfAnotherWriter) {
  const std::string tools = PATDB_SOURCE_DIR "/../shared/tools/";
  if (!fs::exists(tools + "make_sample.py")) GTEST_SKIP() << tools << " not found";
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::string command = "python3 '" + tools + "make_sample.py' '" + dir_.string() +
                        "' >/dev/null && python3 '" + tools + "xbdump.py' '" + Path("word.ntx") +
                        "' >'" + Path("listing.txt") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Bytes("listing.txt");

  // Lines {"n": 1, "key": "Austin TX, US", "recno": 4}; the sample's keys
  // are plain ASCII without quotes.
  std::vector<std::pair<std::string, uint32_t>> listed;
  std::istringstream lines(Bytes("listing.txt"));
  for (std::string line; std::getline(lines, line);) {
    size_t key = line.find("\"key\": \"");
    size_t recno = line.find("\"recno\": ");
    if (line.empty() || line[0] == '#' || key == std::string::npos || recno == std::string::npos) {
      continue;
    }
    key += 8;
    listed.emplace_back(line.substr(key, line.find('"', key) - key),
                        static_cast<uint32_t>(std::stoul(line.substr(recno + 9))));
  }
  ASSERT_EQ(listed.size(), 30u);

  KeyIndex read("", 1, false);
  text::Status status = ReadFile("word.ntx", &read);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(read.key_text(), "word");
  ASSERT_EQ(read.size(), listed.size());
  auto it = read.begin();
  for (const auto& [key, recno] : listed) {
    EXPECT_EQ(it->key, Pad(key, 80));
    EXPECT_EQ(it->recno, recno);
    ++it;
  }
  EXPECT_EQ(RecnoOf(read, read.Seek("Delft, NL")), 1u);
}

TEST_F(KeyIndexFile, DamagedFilesGiveErrors) {
  // Three levels of pages at width 256 (two keys a page).
  KeyIndex index = KeyIndex::Build("nr", 256, false, SampleKeys(20, 20));
  WriteFile(index, "good.ntx");
  const std::string good = Bytes("good.ntx");
  const uint32_t root = Get32(good, ntx::kRootOffset);
  const auto item = [&](const std::string& b, uint32_t page, size_t slot) {
    return page + Get16(b, page + 2 + 2 * slot);
  };
  const uint32_t child = Get32(good, item(good, root, 0));
  ASSERT_NE(child, 0u);

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"bad signature", [](std::string& b) { Set16(b, 0, 3); }},
      {"key width 0", [](std::string& b) { Set16(b, ntx::kKeyWidthOffset, 0); }},
      {"key width over 256", [](std::string& b) { Set16(b, ntx::kKeyWidthOffset, 300); }},
      {"item size", [](std::string& b) { Set16(b, ntx::kItemSizeOffset, 263); }},
      {"max keys", [](std::string& b) { Set16(b, ntx::kMaxKeysOffset, 3); }},
      {"header cut short", [](std::string& b) { b.resize(1000); }},
      {"root at the header", [](std::string& b) { Set32(b, ntx::kRootOffset, 0); }},
      {"root off a page boundary", [](std::string& b) { Set32(b, ntx::kRootOffset, 1500); }},
      {"root past the end", [&](std::string& b) { Set32(b, ntx::kRootOffset, b.size()); }},
      {"file cut inside a page", [](std::string& b) { b.resize(b.size() - 10); }},
      {"child past the end", [&](std::string& b) { Set32(b, item(b, root, 0), 1u << 30); }},
      {"child at the header (none, in an inner page)",
       [&](std::string& b) { Set32(b, item(b, root, 0), 0); }},
      {"child pointing at the root", [&](std::string& b) { Set32(b, item(b, child, 0), root); }},
      {"child pointing at itself", [&](std::string& b) { Set32(b, item(b, child, 1), child); }},
      {"two children the same page",
       [&](std::string& b) { Set32(b, item(b, root, 1), Get32(b, item(b, root, 0))); }},
      {"count over max keys", [&](std::string& b) { Set16(b, root, 3); }},
      {"count 0xFFFF", [&](std::string& b) { Set16(b, child, 0xFFFF); }},
      {"item offset outside the page", [&](std::string& b) { Set16(b, root + 2, 1000); }},
      {"item offset inside the slot table", [&](std::string& b) { Set16(b, root + 2, 0); }},
      {"record number 0", [&](std::string& b) { Set32(b, item(b, root, 0) + 4, 0); }},
      {"record number twice",
       [&](std::string& b) { Set32(b, item(b, root, 0) + 4, Get32(b, item(b, root, 1) + 4)); }},
      {"keys out of order", [&](std::string& b) { b[item(b, root, 0) + 8] = '\xFF'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    SetBytes("bad.ntx", bytes);
    KeyIndex read("untouched", 1, false);
    ASSERT_TRUE(read.Insert("x", 1));
    const text::Status status = ReadFile("bad.ntx", &read);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.IsCorruption()) << status.ToString();
    EXPECT_EQ(read.key_text(), "untouched");  // a failed read leaves *out alone
    EXPECT_EQ(read.size(), 1u);
  }

  // Equal keys in a file flagged unique.
  KeyIndex twice = KeyIndex::Build("city", 4, false, {"a", "a"});
  WriteFile(twice, "twice.ntx");
  std::string bytes = Bytes("twice.ntx");
  bytes[ntx::kUniqueOffset] = 1;
  SetBytes("twice.ntx", bytes);
  KeyIndex read("", 1, false);
  EXPECT_TRUE(ReadFile("twice.ntx", &read).IsCorruption());
}

}  // namespace
}  // namespace patdb::table
