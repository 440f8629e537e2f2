#include "text/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/faulty_file_system.h"
#include "text/strings.h"

namespace patdb::text {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Each test works in a directory of its own and names files by full path.
class TextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/text_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::unique_ptr<FileSystem> posix_ = NewPosixFileSystem();
  TextFiles files_{*posix_};
};

TEST_F(TextFilesTest, FileIsTrueForOrdinaryFilesOnly) {
  Put("page.htm", "x");
  Put("empty.htm", "");
  fs::create_directory(Path("dir.htm"));
  EXPECT_TRUE(files_.FILE(Path("page.htm")));
  EXPECT_TRUE(files_.FILE(Path("empty.htm")));
  EXPECT_FALSE(files_.FILE(Path("dir.htm")));
  EXPECT_FALSE(files_.FILE(Path("missing.htm")));
}

// Every later call on the handle -1 of a failed open or create does
// nothing: reads give 0 and leave the buffer, writes give 0, close false.
TEST_F(TextFilesTest, FailedOpenAndCreateGiveMinusOneAndAnInertHandle) {
  fs::create_directory(Path("dir.txt"));
  EXPECT_EQ(files_.FOPEN(Path("missing.htm")), -1);
  EXPECT_EQ(files_.FOPEN(Path("dir.txt")), -1);
  EXPECT_EQ(files_.FCREATE(Path("dir.txt")), -1);
  EXPECT_EQ(files_.FCREATE(Path("no/such/dir.txt")), -1);
  EXPECT_FALSE(files_.FILE(Path("missing.htm")));  // FOPEN never creates

  std::string buffer = "0123456789";
  EXPECT_EQ(files_.FREAD(-1, buffer, 4), 0);
  EXPECT_EQ(buffer, "0123456789");
  EXPECT_EQ(files_.FWRITE(-1, "abc"), 0);
  EXPECT_EQ(files_.FWRITE(-1, "abc", 2), 0);
  EXPECT_FALSE(files_.FCLOSE(-1));
  // Handles that were never given out behave the same.
  EXPECT_EQ(files_.FREAD(0, buffer, 4), 0);
  EXPECT_EQ(files_.FWRITE(12345, "abc"), 0);
  EXPECT_FALSE(files_.FCLOSE(12345));
  EXPECT_EQ(buffer, "0123456789");
}

TEST_F(TextFilesTest, ReadsInBlocksKeepingTheBufferTail) {
  std::string page;
  for (int i = 0; i < 700; ++i) page += static_cast<char>('a' + i % 26);
  Put("r1.htm", page);
  int h = files_.FOPEN(Path("r1.htm"));
  ASSERT_NE(h, -1);

  std::string buffer = SPACE(512);
  EXPECT_EQ(files_.FREAD(h, buffer, 512), 512);
  EXPECT_EQ(buffer, page.substr(0, 512));

  buffer = SPACE(512);
  EXPECT_EQ(files_.FREAD(h, buffer, 512), 188);
  EXPECT_EQ(buffer, page.substr(512) + SPACE(512 - 188));  // 189..512 stay blanks

  buffer = SPACE(512);
  EXPECT_EQ(files_.FREAD(h, buffer, 512), 0);
  EXPECT_EQ(buffer, SPACE(512));
  EXPECT_TRUE(files_.FCLOSE(h));
}

TEST_F(TextFilesTest, ReadsFewerBytesThanTheBufferHoldsExactly) {
  Put("r1.txt", "\r\nab\0\x1A\r"s);
  int h = files_.FOPEN(Path("r1.txt"));
  std::string buffer = SPACE(10);
  EXPECT_EQ(files_.FREAD(h, buffer, 4), 4);
  EXPECT_EQ(buffer, "\r\nab      ");
  // The next bytes come untranslated, NUL and 0x1A included, over the
  // old contents of the buffer.
  EXPECT_EQ(files_.FREAD(h, buffer, 10), 3);
  EXPECT_EQ(buffer, "\0\x1A\rb      "s);
  files_.FCLOSE(h);
}

TEST_F(TextFilesTest, ACountBeyondTheBufferReadsNothing) {
  Put("r1.htm", "abcdef");
  int h = files_.FOPEN(Path("r1.htm"));
  std::string buffer = SPACE(4);
  EXPECT_EQ(files_.FREAD(h, buffer, 5), 0);
  EXPECT_EQ(files_.FREAD(h, buffer, 0), 0);
  EXPECT_EQ(files_.FREAD(h, buffer, -1), 0);
  EXPECT_EQ(buffer, "    ");
  // Nothing was consumed either: the next read starts at the first byte.
  EXPECT_EQ(files_.FREAD(h, buffer, 4), 4);
  EXPECT_EQ(buffer, "abcd");
  files_.FCLOSE(h);
}

