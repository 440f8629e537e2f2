// Texts of UTF-8 pages and of latin-1 pages into the export's UTF-8.
#include "export/charset.h"

#include <gtest/gtest.h>

namespace patdb::exporter {
namespace {

std::string PageUtf8(std::string_view bytes) {
  std::string out;
  AppendPageUtf8(bytes, &out);
  return out;
}

TEST(PageCharset, Utf8PagesStayAsTheyAreWithoutLosingAByte) {
  // Sound sequences of two, three and four bytes pass unchanged.
  EXPECT_EQ(PageUtf8("Parr\xC3\xBC"
                     "ck \xE2\x82\xAC \xF0\x9F\x98\x80"),
            "Parr\xC3\xBC"
            "ck \xE2\x82\xAC \xF0\x9F\x98\x80");
  // A field cut in the middle of its last character: the rest of it goes.
  EXPECT_EQ(PageUtf8("Parr\xC3"), "Parr");
  EXPECT_EQ(PageUtf8("x\xE2\x82"), "x");
  // A byte of no sound sequence is taken as latin-1: stray, overlong,
  // a surrogate, a lead byte before a blank.
  EXPECT_EQ(PageUtf8("M\xFCller"), "M\xC3\xBCller");
  EXPECT_EQ(PageUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
  EXPECT_EQ(PageUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");
  EXPECT_EQ(PageUtf8("\xC3 x"), "\xC3\x83 x");
}

TEST(PageCharset, Latin1AndTheTestForUtf8) {
  std::string out;
  AppendAsUtf8(schema::Charset::kLatin1,
               "Parr\xFC"
               "ck \xBD",
               &out);
  EXPECT_EQ(out,
            "Parr\xC3\xBC"
            "ck \xC2\xBD");
  EXPECT_TRUE(
      IsUtf8BeyondAscii("Parr\xC3\xBC"
                        "ck"));
  EXPECT_FALSE(IsUtf8BeyondAscii("Parrueck"));
  EXPECT_FALSE(
      IsUtf8BeyondAscii("Parr\xFC"
                        "ck"));
  EXPECT_FALSE(IsUtf8BeyondAscii("Parr\xC3"));
}

}  // namespace
}  // namespace patdb::exporter
