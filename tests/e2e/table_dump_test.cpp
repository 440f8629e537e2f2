// The dumper is the oracle of the end-to-end cases, so it is checked here
// against files built byte by byte: a fault in it would otherwise hide a
// fault of the program.
#include "support/table_dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using patdb::testing::DumpFolder;
using patdb::testing::DumpIndex;
using patdb::testing::DumpTable;
using patdb::testing::EscapeBytes;
using patdb::testing::UnescapeBytes;

// Stores the low 16 bits of v, low byte first: 320 (0x0140) becomes 40 01. Bytes are overwritten
// where they stand, so the string must already reach past at + 1.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Builds one 32-byte field descriptor. The name replaces as many bytes as it has, which keeps the
// length at 32, and it must end before the type at byte 11. A C field spreads its width over bytes
// 16 and 17, so 300 (0x012C) gives 2C 01 and dec is ignored; other types have their decimals in
// byte 17.
std::string Descriptor(const std::string& name, char type, int width, int dec) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(width & 0xFF);
  d[17] = static_cast<char>(type == 'C' ? width >> 8 : dec);
  return d;
}

// NR C 4, NOTE M, CNT N 5.2, LINE C 300 (width in two bytes); record 1 live
// with a memo, record 2 deleted with blank memo and blank number.
std::string GoodTable() {
  std::string b(32, '\0');
  b[0] = static_cast<char>(0x83);
  b[1] = 124, b[2] = 5, b[3] = 17;
  Put32(b, 4, 2);
  // The header is 32 bytes, four descriptors of 32 and two closing bytes: 162. A record is 320
  // with its flag, so the file has 162 + 2 * 320 + 1 = 803 bytes. The damage cases below count on
  // these offsets.
  Put16(b, 8, 32 + 4 * 32 + 2);
  Put16(b, 10, 1 + 4 + 10 + 5 + 300);
  b += Descriptor("NR", 'C', 4, 0) + Descriptor("NOTE", 'M', 10, 0) + Descriptor("CNT", 'N', 5, 2) +
       Descriptor("LINE", 'C', 300, 0);
  // The length is given because the literal holds a NUL, at which a plain conversion would stop
  // and drop the second byte.
  b += std::string("\x0D\x00", 2);
  b += " n1  " + std::string("         1") + " 1.50" + "wide" + std::string(296, ' ');
  b += "*n2  " + std::string(10, ' ') + std::string(5, ' ') + std::string(300, ' ');
  b += '\x1A';
  return b;
}

// Block 0 is the header, the only memo starts at block 1 (byte 512) and the next free block is 2.
// The text has 11 bytes and two 0x1A follow, so the file ends at 525, not padded to a full block.
std::string GoodMemo() {
  std::string m(512, '\0');
  Put32(m, 0, 2);
  Put32(m, 4, 512);
  m.replace(8, 8, std::string("Vellick\0", 8));
  m += std::string("say \"hi\"\\\r\n") + "\x1A\x1A";
  return m;
}

class DumpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("patdb_dump_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an interrupted run of the same test may have left, since DumpFolder would list
    // it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path goes to a dumper. Binary mode keeps CR LF as given.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(DumpFiles, TableShowsLayoutAndEveryKindOfValue) {
  Write("t.dbt", GoodMemo());
  EXPECT_EQ(DumpTable(Write("t.dbf", GoodTable())),
            "# version 0x83\n# records 2\n# header_length 162\n# record_length 320\n"
            "# field NR C 4 0\n# field NOTE M 10 0\n# field CNT N 5 2\n# field LINE C 300 0\n"
            "record 1\n  NR: \"n1\"\n  NOTE: memo \"say \\\"hi\\\"\\\\\\x0D\\x0A\"\n  CNT: 1.50\n"
            "  LINE: \"wide\"\n"
            "record 2 deleted\n  NR: \"n2\"\n  NOTE: blank\n  CNT: blank\n  LINE: \"\"\n");
}

TEST_F(DumpFiles, TableReportsBytesOffTheLayout) {
  struct Case {
    const char* what;
    // Changes one of the two images, both sound before the call. Table offsets from 162 on lie in
    // record 1, where CNT starts at 162 + 1 + 4 + 10 = 177.
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    const char* problem;
  };
  const Case cases[] = {
      {"reserved header byte", [](std::string& d, std::string&) { d[29] = 1; },
       "header bytes 12-31 not zero"},
      {"no 0x00 after 0x0D", [](std::string& d, std::string&) { d[161] = ' '; },
       "no 0x00 after the 0x0D"},
      {"descriptor reserved byte", [](std::string& d, std::string&) { d[32 + 20] = 1; },
       "descriptor NR: bytes 18-31 not zero"},
      {"name not NUL-filled", [](std::string& d, std::string&) { d[32 + 5] = 'X'; },
       "descriptor NR: name not filled up with 0x00"},
      {"wrong version", [](std::string& d, std::string&) { d[0] = 0x03; },
       "version byte does not match"},
      {"no end byte", [](std::string& d, std::string&) { d.back() = ' '; },
       "last byte is not 0x1A"},
      {"trailing garbage", [](std::string& d, std::string&) { d += '\x1A'; },
       "file is 804 bytes, expected 803"},
      {"deletion flag", [](std::string& d, std::string&) { d[162] = '#'; },
       "record 1: deletion flag \"#\""},
      {"number left-aligned", [](std::string& d, std::string&) { d.replace(162 + 15, 5, "1.50 "); },
       "record 1 CNT: numeric text \"1.50 \" not right-aligned with 2 decimals"},
      {"number with one decimal",
       [](std::string& d, std::string&) { d.replace(162 + 15, 5, "  1.5"); },
       "record 1 CNT: numeric text"},
      {"memo header signature", [](std::string&, std::string& m) { m[8] = 'v'; },
       "memo header bytes 8-15"},
      {"memo next free block", [](std::string&, std::string& m) { Put32(m, 0, 3); },
       "memo next free block 3, but the memos end before block 2"},
      {"memo padded", [](std::string&, std::string& m) { m += std::string(5, '\0'); },
       "memo file is 530 bytes, expected 525"},
      {"memo terminator", [](std::string&, std::string& m) { m[512 + 12] = ' '; },
       "record 1 NOTE: memo not followed by 0x1A 0x1A"},
  };
  for (const auto& c : cases) {
    std::string dbf = GoodTable(), dbt = GoodMemo();
    c.damage(dbf, dbt);
    Write("t.dbt", dbt);
    std::string dump = DumpTable(Write("t.dbf", dbf));
    // A substring is enough: one damaged byte may bring up more than one problem, and some
    // expected texts are only the start of a line.
    EXPECT_NE(dump.find(std::string("# problem: ") + c.problem), std::string::npos)
        << c.what << "\n"
        << dump;
  }
  // The loop leaves its last memo file behind, which has to go before a missing one can be tested.
  fs::remove(dir_ / "t.dbt");
  EXPECT_NE(DumpTable(Write("t.dbf", GoodTable())).find("# problem: memo file t.dbt missing"),
            std::string::npos);
}

