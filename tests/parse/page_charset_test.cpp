// Which character set a page is taken to be written in.
#include "parse/page_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace patdb::parse {
namespace {

using schema::Charset;

// A charset named in a meta tag wins even where the bytes say otherwise. Without one, the rows
// expect UTF-8 only for a page that has non-ASCII bytes, all of them in well-formed sequences.
TEST(PageCharset, TheMetaTagElseTheBytesDecide) {
  struct Case {
    const char* name;
    std::string page;
    Charset charset;
  };
  // Split in two because a hex escape takes in every hex digit after it: unsplit, \xBC would
  // swallow the "c" of "ck".
  const std::string umlaut =
      "Parr\xC3\xBC"
      "ck";  // UTF-8
  const std::string latin =
      "Parr\xFC"
      "ck";  // latin-1
  // C0 AF spells "/" in two bytes where one suffices, and ED A0 80 would decode to the surrogate
  // U+D800, so neither is valid UTF-8; F0 9F 98 80 is, as U+1F600.
  const Case cases[] = {
      {"pure ASCII", "<HTML>Parruck</HTML>", Charset::kLatin1},
      {"valid UTF-8", "<HTML>\n" + umlaut + "\n</HTML>", Charset::kUtf8},
      {"a latin-1 letter", "<HTML>\n" + latin + "\n</HTML>", Charset::kLatin1},
      {"UTF-8 and one latin-1 letter", umlaut + "\n" + latin, Charset::kLatin1},
      {"meta charset", "<meta charset=\"utf-8\">\nParruck", Charset::kUtf8},
      {"meta http-equiv, upper case",
       "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\nx",
       Charset::kUtf8},
      {"meta naming latin-1 over UTF-8 bytes",
       "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\n" + umlaut,
       Charset::kLatin1},
      {"truncated sequence at the end", "x\xC3", Charset::kLatin1},
      {"overlong form", "x\xC0\xAF", Charset::kLatin1},
      {"surrogate", "x\xED\xA0\x80", Charset::kLatin1},
      {"four bytes", "x\xF0\x9F\x98\x80", Charset::kUtf8},
      {"charset in text, not in a meta tag", "the charset=utf-8 of it", Charset::kLatin1},
  };
  for (const Case& c : cases) {
    // A failed row does not stop the loop, so the name tells which rows failed.
    EXPECT_EQ(PageCharset(c.page), c.charset) << c.name;
  }
}

}  // namespace
}  // namespace patdb::parse
