// The pieces of --any-layout's reading: the recogniser, the copies put
// back into the server's form, and the readers of single fields.
#include "layout/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/no_case.h"
#include "layout/page_form.h"
#include "layout/recognise.h"

namespace patdb::layout {
namespace {

// Ends each line with CR LF, as page texts have them after intake. An empty list gives an empty
// text, while a list with one "" gives one empty line.
parse::PageLines Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return parse::PageLines(text);
}

// The two browser copies carry one sign each: the saved-from comment above upper case tags, or
// lower case tags without the comment. An empty page has no marks and is taken as k2010.
TEST(Recognise, TellsTheLayoutFromItsMarks) {
  struct Case {
    std::vector<std::string> lines;
    Layout layout;
  };
  const Case cases[] = {
      {{"<!-- saved from url=(0010)http://x -->", "<HTML>"}, Layout::kBrowserCopy},
      {{"<html>", "<title>United States Patent: 1</title>"}, Layout::kBrowserCopy},
      {{"<TITLE>x</TITLE>", "<FONT size=\"+1\"> A title", "</FONT>"}, Layout::k2015},
      // A grant without a title: the classes stand on their label's line.
      {{"<TITLE>x</TITLE>", "<TR><TD><b>Current U.S. Class:</b></TD> <TD><b>1/2</b></TD></TR>"},
       Layout::k2015},
      {{"<TITLE>x</TITLE>", "<BR><CENTER><B>Abstract</B></CENTER><P>Text.</P><HR>"}, Layout::k2006},
      {{"<TITLE>x</TITLE>", "<font size=\"+1\">A title", "</font>",
        "<BR><CENTER><B>Abstract</B></CENTER>", "<P>Text.", "</P>",
        "<TD><B>Current U.S. Class:</B></TD>", "<TD><B>1/2</B></TD></TR>"},
       Layout::k2010},
      {{}, Layout::k2010},
  };
  for (const Case& c : cases) {
    // The empty page has no last line, and back() on an empty vector is undefined, so it needs a
    // label of its own.
    SCOPED_TRACE(c.lines.empty() ? "(empty page)" : c.lines.back());
    EXPECT_EQ(Recognise(Lines(c.lines)), c.layout);
  }
}

TEST(PageForm, DropsOnlyAnIndentEveryLaterLineHas) {
  // The smallest indent, four blanks, is taken from each indented line, so the title keeps three
  // of its seven. The empty lines and the unindented <HTML> line do not count against it.
  parse::PageLines indented = Lines({"", "<HTML>", "    <HEAD>", "", "       <TITLE>x</TITLE>"});
  EXPECT_EQ(WithoutCommonIndent(indented), "\r\n<HTML>\r\n<HEAD>\r\n\r\n   <TITLE>x</TITLE>\r\n");
  // One later line in its first column: the page is as the server wrote it.
  EXPECT_EQ(WithoutCommonIndent(Lines({"<HTML>", "  <HEAD>", "<BODY>"})), std::nullopt);
  // The first line's own indent is not measured, so a page of one line has nothing to drop and
  // gives nullopt, as an empty page does.
  EXPECT_EQ(WithoutCommonIndent(Lines({"    <HTML>"})), std::nullopt);
  EXPECT_EQ(WithoutCommonIndent(Lines({})), std::nullopt);
}

TEST(PageForm, PutsTheBrowsersSpellingBack) {
  // Besides the case of the tags, this covers the quotes around attribute values, the semicolon
  // after &nbsp, &amp; for a plain ampersand, and the end tag </align=left>, which is dropped
  // altogether.
  parse::PageLines copy = Lines({
      "<title>United States Patent: 7</title>",
      " <b>Roe; Al</b> (Salem, OR) </td> </tr>",
      "</td><td align=\"left\">WO 97/1</td><td></td><td align=\"left\">",
      "A01B 1/00&nbsp;(20060101) Rain &amp; Shine",
      "cited by other. </align=left></td></tr> <br> <i>Primary Examiner:</i> Vu",
  });
  EXPECT_EQ(ServerForm(copy),
            "<TITLE>United States Patent: 7</TITLE>\r\n"
            " <B>Roe; Al</B> (Salem, OR) </TD> </TR>\r\n"
            "</TD><TD align=left>WO 97/1</TD><TD></TD><TD align=left>\r\n"
            "A01B 1/00&nbsp(20060101) Rain & Shine\r\n"
            "cited by other. </TD></TR> <BR> <I>Primary Examiner:</I> Vu\r\n");
}

TEST(NoCase, FindsAndRemovesWhateverTheCase) {
  // Positions count from 1, so 0 is free to mean not found, which is also the answer for an empty
  // search text.
  EXPECT_EQ(AtNoCase("</td>", "x</TD>"), 2);
  EXPECT_EQ(AtNoCase("</td>", "x</TR>"), 0);
  EXPECT_EQ(AtNoCase("", "x"), 0);
  EXPECT_EQ(RemoveNoCase("<b>a</B><B>b</b>", {"<B>", "</B>"}), "ab");
  // The arguments are the other way round from AtNoCase: the text comes first and the mark second.
  // If the mark is absent, AfterNoCase gives "", not the whole text.
  EXPECT_EQ(AfterNoCase("<I>Label:</i> Name", "</I>"), " Name");
  EXPECT_EQ(AfterNoCase("no tag", "</I>"), "");
  EXPECT_EQ(BeforeNoCase("name</P>rest", "</p>"), "name");
}

// A date needs a whole month name, a day, a comma followed by a blank, and a year of four digits.
// Mayday fails although it begins with May, and a day of three digits or a year of five is refused
// rather than cut short.
TEST(IssueDate, TheLastDateAboveTheTitleAsWritten) {
  struct Case {
    std::string line;
    std::string date;  // "" when none is read
    int64_t year;
  };
  const Case cases[] = {
      {"     April 17, 2018", "April 17, 2018", 2018},
      {"<TD ALIGN=\"RIGHT\"> <B>April 4, 2006</B></TD></TR></TABLE>", "April 4, 2006", 2006},
      {"<b>December 10, 1963", "December 10, 1963", 1963},
      {"May 2001", "", 0},
      {"Mayday 5, 2001", "", 0},
      {"Smarch 5, 2001", "", 0},
      {"May 123, 2001", "", 0},
      {"May 5, 20011", "", 0},
      {"May 5,2001", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    parse::PageLines lines = Lines({"<HR>", c.line, "<HR>", "<FONT size=\"+1\">Title", "</FONT>"});
    // The title's start tells ReadIssueDate where to stop looking, so ReadTitle has to run first
    // on the same lines.
    std::optional<DateField> date = ReadIssueDate(lines, ReadTitle(lines).start);
    EXPECT_EQ(date ? date->date : "", c.date);
    EXPECT_EQ(date ? date->year.AsInteger() : 0, c.year);
  }
  // Without a title the date stands above the US classes; a date below
  // the title (a filing date) is never the issue date.
  parse::PageLines untitled =
      Lines({"<b>Issue Date:</b>", "<b>June 2, 1970", "<b>Current U.S. Class:</b>", "May 1, 1960"});
  // May 1, 1960 comes later on the page but stands below the classes label, so the date above that
  // label is the one read.
  EXPECT_EQ(ReadIssueDate(untitled, ReadTitle(untitled).start)->date, "June 2, 1970");
  parse::PageLines late = Lines({"<FONT size=\"+1\">Title", "</FONT>", "Filed: May 1, 1960"});
  EXPECT_EQ(ReadIssueDate(late, ReadTitle(late).start), std::nullopt);
}

TEST(Title, GatheredUpToTheFontsEndWithoutBoldAndItalic) {
  // The lines are joined with single blanks: the indent of the second line shrinks to one, and the
  // blank in front of the title goes.
  EXPECT_EQ(ReadTitle(Lines({"<FONT size=\"+1\"> A <B>bold</B>", "  and <i>slanted</i> title",
                             "</FONT><BR>"}))
                .text,
            "A bold and slanted title");
  // The size is recognised without quotes and in a lower case tag too, and the title may end on
  // the line where it starts.
  EXPECT_EQ(ReadTitle(Lines({"<font size=+1>One line</font>"})).text, "One line");
  // The hit counter's small fonts are no title.
  EXPECT_EQ(ReadTitle(Lines({"<font size=\"-1\">( 1 of 1 )</font>"})).text, "");
}

TEST(Abstract, OnTheHeadingLineOrBelowItUpToTheParagraphsEnd) {
  // Reading stops at the first paragraph end, so the later line that also closes a paragraph adds
  // nothing.
  EXPECT_EQ(ReadAbstract(Lines({"<CENTER><B>Abstract</B></CENTER><P>All here.</P><HR>", "x</P>"})),
            "All here.");
  // The blank after <p> is kept, while the indent of the second line becomes the single blank
  // between the words.
  EXPECT_EQ(ReadAbstract(Lines({"<CENTER><b>Abstract</b></CENTER>", "<p> First", "  second", "</p>",
                                "after</p>"})),
            " First second");
  EXPECT_EQ(ReadAbstract(Lines({"<center><b>Abstract</b></center>", "<p>Short.</p>", "after"})),
            "Short.");
  // A heading with no paragraph after it gives nullopt, the same as a page without the heading.
  EXPECT_EQ(ReadAbstract(Lines({"<CENTER><b>Abstract</b></CENTER>"})), std::nullopt);
  EXPECT_EQ(ReadAbstract(Lines({"<b>Claims</b>", "<p>x</p>"})), std::nullopt);
}

// The classes are numbered from 1 in page order. The semicolon after the last class does not add
// an empty record.
TEST(UsClasses, OnTheLabelsLineOrTheNextOneEachPieceOnce) {
  auto classes = [](const std::vector<std::string>& lines) {
    std::string all;
    // Held in a named variable because the loop below walks the vector inside it, and a temporary
    // optional could be gone before the first step. If nothing was read, value() throws and the
    // test fails.
    std::optional<std::vector<parse::UsClassRecord>> read = ReadUsClassesOnLabelLine(Lines(lines));
    for (const auto& c : read.value()) {
      all += c.usclass + "#" + std::to_string(c.classnr.AsInteger()) + " ";
    }
    return all;
  };
  EXPECT_EQ(classes({"<TD><b>Current U.S. Class:</b></TD> <TD><b>175/57</b>; 175/428; </TD></TR>"}),
            "175/57#1 175/428#2 ");
  // Despite the function's name, classes on the line below the label are read too, and their bold
  // and italic tags are removed.
  EXPECT_EQ(
      classes({"<TD><B>Current U.S. Class:</B></TD>", "<TD><B>1/2</B>  ; <I>3/4</I></TD></TR>"}),
      "1/2#1 3/4#2 ");
  EXPECT_EQ(ReadUsClassesOnLabelLine(Lines({"no classes"})), std::nullopt);
}

TEST(InternationalClass, TheCellBelowItsLabelAlsoWhenItOpensAlone) {
  // The &nbsp without its semicolon is the spelling that ServerForm restores, and here it becomes
  // a blank.
  EXPECT_EQ(ReadInternationalClass(Lines({"<b>Current International Class: </b></TD>",
                                          "<TD>E21B 1/00&nbsp(20060101)</TD>"})),
            "E21B 1/00 (20060101)");
  EXPECT_EQ(ReadInternationalClass(Lines({"<b>Current International Class: </b></TD>",
                                          "<TD align=right>", "1503</TD></TR>"})),
            "1503");
  // An empty cell gives an empty string, not nullopt, so a caller can tell that the cell was
  // there.
  EXPECT_EQ(
      ReadInternationalClass(Lines({"<b>Current International Class: </b></TD>", "<TD></TD>"})),
      "");
}

TEST(NameBehindLabel, TheNameOnlyAndOnlyOnTheLabelsLine) {
  // The first line holds the word Attorney in running text, without a label's italic tags and
  // colon, and must not be taken for the label.
  parse::PageLines lines = Lines({
      "<p>An Attorney Docket No. 17 in the text</p>",
      "<BR>  <I>Primary Examiner:</I> Roe; Al",
      "       <i>Attorney, Agent or Firm:</i> <coma><coma>Smith & Jones",
  });
  EXPECT_EQ(ReadNameBehindLabel(lines, "Primary Examiner"), "Roe; Al");
  // The beginning of a label is enough to find it: Attorney matches "Attorney, Agent or Firm:".
  // The <coma> tags in front of the name are dropped.
  EXPECT_EQ(ReadNameBehindLabel(lines, "Attorney"), "Smith & Jones");
  EXPECT_EQ(ReadNameBehindLabel(lines, "Assistant Examiner"), std::nullopt);
}

TEST(ValueTwoBelow, WithoutTagsOfEitherCase) {
  // The label's own line and the line that opens the cell are passed over, and the value is taken
  // from the second line below the label, without its tags and leading blank.
  parse::PageLines lines = Lines({"<TH>Appl. No.:", "</TH><TD>", "<b> 14/643,719</b></TD></TR>"});
  EXPECT_EQ(ReadValueTwoBelow(lines, "Appl. No.:"), "14/643,719");
  EXPECT_EQ(ReadValueTwoBelow(lines, "Filed:"), std::nullopt);
}

}  // namespace
}  // namespace patdb::layout