// Key width 4 gives 72 keys a page; the tree is a root holding "bb" over
// two leaves, so the traversal must visit leaf, root entry, leaf.
std::string TwoLevelIndex(bool unique, const char* right_key) {
  // An item is a child offset, a record number and the key, 4 bytes each. A page starts with its
  // count and 73 slot offsets, 2 + 146 = 148 bytes, and 73 items of 12 then fill it to exactly
  // 1024. The extra slot is for the child to the right of the last key.
  const std::size_t max_keys = 72, item = 12, base = 2 + 2 * (max_keys + 1);
  std::string f(4 * 1024, '\0');
  Put16(f, 0, 6);
  Put32(f, 4, 1024);
  Put16(f, 12, item);
  Put16(f, 14, 4);
  Put16(f, 18, max_keys);
  Put16(f, 20, max_keys / 2);
  f.replace(22, 4, "name");
  f[278] = unique ? 1 : 0;
  auto page = [&](std::size_t at,
                  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> items,
                  std::uint32_t right) {
    Put16(f, at, static_cast<std::uint32_t>(items.size()));
    for (std::size_t slot = 0; slot <= max_keys; ++slot) {
      Put16(f, at + 2 + 2 * slot, static_cast<std::uint32_t>(base + slot * item));
    }
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
      auto [child, recno, key] = items[slot];
      Put32(f, at + base + slot * item, child);
      Put32(f, at + base + slot * item + 4, recno);
      f.replace(at + base + slot * item + 8, 4, key);
    }
    // The item after the last key has only a child, which leads to the keys that follow all those
    // on this page; 0 means none, as in the leaves.
    Put32(f, at + base + items.size() * item, right);
  };
  page(1024, {{2048, 3, "bb  "}}, 3072);
  page(2048, {{0, 2, "a   "}, {0, 5, "ab  "}}, 0);
  page(3072, {{0, 1, right_key}}, 0);
  return f;
}

TEST_F(DumpFiles, IndexWalksTheTreeInKeyOrder) {
  EXPECT_EQ(DumpIndex(Write("i.ntx", TwoLevelIndex(false, "c b "))),
            "# key_text \"name\"\n# key_width 4\n# max_keys 72\n# unique 0\n"
            "\"a\" -> 2\n\"ab\" -> 5\n\"bb\" -> 3\n\"c b\" -> 1\n");
  std::string dump = DumpIndex(Write("u.ntx", TwoLevelIndex(true, "bb  ")));
  EXPECT_NE(dump.find("# problem: entry 4 repeats a key of a unique index"), std::string::npos)
      << dump;
  std::string bad = TwoLevelIndex(false, "a   ");
  dump = DumpIndex(Write("o.ntx", bad));
  EXPECT_NE(dump.find("# problem: entry 4 sorts before the one before it"), std::string::npos)
      << dump;
  // The misplaced key is still in there; the search looks for one line and is not disturbed by
  // another.
  Put16(bad, 18, 71);
  dump = DumpIndex(Write("m.ntx", bad));
  EXPECT_NE(dump.find("# problem: max keys 71, expected 72"), std::string::npos) << dump;
}

TEST_F(DumpFiles, FolderListsOutputsInByteOrderOfNames) {
  Write("b.txt", std::string("a\r\n\"\\\xFF", 6));
  Write("r1.htm", "the page is an input");
  Write("t.dbf", GoodTable());
  Write("t.dbt", GoodMemo());
  Write("Z.dbt", "odd");
  std::string dump = DumpFolder(dir_.string());
  // Z (0x5A) comes before b (0x62) in byte order. Z.dbt has no table beside it and is shown as raw
  // bytes, while t.dbt gets no entry of its own. The comparison stops where the dump of t.dbf
  // begins, as another test checks that text.
  EXPECT_EQ(dump.substr(0, dump.find("# version")),
            "=== Z.dbt\n# length 3\n\"odd\"\n"
            "=== b.txt\n# length 6\n\"a\\x0D\\x0A\\\"\\\\\\xFF\"\n"
            "=== t.dbf\n");
  EXPECT_EQ(dump.find("r1.htm"), std::string::npos);
  EXPECT_EQ(dump.find("=== t.dbt"), std::string::npos);
  EXPECT_EQ(UnescapeBytes(EscapeBytes(std::string("\x00\x1A\"\\ ~\x7F", 7))),
            std::string("\x00\x1A\"\\ ~\x7F", 7));
}

}  // namespace
