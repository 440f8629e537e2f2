// Offsets the file formats hold in 4 bytes: an index whose pages would
// pass them, or a memo past the memo file's last block, is refused before
// a byte is written.  The limits are lowered through the writers' own
// parameters, so that no test writes gigabytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"
#include "table/key_index.h"
#include "table/ntx_format.h"
#include "table/open_indexes.h"
#include "table/table_file.h"

namespace patdb::table {
namespace {

using test_support::ReadFile;
using test_support::ScratchDir;

KeyIndex Places(size_t count) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back("place " + std::to_string(i));
  return KeyIndex::Build("word", 80, false, keys);
}

// The page count the refusal rests on is the one the writer lays out.
TEST(IndexLimit, PagesCountedAsWrittenAndRefusedPastTheLimit) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  for (size_t count : {0, 1, 10, 11, 120, 121, 5000}) {
    const KeyIndex index = Places(count);
    const uint64_t pages = KeyIndex::KeyPages(count, 80);
    text::Status status;
    auto file = fs->Create("word.ntx", &status);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(index.Write(*file, 1, pages * ntx::kPageSize).ok()) << count;  // just fits
    ASSERT_TRUE(file->Close().ok());
    EXPECT_EQ(ReadFile("word.ntx").size(), (pages + 1) * ntx::kPageSize) << count;

    file = fs->OpenReadWrite("word.ntx", &status);
    ASSERT_NE(file, nullptr);
    const text::Status refused = index.Write(*file, 2, pages * ntx::kPageSize - 1);
    EXPECT_EQ(refused.code(), text::Status::Code::kInvalidArgument) << count;
    ASSERT_TRUE(file->Close().ok());
    // Untouched: the version word of the first write is still there.
    EXPECT_EQ(ReadFile("word.ntx")[2], '\1') << count;
  }
  // At the format's own limit a year's index is far inside it.
  EXPECT_LT(KeyIndex::KeyPages(4'000'000, 74) * ntx::kPageSize, ntx::kMaxPageOffset);
}

// Where the run closes an index the format cannot hold, the operator is
// told which file and why, and only Quit is offered: the run stops before
// the folder takes a damaged file.
TEST(IndexLimit, TheOperatorIsToldAndOnlyQuitIsOffered) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  std::unique_ptr<TableFile> table;
  std::string failed;
  ASSERT_TRUE(TableFile::Create(*fs, "t", {{"NR", 'C', 10, 0, 0}}, &table, &failed).ok());
  table->AppendRow(" n1        ");
  test_support::RecordingOperator op;
  OpenIndexes indexes(*fs, op);
  ASSERT_TRUE(indexes.Create(*table, "nr", "nr", false));
  indexes.LimitPageOffsets(ntx::kPageSize - 1);  // not even the first key page
  EXPECT_THROW(indexes.Close(), text::QuitRun);
  ASSERT_EQ(op.errors.size(), 1u);
  EXPECT_EQ(op.errors[0].description, "Too large for its format");
  EXPECT_EQ(op.errors[0].operand.rfind("nr.ntx (", 0), 0u) << op.errors[0].operand;
  EXPECT_FALSE(op.errors[0].can_retry || op.errors[0].can_default);
}

TEST(MemoLimit, AMemoPastTheLastBlockIsRefusedAndNothingMoves) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  std::unique_ptr<TableFile> table;
  std::string failed;
  ASSERT_TRUE(TableFile::Create(*fs, "m", {{"ABS", 'M', 10, 0, 0}}, &table, &failed).ok());
  table->LimitMemoBlocks(4);  // the header and blocks 1 to 3
  uint32_t first = 0, refused = 99, small = 0;
  ASSERT_TRUE(table->WriteMemo(std::string(600, 'a'), &first).ok());  // blocks 1 and 2
  // 512 bytes take 2 blocks, 3 and 4: one too many.
  const text::Status status = table->WriteMemo(std::string(512, 'b'), &refused);
  EXPECT_EQ(status.code(), text::Status::Code::kInvalidArgument);
  EXPECT_EQ(refused, 0u);
  ASSERT_TRUE(table->WriteMemo("c", &small).ok());  // block 3, the last
  EXPECT_EQ(small, 3u);
  ASSERT_TRUE(table->Close().ok());
  const std::string memo = ReadFile("m.dbt");
  EXPECT_EQ(static_cast<uint8_t>(memo[0]), 4);  // next free block
  EXPECT_EQ(memo.size(), 3u * 512 + 3);
}

}  // namespace
}  // namespace patdb::table
