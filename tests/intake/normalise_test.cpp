#include "intake/normalise.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "text/strings.h"

namespace patdb::intake {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// What the page must become: the two replacements applied to the whole
// page, then the blanks at its very end removed.
std::string Reference(const std::string& page) {
  // The order matters: "a\r\n" first becomes "a\r\r\n" and then "a\r\n" again, so a page that
  // already has CR LF is left as it was. With the two replacements swapped it would end up with CR
  // CR LF.
  return text::TRIM(text::STRTRAN(text::STRTRAN(page, "\n", "\r\n"), "\r\r", "\r"));
}

// Makes control bytes and bytes above ASCII visible, so that a failed comparison shows which CR,
// LF or NUL differs.
std::string Show(std::string_view s) {
  std::string out;
  // Read as unsigned, a byte such as 0x80 stays 128 and prints as two hex digits; as a negative
  // char it would be widened to eight digits and not fit the buffer.
  for (unsigned char c : s) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

// Feeds the page as one piece. Finish has to follow, since CRs and blanks at the end of what was
// fed are settled only when the next byte, or the end of the page, is known.
std::string ConvertWhole(const std::string& page) {
  LineEndConverter converter;
  std::string out;
  converter.Feed(page, out);
  converter.Finish(out);
  return out;
}

// In these rows n CRs before an LF come out as (n + 1) / 2, rounded up, because the LF brings a CR
// of its own: four CRs and an LF make five CRs, which leave three. The row with NUL bytes needs
// the s suffix, as a plain literal would stop at the first NUL.
TEST(LineEndConverterTest, ConversionTable) {
  struct {
    std::string page, expected;
  } cases[] = {
      {"abc\ndef", "abc\r\ndef"},
      {"abc\r\ndef", "abc\r\ndef"},
      {"abc\rdef", "abc\rdef"},  // a lone CR stays
      {"a\r\rb", "a\rb"},
      {"abc\r\r\n", "abc\r\r\n"},  // CR CR CR LF: the first pair collapses
      {"a\r\r\r\nb", "a\r\r\nb"},
      {"a\r\r\r\r\nb", "a\r\r\r\nb"},
      {"a\r\r\rb", "a\r\rb"},
      {"end\n", "end\r\n"},
      {"end   ", "end"},  // blanks at the very end go
      {"end\n   ", "end\r\n"},
      {"a  \nb", "a  \r\nb"},  // blanks before a line end stay
      {"a  \r", "a  \r"},
      {"a \tb  ", "a \tb"},
      {"a\t ", "a\t"},  // only blanks are dropped
      {"a\r\r", "a\r"},
      {"\r", "\r"},
      {"\n\n", "\r\n\r\n"},
      {"\r\r\n\r\r\n", "\r\r\n\r\r\n"},
      {"\n\r", "\r\n\r"},
      {"   ", ""},
      {"", ""},
      {"a\0\x1A b\n\0 "s, "a\0\x1A b\r\n\0"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(ConvertWhole(c.page)), Show(c.expected)) << Show(c.page);
    // The table itself is checked against the two replacements.
    EXPECT_EQ(Show(Reference(c.page)), Show(c.expected)) << Show(c.page);
  }
}

// However a page is cut into pieces, its text comes out the same.
TEST(LineEndConverterTest, PiecesDoNotMatter) {
  // The fixed seed gives the same pages on every run, so a failure can be repeated.
  std::mt19937 random(20240613);
  // Blanks, CRs and LFs fill seven of the ten places, which makes runs and mixed line ends
  // frequent even in short pages.
  const char alphabet[] = {'a', 'b', ' ', ' ', '\r', '\r', '\r', '\n', '\n', '\t'};
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 119, so empty pages occur too.
    std::string page(random() % 120, ' ');
    for (char& c : page) c = alphabet[random() % sizeof alphabet];
    const std::string expected = Reference(page);
    SCOPED_TRACE(Show(page));
    ASSERT_EQ(Show(ConvertWhole(page)), Show(expected));

    LineEndConverter bytes;
    std::string out;
    // Each view points at the loop's own copy of the byte, which is gone after the call, so Feed
    // must take what it needs before it returns.
    for (char c : page) bytes.Feed(std::string_view(&c, 1), out);
    bytes.Finish(out);
    ASSERT_EQ(Show(out), Show(expected)) << "byte by byte";

    LineEndConverter pieces;
    out.clear();
    for (size_t at = 0; at < page.size();) {
      // Pieces are 0 to 8 bytes long, cut to what is left of the page. A zero leaves the position
      // where it is, and the loop simply draws again.
      size_t n = std::min<size_t>(random() % 9, page.size() - at);  // empty pieces too
      pieces.Feed(std::string_view(page).substr(at, n), out);
      at += n;
    }
    pieces.Finish(out);
    ASSERT_EQ(Show(out), Show(expected)) << "random pieces";
  }
}

// One converter serves four pages in a row. The first and third end in held blanks or CRs, so a
// state that Finish failed to clear would show up at the start of the page that follows.
TEST(LineEndConverterTest, FinishStartsANewPage) {
  LineEndConverter converter;
  std::string pages[4];
  const char* inputs[4] = {"a   ", "b", "c\r\r\r", "\nd"};
  for (int i = 0; i < 4; ++i) {
    converter.Feed(inputs[i], pages[i]);
    converter.Finish(pages[i]);
  }
  EXPECT_EQ(pages[0], "a");
  EXPECT_EQ(pages[1], "b");  // no blanks left over from the page before
  EXPECT_EQ(Show(pages[2]), Show("c\r\r"));
  EXPECT_EQ(Show(pages[3]), Show("\r\nd"));  // no CRs left over
}

// Long runs are held as counts and go out in bounded pieces.
TEST(LineEndConverterTest, LongRunsGoOutInBoundedPieces) {
  LineEndConverter converter;
  size_t largest = 0, total_crs = 0;
  // The sink only measures what it is given: the largest single piece and the number of CRs.
  LineEndConverter::Sink sink = [&](std::string_view bytes) {
    largest = std::max(largest, bytes.size());
    for (char c : bytes) total_crs += c == '\r';
  };
  std::string crs(1 << 16, '\r');
  for (int i = 0; i < 16; ++i) converter.Feed(crs, sink);  // 2^20 CRs, then LF
  converter.Feed("\n", sink);
  std::string blanks(1 << 16, ' ');
  for (int i = 0; i < 16; ++i) converter.Feed(blanks, sink);
  converter.Feed("x", sink);  // the blanks were not the end after all
  converter.Finish(sink);
  // The LF adds one CR to the 1,048,576 fed, and halving 1,048,577 rounded up gives 524,289.
  EXPECT_EQ(total_crs, (size_t{1} << 19) + 1);  // ceil((2^20 + 1) / 2)
  // No piece may exceed 64 KiB, although the held run of blanks is sixteen times as long.
  EXPECT_LE(largest, size_t{1} << 16);
}

// The page loop, in a scratch working directory.
class NormaliseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/normalise_XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the directory's name is known only after
    // this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaving comes before removing, so that the process does not stay in a directory that no
    // longer exists.
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Copies page k; the first failure, if any.
  static text::Status Copy(text::FileSystem& fs, int64_t page) {
    PageCopy copy;
    copy.Convert(fs, page);
    return copy.Write(fs);
  }
  // Copies pages 1 to `pages` with one PageCopy, as a thread of the run
  // copies page after page with its buffers.
  void CopyAll(int64_t pages) {
    PageCopy copy;
    for (int64_t k = 1; k <= pages; ++k) {
      copy.Convert(*posix_, k);
      EXPECT_TRUE(copy.Write(*posix_).ok()) << k;
      copy.Release();
    }
  }

