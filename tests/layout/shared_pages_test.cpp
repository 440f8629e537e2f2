// The saved pages of ../shared, one of each layout the site served, read
// with --any-layout's reading and checked against a table of what each
// page shows (shared_pages.tsv, written from the pages by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "layout/recognise.h"
#include "support/page_expectations.h"

namespace patdb::layout {
namespace {

const std::filesystem::path kPages = PATDB_SOURCE_DIR "/../shared/pages";
const std::string kTable = PATDB_SOURCE_DIR "/tests/layout/shared_pages.tsv";

// The page as r<k>.txt holds it after intake.
std::string PageText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return intake::ConvertedText(bytes.str());
}

TEST(AnyLayoutOnSharedPages, EveryPageHoldsWhatTheTableSays) {
  if (!std::filesystem::is_directory(kPages)) {
    GTEST_SKIP() << "no folder " << kPages
                 << " beside the source tree: the real pages are not here";
  }
  std::map<std::string, std::vector<test_support::Expectation>> by_page;
  for (const auto& e : test_support::ReadExpectations(kTable)) by_page[e.page].push_back(e);
  ASSERT_FALSE(by_page.empty()) << kTable;

  std::set<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(kPages)) {
    if (entry.path().extension() == ".htm") pages.insert(entry.path().filename().string());
  }
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(by_page.count(page)) << "the table has no rows for " << page;
    std::string text = PageText(kPages / page);
    parse::PageLines lines(text);
    parse::PageRecords records = ReadAnyLayout(lines, "n1");
    for (const auto& e : by_page[page]) {
      if (e.field == "layout") {
        EXPECT_EQ(LayoutName(Recognise(lines)), e.value) << kTable << ":" << e.line;
        continue;
      }
      std::optional<std::string> wrong = test_support::Mismatch(records, e);
      EXPECT_FALSE(wrong) << kTable << ":" << e.line << ": " << e.field << " should be\n  «"
                          << e.value << "»\nis\n  «" << wrong.value_or("") << "»";
    }
  }
}

}  // namespace
}  // namespace patdb::layout
