#include "parse/page_text.h"

#include <gtest/gtest.h>

namespace patdb::parse {
namespace {

// The names of page copies, and names that only look like them: a run
// treats the first as finished with once the pages are read.
TEST(PageTextTest, PageFileNamesAreKnownAgain) {
  for (int64_t page : {1, 9, 10, 20000}) EXPECT_TRUE(IsPageFileName(PageFileName(page))) << page;
  for (const char* name : {"r.txt", "r0.txt", "r01.txt", "r1.htm", "r1.txt.new", "rx.txt",
                           "ar1.txt", "r1a.txt", "list.txt", "r-1.txt", ""}) {
    EXPECT_FALSE(IsPageFileName(name)) << name;
  }
}

}  // namespace
}  // namespace patdb::parse
