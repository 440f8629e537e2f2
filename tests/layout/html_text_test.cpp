// Plain text from the values the readings cut, and the classes and kinds
// read from them.
#include "layout/html_text.h"

#include <gtest/gtest.h>

#include "layout/more_fields.h"

namespace patdb::layout {
namespace {

using schema::Charset;

TEST(HtmlText, TagsAndEntitiesGiveWayToText) {
  struct Case {
    const char* html;
    Charset charset;
    const char* text;
  };
  const Case cases[] = {
      {"<B>Smith</B> &amp; <i>Jones</i>", Charset::kLatin1, "Smith & Jones"},
      {"a &lt; b &gt; c &quot;d&quot;", Charset::kLatin1, "a < b > c \"d\""},
      {"G06F 16/95&nbsp(20190101)", Charset::kLatin1, "G06F 16/95 (20190101)"},
      {"x&nbsp;y", Charset::kLatin1, "x y"},
      {"Parr&#252;ck", Charset::kLatin1,
       "Parr\xFC"
       "ck"},
      {"Parr&#xFC;ck", Charset::kUtf8,
       "Parr\xC3\xBC"
       "ck"},
      // latin-1 has no such letter: the entity stays as it stands.
      {"a&#8212;b", Charset::kLatin1, "a&#8212;b"},
      {"a&#8212;b", Charset::kUtf8,
       "a\xE2\x80\x94"
       "b"},
      // Not tags: a comparison, a lone ampersand.
      {"x < 3 & y", Charset::kLatin1, "x < 3 & y"},
      {"<!-- note -->kept", Charset::kLatin1, "kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutMarkup(c.html, c.charset), c.text) << c.html;
  EXPECT_EQ(CellText(" <b>\r\n Coppell\r\n<BR>  Denton </b> ", Charset::kLatin1), "Coppell Denton");
}

// A line with a hit loses its marks; the empty mark that every page saved
// from a search bears by its number alone changes nothing.
TEST(HtmlText, SearchMarksGoAndTheHitStays) {
  parse::PageLines lines(
      "<b><A Name=h1 HREF=#h0></A><A  HREF=#h2></A><B><I></I></B>8,645,300</b>\r\n"
      "A <B><I>ladder</I></B> and a <b><i>rung</i></b>\r\n"
      "<CENTER><B><I>Claims</B></I></CENTER>\r\n");
  std::optional<std::string> text = WithoutSearchMarks(lines);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "<b><A Name=h1 HREF=#h0></A><A  HREF=#h2></A><B><I></I></B>8,645,300</b>\r\n"
            "A ladder and a rung\r\n"
            "<CENTER><B><I>Claims</B></I></CENTER>\r\n");
  EXPECT_FALSE(WithoutSearchMarks(parse::PageLines(
      "<A Name=h1 HREF=#h0></A><B><I></I></B>8,645,300\r\n<A HREF=\"x.htm\"></A>\r\n")));
}

TEST(MoreFields, ClassesKindsAndClaims) {
  auto classes =
      SplitClasses("E21B 43/267&nbsp(20060101); E21B 033/138&nbsp();\n", Charset::kLatin1);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].code, "E21B 43/267");
  EXPECT_EQ(classes[0].version, "20060101");
  EXPECT_EQ(classes[1].classnr.AsInteger(), 2);
  EXPECT_EQ(classes[1].code, "E21B 033/138");
  EXPECT_EQ(classes[1].version, "");

  const std::pair<const char*, const char*> kinds[] = {{"8645300", "U"},  {"D645062", "D"},
                                                       {"RE43633", "RE"}, {"PP12345", "PP"},
                                                       {"H001234", "H"},  {"", ""}};
  for (const auto& [number, kind] : kinds) EXPECT_EQ(KindOfNumber(number), kind) << number;

  EXPECT_EQ(CountClaims(" <BR><BR>We claim: <BR><BR> 1.  A. <BR><BR> 2.  B."), 2);
  EXPECT_EQ(CountClaims("<BR><BR> .[.1.  Old. <BR><BR> .Iadd.2.  New."), 2);
  EXPECT_EQ(CountClaims("CLAIM\n The ornamental design for a gripping arm."), 1);
  EXPECT_EQ(CountClaims(" "), 0);
}

}  // namespace
}  // namespace patdb::layout
