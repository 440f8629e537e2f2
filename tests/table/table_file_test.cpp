/*
 * Checks the bytes a table leaves on disk, in its .dbf and .dbt files, against offsets and sizes
 * worked out by hand. Apart from the last test, which opens a bad file, the tests create a table
 * in a scratch folder, change it through its own calls, close it and then read the raw files back.
 * The sums rest on one layout: a header of 32 bytes, 32 more per field and 2 to end it, then
 * records of one flag byte plus the field widths, then a single 0x1A.
 */
#include "table/table_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch.h"

namespace patdb::table {
namespace {

using test_support::ReadFile;
using test_support::ScratchDir;

std::vector<FieldDef> Fields(std::initializer_list<FieldDef> list) { return list; }

// EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
// function that returns one. A failed Create is therefore reported here with its message while the
// calling test runs on.
std::unique_ptr<TableFile> MustCreate(text::FileSystem& fs, const char* name,
                                      std::vector<FieldDef> fields) {
  std::unique_ptr<TableFile> table;
  std::string failed;
  EXPECT_TRUE(TableFile::Create(fs, name, std::move(fields), &table, &failed).ok()) << failed;
  return table;
}

// Low byte first. The casts matter where char is signed: the header size 130 is stored as 0x82
// 0x00, and 0x82 would otherwise widen to -126.
uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

TEST(TableFile, NewTableIsHeaderDescriptorsAndEndOfData) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem(text::CalendarDate{2026, 12, 20});
  auto table = MustCreate(
      *fs, "t", Fields({{"NR", 'C', 10, 0, 0}, {"LINE", 'C', 7690, 0, 0}, {"YEAR", 'N', 4, 0, 0}}));
  ASSERT_TRUE(table->Close().ok());
  std::string b = ReadFile("t.dbf");
  ASSERT_EQ(b.size(), 131u);  // 32 + 3 * 32 + 2, then 0x1A
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(b.substr(1, 3), "\x7e\x0c\x14");  // 2026 - 1900, 12, 20
  EXPECT_EQ(U32(b, 4), 0u);
  EXPECT_EQ(U16(b, 8), 130u);
  EXPECT_EQ(U16(b, 10), 1u + 10 + 7690 + 4);
  EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
  // A width above 255 keeps its high byte where the decimals would be.
  EXPECT_EQ(b.substr(64, 11), std::string("LINE\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(b[64 + 11], 'C');
  EXPECT_EQ(static_cast<uint8_t>(b[64 + 16]), 10);
  // 7690 = 30 * 256 + 10, so the width byte holds 10 and this one 30.
  EXPECT_EQ(static_cast<uint8_t>(b[64 + 17]), 30);
  EXPECT_EQ(b.substr(64 + 18, 14), std::string(14, '\0'));
  EXPECT_EQ(b[128], 0x0D);
  EXPECT_EQ(b[129], 0x00);
  EXPECT_EQ(b[130], 0x1A);
}

// The header's date is the file system's day, when the table is made and
// when its header is written again on closing.
TEST(TableFile, HeaderDateIsTheFileSystemsDay) {
  struct Case {
    text::CalendarDate date;
    std::string bytes;
  };
  // The year byte counts from 1900 and does not wrap at the century: 2000 gives 100, and 2155
  // gives 255, the most a byte holds.
  const Case cases[] = {
      {{1999, 12, 31}, "\x63\x0c\x1f"},
      {{2000, 1, 1}, "\x64\x01\x01"},
      {{2155, 6, 9}, "\xff\x06\x09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.year);
    ScratchDir dir;
    auto fs = text::NewPosixFileSystem(c.date);
    auto table = MustCreate(*fs, "t", Fields({{"A", 'C', 3, 0, 0}}));
    // Read before Close, so these are the bytes Create itself wrote.
    EXPECT_EQ(ReadFile("t.dbf").substr(1, 3), c.bytes);
    table->AppendRow(" abc");
    ASSERT_TRUE(table->Close().ok());
    EXPECT_EQ(ReadFile("t.dbf").substr(1, 3), c.bytes);
  }
}

TEST(TableFile, RecordsFollowTheHeaderAndTheEndMarkMovesBehindThem) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  auto table = MustCreate(*fs, "t.dbf", Fields({{"A", 'C', 3, 0, 0}, {"N", 'N', 4, 0, 0}}));
  table->AppendRow(" ab   12");
  // A row shorter than the record is filled with blanks: this one is stored as 8 bytes, and
  // SetDeleted then turns its first into an asterisk. Rows count from 1.
  table->AppendRow(" ");
  table->SetDeleted(2);
  ASSERT_TRUE(table->Close().ok());
  std::string b = ReadFile("t.dbf");
  ASSERT_EQ(b.size(), 98u + 2 * 8 + 1);
  EXPECT_EQ(U32(b, 4), 2u);
  EXPECT_EQ(b.substr(98, 16), " ab   12*       ");
  EXPECT_EQ(b.back(), 0x1A);

  // Opening takes the count from the file length and reads the rows back.
  std::unique_ptr<TableFile> again;
  std::string failed;
  ASSERT_TRUE(TableFile::Open(*fs, "t", &again, &failed).ok());
  // The file has 115 bytes: 115 - 98 = 17, which is two records of 8 and the end mark.
  EXPECT_EQ(again->count(), 2u);
  EXPECT_EQ(again->Row(1), " ab   12");
  // The name is found in either case, and the offset counts the flag byte: 1 + 3 for A.
  EXPECT_EQ(again->Field("n")->offset, 4u);
}

TEST(TableFile, MemoBlocksIncludingTheOneByteSpill) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  auto table = MustCreate(*fs, "m", Fields({{"ABS", 'M', 10, 0, 0}}));
  // The 99 shows that an empty memo sets the number to 0 and does not just leave it alone.
  uint32_t first = 0, second = 0, third = 0, empty = 99;
  ASSERT_TRUE(table->WriteMemo(std::string(600, 'a'), &first).ok());
  ASSERT_TRUE(table->WriteMemo(std::string(511, 'b'), &second).ok());
  ASSERT_TRUE(table->WriteMemo("c", &third).ok());
  ASSERT_TRUE(table->WriteMemo("", &empty).ok());
  EXPECT_EQ(first, 1u);   // 600 bytes take (600 + 512) div 512 = 2 blocks
  EXPECT_EQ(second, 3u);  // 511 bytes take one block; its second 0x1A spills
  EXPECT_EQ(third, 4u);
  EXPECT_EQ(empty, 0u);  // an empty memo writes nothing
  // The memo "c" has already taken over the block with the spilled mark, so one 0x1A must be
  // enough to end this text.
  EXPECT_EQ(table->ReadMemo(second), std::string(511, 'b'));
  ASSERT_TRUE(table->Close().ok());
  std::string b = ReadFile("m.dbt");
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 5);  // next free block
  EXPECT_EQ(U32(b, 4), 512u);
  EXPECT_EQ(b.substr(8, 8), std::string("Vellick\0", 8));
  EXPECT_EQ(b.substr(16, 496), std::string(496, '\0'));
  EXPECT_EQ(b.substr(512 + 600, 2), "\x1A\x1A");
  EXPECT_EQ(b.substr(1536 + 511, 1), "\x1A");
  EXPECT_EQ(b.substr(2048, 3), "c\x1A\x1A");  // overwrote the spilled 0x1A
  // The last block is not filled up to 512 bytes.
  EXPECT_EQ(b.size(), 2048u + 3);
  EXPECT_EQ(static_cast<uint8_t>(ReadFile("m.dbf")[0]), 0x83);
}

TEST(TableFile, ANewMemoTableEmptiesAnOldMemoFile) {
  ScratchDir dir;
  test_support::WriteFile("ti.dbt", std::string(5000, 'x'));
  auto fs = text::NewPosixFileSystem();
  auto table = MustCreate(*fs, "ti", Fields({{"ABS", 'M', 10, 0, 0}}));
  ASSERT_TRUE(table->Close().ok());
  std::string b = ReadFile("ti.dbt");
  ASSERT_EQ(b.size(), 512u);
  // Block 0 is the memo file's own header, so the first free block is 1.
  EXPECT_EQ(U32(b, 0), 1u);
}

TEST(TableFile, ManyRowsSurviveTheBatchesAndAPack) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  auto table = MustCreate(*fs, "big", Fields({{"K", 'C', 100, 0, 0}}));
  const uint32_t n = 30000;  // several batches of written-out rows
  for (uint32_t i = 1; i <= n; ++i) table->AppendRow(" " + std::to_string(i));
  EXPECT_EQ(table->Row(1), std::string(" 1") + std::string(99, ' '));
  table->WriteRow(2, " two");
  for (uint32_t i = 1; i <= n; i += 2) table->SetDeleted(i);
  table->Pack();
  // The odd rows are gone and the even ones close up in their old order: row 2 becomes 1 and row 4
  // becomes 2.
  ASSERT_EQ(table->count(), n / 2);
  EXPECT_EQ(std::string(table->Row(1)).substr(0, 4), " two");
  EXPECT_EQ(std::string(table->Row(2)).substr(0, 2), " 4");
  ASSERT_TRUE(table->Close().ok());
  EXPECT_EQ(ReadFile("big.dbf").size(), 66u + (n / 2) * 101 + 1);
}

TEST(TableFile, OpenRejectsAnUnknownVersionByte) {
  ScratchDir dir;
  test_support::WriteFile("bad.dbf", std::string(40, '\x30'));
  auto fs = text::NewPosixFileSystem();
  std::unique_ptr<TableFile> table;
  std::string failed;
  text::Status status = TableFile::Open(*fs, "bad", &table, &failed);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.what(), "corruption");
  EXPECT_TRUE(status.IsCorruption());
}

}  // namespace
}  // namespace patdb::table
