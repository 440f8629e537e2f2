// The run's lines on located inventors over a real run of the program:
// the same inventors from a page saved in latin-1 and from the same page
// saved in UTF-8 are found alike.
#include "run/located_places.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/scratch.h"

namespace patdb::run {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(LocatedPlacesSummaryTest, ReadsLatin1AndUtf8PagesAlike) {
  std::string page = test_support::ReadFile(PATDB_SOURCE_DIR "/examples/pages/r1.htm");
  ASSERT_NE(page.find("Gottingen"), std::string::npos);
  test_support::ScratchDir dir;
  test_support::WriteFile("r1.htm", Replaced(page, "Gottingen", "G\xF6ttingen"));
  test_support::WriteFile("r2.htm", Replaced(page, "Gottingen", "G\xC3\xB6ttingen"));
  std::string command = std::string("'") + PATDB_BINARY + "' -q </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::unique_ptr<text::FileSystem> files = text::NewPosixFileSystem();
  std::string lines = LocatedPlacesSummary(*files);
  EXPECT_NE(lines.find("at a city"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("found at no city"), std::string::npos) << lines;
}

}  // namespace
}  // namespace patdb::run