TEST_F(TextFilesTest, WriteCounts) {
  int h = files_.FCREATE(Path("out.txt"));
  ASSERT_NE(h, -1);
  std::string long_text;
  for (int i = 0; i < 1024; ++i) long_text += static_cast<char>(i % 256);
  EXPECT_EQ(files_.FWRITE(h, "abc", 0), 0);
  EXPECT_EQ(files_.FWRITE(h, long_text), 1024);
  EXPECT_EQ(files_.FWRITE(h, "defgh", 2), 2);  // a count below the length
  EXPECT_EQ(files_.FWRITE(h, "ijk", -1), 3);   // negative: the whole text
  EXPECT_EQ(files_.FWRITE(h, "lmn", 99), 3);   // beyond the length: the whole text
  EXPECT_EQ(files_.FWRITE(h, ""), 0);
  EXPECT_TRUE(files_.FCLOSE(h));
  EXPECT_EQ(Get("out.txt"), long_text + "deijklmn");
}

// A write of nothing marks the handle's position as the end of the file.
// Only a second handle on the same file can be behind its end.
// A create makes a new file under the name: a handle of the file it
// replaced writes on into that file, never into the new one.  A write of
// nothing changes nothing.
TEST_F(TextFilesTest, ASecondCreateGivesANewFile) {
  int first = files_.FCREATE(Path("out.txt"));
  files_.FWRITE(first, "abcdef");
  int second = files_.FCREATE(Path("out.txt"));
  ASSERT_NE(first, second);
  files_.FWRITE(first, "ghi");
  files_.FWRITE(second, "XY");
  EXPECT_EQ(Get("out.txt"), "XY");
  EXPECT_EQ(files_.FWRITE(second, "zz", 0), 0);
  EXPECT_EQ(Get("out.txt"), "XY");
  files_.FCLOSE(first);
  files_.FCLOSE(second);
}

// A create never writes through a name that exists: a link under it is
// replaced by a new file and what it pointed to keeps its bytes; a
// directory or FIFO under it makes the create fail and stays.
TEST_F(TextFilesTest, CreateNeverWritesThroughAName) {
  enum class Kind { kSymlink, kHardLink, kDanglingLink, kDirectory, kFifo };
  for (Kind kind :
       {Kind::kSymlink, Kind::kHardLink, Kind::kDanglingLink, Kind::kDirectory, Kind::kFifo}) {
    SCOPED_TRACE(static_cast<int>(kind));
    fs::remove_all(Path("out.txt"));
    fs::remove_all(Path("victim"));
    Put("victim", "victim");
    if (kind == Kind::kSymlink) fs::create_symlink(Path("victim"), Path("out.txt"));
    if (kind == Kind::kHardLink) fs::create_hard_link(Path("victim"), Path("out.txt"));
    if (kind == Kind::kDanglingLink) fs::create_symlink(Path("nowhere"), Path("out.txt"));
    if (kind == Kind::kDirectory) fs::create_directory(Path("out.txt"));
    if (kind == Kind::kFifo) {
      ASSERT_EQ(::mkfifo(Path("out.txt").c_str(), 0644), 0);
    }
    int h = files_.FCREATE(Path("out.txt"));
    const bool special = kind == Kind::kDirectory || kind == Kind::kFifo;
    EXPECT_EQ(h == -1, special);
    files_.FWRITE(h, "new");
    files_.FCLOSE(h);
    EXPECT_EQ(Get("victim"), "victim");
    EXPECT_FALSE(fs::exists(Path("nowhere")));
    if (special) continue;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("out.txt"))));
    EXPECT_EQ(Get("out.txt"), "new");
  }
}

TEST_F(TextFilesTest, CreateTruncatesAnExistingFile) {
  Put("list.txt", "old contents");
  int h = files_.FCREATE(Path("list.txt"));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Get("list.txt"), "");
  files_.FWRITE(h, "new");
  files_.FCLOSE(h);
  EXPECT_EQ(Get("list.txt"), "new");
}