  std::string dir_;
  fs::path old_dir_;
  std::unique_ptr<text::FileSystem> posix_ = text::NewPosixFileSystem();
};

// Pages whose CRs, LFs and blanks straddle the old 512-byte blocks and the real
// 64 KiB reads, and pages whose length is an exact multiple of either.
TEST_F(NormaliseTest, BlockBoundariesDoNotShowInTheText) {
  struct Page {
    std::string what, bytes;
  };
  std::vector<Page> pages;
  auto at = [](size_t offset, const std::string& bytes, size_t tail = 10) {
    return std::string(offset, 'x') + bytes + std::string(tail, 'y');
  };
  for (size_t boundary : {size_t{512}, size_t{64 * 1024}, size_t{128 * 1024}}) {
    std::string b = std::to_string(boundary);
    pages.push_back({"CR LF split at " + b, at(boundary - 1, "\r\n")});
    pages.push_back({"CR CR split at " + b, at(boundary - 1, "\r\r")});
    pages.push_back({"CR CR | LF at " + b, at(boundary - 2, "\r\r\n")});
    pages.push_back({"CR | CR LF at " + b, at(boundary - 1, "\r\r\n")});
    pages.push_back({"CR CR | CR at " + b, at(boundary - 2, "\r\r\r")});
    pages.push_back({"CR at " + b + " ends the page", at(boundary - 1, "\r", 0)});
    pages.push_back({"CR CR across " + b + " end the page", at(boundary - 1, "\r\r", 0)});
    pages.push_back({"blanks across " + b + ", then text", at(boundary - 3, "      ")});
    pages.push_back({"blanks across " + b + " end the page", at(boundary - 3, "      ", 0)});
    pages.push_back({"blanks up to " + b, at(boundary - 3, "   ", 0)});
    pages.push_back({"blanks, then LF at " + b, at(boundary - 3, "  \n", 0)});
    pages.push_back({"exactly " + b + " bytes ending in LF", at(boundary - 1, "\n", 0)});
    pages.push_back({"exactly " + b + " blanks", std::string(boundary, ' ')});
    pages.push_back({"exactly " + b + " LFs", std::string(boundary, '\n')});
  }
  for (size_t i = 0; i < pages.size(); ++i)
    Put("r" + std::to_string(i + 1) + ".htm", pages[i].bytes);

  CopyAll(static_cast<int64_t>(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string got = Get("r" + std::to_string(i + 1) + ".txt");
    std::string expected = Reference(pages[i].bytes);
    EXPECT_TRUE(got == expected)
        << pages[i].what << ": " << got.size() << " bytes, expected " << expected.size()
        << "; differ from "
        << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
               got.begin();
  }
}

TEST_F(NormaliseTest, EmptyPageAndEndingBlanks) {
  Put("r1.htm", "");
  Put("r2.htm", "<P>a \nb\n  ");
  // Megabytes of blanks at the end are dropped; a blank run that reaches
  // a line end is kept whole.
  Put("r3.htm", "x\n" + std::string(3 << 20, ' '));
  Put("r4.htm", "x" + std::string(200000, ' ') + "\n");
  CopyAll(4);
  EXPECT_TRUE(fs::exists("r1.txt"));
  EXPECT_EQ(Get("r1.txt"), "");
  EXPECT_EQ(Show(Get("r2.txt")), Show("<P>a \r\nb\r\n"));
  EXPECT_EQ(Show(Get("r3.txt")), Show("x\r\n"));
  EXPECT_TRUE(Get("r4.txt") == "x" + std::string(200000, ' ') + "\r\n");
}

// The copy an earlier run left goes, however much longer it was.
TEST_F(NormaliseTest, ACopyLeftBeforeIsReplaced) {
  Put("r2.htm", "page 2\n");
  Put("r2.txt", "a stale text much longer than the new one\r\n");
  EXPECT_TRUE(Copy(*posix_, 2).ok());
  EXPECT_EQ(Get("r2.txt"), "page 2\r\n");
}

TEST_F(NormaliseTest, APageThatCannotBeOpenedGivesAnEmptyText) {
  Put("r1.htm", "one\n");
  Put("r1.txt", "stale");
  Put("r2.htm", "two\n");
  test_support::FaultyFileSystem faulty;
  faulty.FailOpen("r1.htm", EACCES);
  EXPECT_TRUE(Copy(faulty, 1).ok());
  EXPECT_TRUE(Copy(faulty, 2).ok());
  EXPECT_TRUE(fs::exists("r1.txt"));
  EXPECT_EQ(Get("r1.txt"), "");
  EXPECT_EQ(Get("r2.txt"), "two\r\n");
}

TEST_F(NormaliseTest, APageThatCannotBeReadGivesAnEmptyText) {
  Put("r1.htm", "one\n");
  Put("r2.htm", "two\n");
  test_support::FaultyFileSystem faulty;
  faulty.FailReads("r1.htm", EIO);
  EXPECT_TRUE(Copy(faulty, 1).ok());
  EXPECT_TRUE(Copy(faulty, 2).ok());
  EXPECT_EQ(Get("r1.txt"), "");
  EXPECT_EQ(Get("r2.txt"), "two\r\n");
}

TEST_F(NormaliseTest, APageWithoutReadPermissionGivesAnEmptyText) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file; see the faulty file system tests";
  Put("r1.htm", "one\n");
  Put("r2.htm", "two\n");
  ::chmod("r1.htm", 0);
  CopyAll(2);
  EXPECT_EQ(Get("r1.txt"), "");
  EXPECT_EQ(Get("r2.txt"), "two\r\n");
}

