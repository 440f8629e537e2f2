#include "report/finishing_copy.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "files/file_system.h"
#include "support/scratch.h"
#include "text/text_files.h"

namespace patdb::report {
namespace {

using namespace std::string_literals;
using test_support::ReadFile;
using test_support::WriteFile;

class FinishingCopyTest : public ::testing::Test {
 protected:
  std::string Copy(const std::string& source) {
    WriteFile("source.txt", source);
    FinishingCopy(files_, "source.txt", "target.txt");
    return ReadFile("target.txt");
  }

  test_support::ScratchDir dir_;
  std::unique_ptr<text::FileSystem> fs_ = text::NewPosixFileSystem();
  text::TextFiles files_{*fs_};
};

TEST_F(FinishingCopyTest, DropsExactlyTheLeadingLineEnd) {
  struct Case {
    const char* what;
    std::string source;
    std::string target;
  };
  const Case cases[] = {
      {"patent number list", "\r\n7000001\r\n7000002\r\nx\x1A"s, "7000001\r\n7000002\r\nx\x1A"s},
      {"place list", "\r\nDelft, NL\r\nZug, CH\r\n\x1A"s, "Delft, NL\r\nZug, CH\r\n\x1A"s},
      // A blank as the fourth byte stays.
      {"short first line with a blank", "\r\nX TX, US\r\n\x1A"s, "X TX, US\r\n\x1A"s},
      // An empty first line keeps its own line end.
      {"empty first line", "\r\n\r\n7000002\r\nx\x1A"s, "\r\n7000002\r\nx\x1A"s},
      {"empty list", "\r\n\x1A"s, "\x1A"s},
      {"echo file with nothing written", "\x1A"s, "\x1A"s},
      {"empty source", ""s, ""s},
      {"one byte", "\r"s, "\r"s},
      // Only CR LF is the line end the echo file starts with.
      {"no leading line end", "ab\r\ncd\x1A"s, "ab\r\ncd\x1A"s},
      {"leading LF alone", "\nab\x1A"s, "\nab\x1A"s},
      {"leading CR alone", "\rab"s, "\rab"s},
      {"second line end kept", "\r\n\r\n"s, "\r\n"s},
      // Nothing is trimmed, not even at the very end.
      {"blanks everywhere", "\r\n  a  \r\n  "s, "  a  \r\n  "s},
      {"NUL bytes", "\r\n\0a\0"s, "\0a\0"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Copy(c.source), c.target) << c.what;
  }
}

// The body goes in blocks; no byte may be lost, doubled or changed where
// a block ends, whatever lies there.
TEST_F(FinishingCopyTest, BlockBoundariesChangeNothing) {
  std::mt19937 random(7);
  const char alphabet[] = {' ', '\r', '\n', 'a', '\x1A', '\0', 'Z'};
  for (size_t body : {0u, 1u, 510u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 5000u}) {
    for (char fill : {' ', 'r'}) {
      std::string source = "\r\n";
      for (size_t i = 0; i < body; ++i) {
        source += fill == 'r' ? alphabet[random() % sizeof alphabet] : ' ';
      }
      EXPECT_EQ(Copy(source), source.substr(2)) << body << " bytes, fill " << fill;
    }
  }
}

TEST_F(FinishingCopyTest, TargetIsMadeAnew) {
  WriteFile("target.txt", std::string(2000, 'o'));
  EXPECT_EQ(Copy("\r\nx\x1A"), "x\x1A");
}

// A source that cannot be opened reads as empty: the target is created,
// and stays empty.
TEST_F(FinishingCopyTest, MissingSourceGivesEmptyTarget) {
  WriteFile("target.txt", "old");
  FinishingCopy(files_, "missing.txt", "target.txt");
  EXPECT_TRUE(files_.FILE("target.txt"));
  EXPECT_EQ(ReadFile("target.txt"), "");
}

}  // namespace
}  // namespace patdb::report