TEST_F(TextFilesTest, EraseResults) {
  Put("old.txt", "x");
  fs::create_directory(Path("dir.txt"));
  EXPECT_EQ(files_.FERASE(Path("old.txt")), 0);
  EXPECT_FALSE(fs::exists(Path("old.txt")));
  EXPECT_EQ(files_.FERASE(Path("old.txt")), -1);
  EXPECT_EQ(files_.FERASE(Path("dir.txt")), -1);
  EXPECT_TRUE(fs::is_directory(Path("dir.txt")));
}

TEST_F(TextFilesTest, HandlesAreDistinctAndDieWithClose) {
  Put("a.htm", "aaaa");
  int in = files_.FOPEN(Path("a.htm"));
  int out = files_.FCREATE(Path("b.txt"));
  ASSERT_NE(in, -1);
  ASSERT_NE(out, -1);
  EXPECT_NE(in, out);
  EXPECT_TRUE(files_.FCLOSE(in));
  EXPECT_FALSE(files_.FCLOSE(in));
  std::string buffer = SPACE(4);
  EXPECT_EQ(files_.FREAD(in, buffer, 4), 0);
  // A new open does not bring the closed handle back to life for the old file.
  int again = files_.FOPEN(Path("a.htm"));
  EXPECT_NE(again, in);
  EXPECT_EQ(files_.FWRITE(out, "b"), 1);
  files_.FCLOSE(again);
  files_.FCLOSE(out);
  EXPECT_EQ(Get("b.txt"), "b");
}

// A full disk: FWRITE says how many bytes got through, and the file system
// keeps the failure for the end of the run.
TEST_F(TextFilesTest, AShortWriteGivesTheBytesWritten) {
  test_support::FaultyFileSystem faulty;
  RecordingFileSystem recorded(faulty);
  TextFiles files(recorded);
  int h = files.FCREATE(Path("out.txt"));
  faulty.SetWriteBudget(5);
  EXPECT_EQ(files.FWRITE(h, "abc"), 3);
  EXPECT_EQ(files.FWRITE(h, "defgh"), 2);
  EXPECT_EQ(files.FWRITE(h, "ijk"), 0);
  EXPECT_TRUE(files.FCLOSE(h));
  EXPECT_EQ(Get("out.txt"), "abcde");
  const auto failures = recorded.write_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].name, Path("out.txt"));
  EXPECT_EQ(failures[0].status.os_error(), ENOSPC);
}

// The test disk that frees space: a removed file, or one created anew
// under its name, gives back what was written to it; the others keep it.
TEST_F(TextFilesTest, ADiskGivesBackTheSpaceOfARemovedFile) {
  test_support::FaultyFileSystem faulty;
  faulty.SetWriteBudget(6, test_support::FaultyFileSystem::Space::kFreedOnRemove);
  TextFiles files(faulty);
  int a = files.FCREATE(Path("a.txt"));
  int b = files.FCREATE(Path("b.txt"));
  EXPECT_EQ(files.FWRITE(a, "abcd"), 4);
  EXPECT_EQ(files.FWRITE(b, "xyz"), 2);
  files.FCLOSE(a);
  files.FCLOSE(b);
  EXPECT_EQ(files.FERASE(Path("a.txt")), 0);
  int c = files.FCREATE(Path("c.txt"));
  EXPECT_EQ(files.FWRITE(c, "12345"), 4);
  files.FCLOSE(c);
  b = files.FCREATE(Path("b.txt"));  // the new b.txt takes the old one's place
  EXPECT_EQ(files.FWRITE(b, "pq"), 2);
  files.FCLOSE(b);
  EXPECT_EQ(Get("b.txt"), "pq");
  EXPECT_EQ(Get("c.txt"), "1234");
}

TEST_F(TextFilesTest, AFileThatCannotBeReadReadsAsEmpty) {
  Put("r1.htm", "abc");
  test_support::FaultyFileSystem faulty;
  faulty.FailReads(Path("r1.htm"), EIO);
  TextFiles files(faulty);
  int h = files.FOPEN(Path("r1.htm"));
  ASSERT_NE(h, -1);
  std::string buffer = SPACE(3);
  EXPECT_EQ(files.FREAD(h, buffer, 3), 0);
  EXPECT_EQ(buffer, "   ");
  EXPECT_TRUE(files.FCLOSE(h));
}

TEST_F(TextFilesTest, AFileWithoutReadPermissionDoesNotOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Put("r1.htm", "abc");
  ::chmod(Path("r1.htm").c_str(), 0);
  EXPECT_TRUE(files_.FILE(Path("r1.htm")));
  EXPECT_EQ(files_.FOPEN(Path("r1.htm")), -1);
}

}  // namespace
}  // namespace patdb::text