// A copy that cannot be created, or written whole, gives its failure:
// the run stops there.  A short write leaves a clean beginning of the
// converted page.
TEST_F(NormaliseTest, ACopyThatCannotBeWrittenGivesItsFailure) {
  std::string page;
  for (int i = 0; i < 30000; ++i) page += "line " + std::to_string(i) + "\n";
  Put("r1.htm", page);
  Put("r2.htm", "two\n");
  Put("r3.htm", "three\n");
  fs::create_directory("r2.txt");
  test_support::FaultyFileSystem faulty;
  faulty.SetWriteBudget(100000);
  const text::Status full = Copy(faulty, 1);
  EXPECT_EQ(full.os_error(), ENOSPC) << full.ToString();
  const std::string got = Get("r1.txt");
  EXPECT_EQ(got.size(), 100000u);
  EXPECT_TRUE(Reference(page).compare(0, got.size(), got) == 0);
  EXPECT_FALSE(Copy(*posix_, 2).ok());  // a directory holds the name
  EXPECT_TRUE(fs::is_directory("r2.txt"));
  test_support::FaultyFileSystem refusing;
  refusing.FailCreate("r3.txt", EACCES);
  EXPECT_EQ(Copy(refusing, 3).os_error(), EACCES);
  EXPECT_FALSE(fs::exists("r3.txt"));
}

}  // namespace
}  // namespace patdb::intake
