// Names to number from a list or a folder, and numbering more pages into
// a folder numbered before.
#include "number/name_source.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "number/number_pages.h"
#include "support/scratch.h"

namespace patdb::number {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

TEST(ReadNames, LinesOrNulSeparated) {
  struct Case {
    std::string text;
    bool nul;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"a.htm\nb c.htm\n", false, {"a.htm", "b c.htm"}},
           {"a.htm\r\n\r\nb.htm", false, {"a.htm", "b.htm"}},  // Windows lines, no last LF
           {std::string("a\nb.htm\0\0c.htm\0", 14), true, {"a\nb.htm", "c.htm"}},
           {"", false, {}},
       }) {
    std::istringstream in(c.text);
    std::vector<std::string> names;
    EXPECT_TRUE(ReadNames(in, c.nul, &names));
    EXPECT_EQ(names, c.names) << c.text;
  }
}

TEST(PageNames, WhichNamesArePagesAndWhichNumbered) {
  for (const char* name : {"7654321.htm", "a.HTML", "x.Htm"}) EXPECT_TRUE(IsPageName(name)) << name;
  for (const char* name : {".htm", "a.txt", "a.htm~", "pages.csv"}) {
    EXPECT_FALSE(IsPageName(name)) << name;
  }
  for (const char* name : {"r1.htm", "r20000.htm"}) EXPECT_TRUE(IsNumberedName(name)) << name;
  for (const char* name : {"r.htm", "r01.htm", "r1a.htm", "r1.html", "x1.htm"}) {
    EXPECT_FALSE(IsNumberedName(name)) << name;
  }
}

// Saved pages in dl/, an empty out/.
class MoreNamesTest : public ::testing::Test {
 protected:
  MoreNamesTest() {
    fs::create_directory("dl");
    fs::create_directory("out");
    for (const char* name : {"10.htm", "9.htm", "100.HTM", "notes.txt"}) {
      WriteFile(std::string("dl/") + name, std::string("page ") + name);
    }
    fs::create_directory("dl/sub.htm");  // a folder is no page
  }
  int Number(NumberOptions options) {
    if (options.directory == ".") options.directory = "out";
    errors_.str("");
    return NumberPages(options, errors_);
  }
  test_support::ScratchDir dir_;
  std::ostringstream errors_;
};

TEST_F(MoreNamesTest, FromAListFileOrStandardInputAfterTheFilesGiven) {
  WriteFile("list.txt", "dl/10.htm\r\ndl/9.htm\r\n");
  NumberOptions options;
  options.files = {"dl/100.HTM"};
  options.from = "list.txt";
  ASSERT_EQ(Number(options), 0) << errors_.str();
  EXPECT_EQ(ReadFile("out/pages.csv"),
            "NR,FILE\r\nn1,dl/100.HTM\r\nn2,dl/10.htm\r\nn3,dl/9.htm\r\n");

  fs::create_directory("out2");
  std::istringstream in(std::string("dl/9.htm\0dl/10.htm\0", 19));
  NumberOptions piped;
  piped.from = "-";
  piped.nul_separated = true;
  piped.standard_input = &in;
  piped.directory = "out2";
  ASSERT_EQ(Number(piped), 0) << errors_.str();
  EXPECT_EQ(ReadFile("out2/r1.htm"), "page 9.htm");
  EXPECT_EQ(ReadFile("out2/pages.csv"), "NR,FILE\r\nn1,dl/9.htm\r\nn2,dl/10.htm\r\n");

  NumberOptions missing;
  missing.from = "no-such-list.txt";
  EXPECT_EQ(Number(missing), 1);
  EXPECT_NE(errors_.str().find("cannot read no-such-list.txt"), std::string::npos);
}

TEST_F(MoreNamesTest, AFolderInNaturalOrderItsOwnNumberedPagesLeftOut) {
  NumberOptions options;
  options.folder = "dl";
  ASSERT_EQ(Number(options), 0) << errors_.str();
  EXPECT_EQ(ReadFile("out/pages.csv"),
            "NR,FILE\r\nn1,dl/9.htm\r\nn2,dl/10.htm\r\nn3,dl/100.HTM\r\n");
  // Numbered in place, then given a page more: the r<k>.htm already
  // there are not pages to number again.
  WriteFile("dl/11.htm", "page 11.htm");
  NumberOptions in_place;
  in_place.folder = "dl";
  in_place.directory = "dl";
  ASSERT_EQ(Number(in_place), 0) << errors_.str();
  EXPECT_EQ(ReadFile("dl/r2.htm"), "page 10.htm");
  EXPECT_EQ(ReadFile("dl/r3.htm"), "page 11.htm");

  NumberOptions empty;
  fs::create_directory("nothing");
  empty.folder = "nothing";
  EXPECT_EQ(Number(empty), 1);
  EXPECT_NE(errors_.str().find("no page to number (nothing holds no .htm file)"),
            std::string::npos);
}

// A folder named through a symbolic link is the user's choice, and is
// followed: to list, to number into, and to tell that the two are one.
TEST_F(MoreNamesTest, FoldersGivenAsLinksAreFollowed) {
  fs::create_directory_symlink("dl", "pages");
  fs::create_symlink("9.htm", "dl/nine.htm");    // a page, through a link
  fs::create_symlink("missing", "dl/gone.htm");  // none
  NumberOptions options;
  options.folder = "pages";
  options.directory = "pages";
  ASSERT_EQ(Number(options), 0) << errors_.str();
  EXPECT_EQ(ReadFile("dl/pages.csv"),
            "NR,FILE\r\nn1,pages/9.htm\r\nn2,pages/10.htm\r\nn3,pages/100.HTM\r\n"
            "n4,pages/nine.htm\r\n");
  // Again with a page more, into the folder by its own name: its r<k>.htm
  // are still known as the ones numbered there, and not numbered again.
  WriteFile("dl/11.htm", "page 11.htm");
  options.directory = "dl";
  options.append = true;
  ASSERT_EQ(Number(options), 0) << errors_.str();
  EXPECT_EQ(ReadFile("dl/r7.htm"), "page 11.htm");
  EXPECT_TRUE(fs::exists("dl/r9.htm"));
  EXPECT_FALSE(fs::exists("dl/r10.htm"));
}

TEST_F(MoreNamesTest, AppendGoesOnAfterTheLastPageAndExtendsTheList) {
  NumberOptions options;
  options.files = {"dl/9.htm", "dl/10.htm"};
  ASSERT_EQ(Number(options), 0);
  const std::string before = ReadFile("out/pages.csv");

  // Without --append the names are taken.
  NumberOptions more;
  more.files = {"dl/100.HTM"};
  EXPECT_EQ(Number(more), 1);
  more.append = true;
  ASSERT_EQ(Number(more), 0) << errors_.str();
  EXPECT_EQ(ReadFile("out/r3.htm"), "page 100.HTM");
  EXPECT_EQ(ReadFile("out/pages.csv"), before + "n3,dl/100.HTM\r\n");
  EXPECT_NE(errors_.str().find("1 page numbered in out: r3.htm"), std::string::npos);
  // Nothing beside the pages and the list: the longer list replaced the
  // old one whole.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator("out")) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 4u);

  // --append into an empty folder is a first numbering.
  fs::create_directory("fresh");
  more.directory = "fresh";
  ASSERT_EQ(Number(more), 0) << errors_.str();
  EXPECT_EQ(ReadFile("fresh/pages.csv"), "NR,FILE\r\nn1,dl/100.HTM\r\n");
}

// Pages and list that do not agree: nothing is made.
TEST_F(MoreNamesTest, AppendRefusesAListThatDoesNotFitThePages) {
  struct Case {
    const char* list;  // nullptr: no pages.csv
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, "out holds r1.htm ... r2.htm but no pages.csv to extend"},
           {"NR,FILE\r\nn1,a.htm\r\n",
            "out/pages.csv ends with n1, but the pages of out go to r2.htm"},
           {"NR;FILE\n", "out/pages.csv is not a list this command wrote"},
       }) {
    fs::remove_all("out");
    fs::create_directory("out");
    WriteFile("out/r1.htm", "one");
    WriteFile("out/r2.htm", "two");
    if (c.list) WriteFile("out/pages.csv", c.list);
    NumberOptions options;
    options.files = {"dl/9.htm"};
    options.append = true;
    EXPECT_EQ(Number(options), 1);
    EXPECT_NE(errors_.str().find(c.error), std::string::npos) << errors_.str();
    EXPECT_FALSE(fs::exists("out/r3.htm"));
  }
}

TEST(MoreNamesArguments, ListsAndFoldersStandInForTheFiles) {
  NumberOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseNumberArguments({"--from", "-", "-0", "--folder", "dl", "--append"}, &options, &error))
      << error;
  EXPECT_EQ(options.from, "-");
  EXPECT_TRUE(options.nul_separated);
  EXPECT_EQ(options.folder, "dl");
  EXPECT_TRUE(options.append);
  EXPECT_TRUE(options.files.empty());
  EXPECT_FALSE(ParseNumberArguments({"--from"}, &options, &error));
  EXPECT_EQ(error, "number: --from needs a value");
}

// The program reads the names from standard input.
TEST(MoreNamesProgram, NamesFromStandardInput) {
  test_support::ScratchDir dir;
  fs::create_directory("out");
  WriteFile("7300001.htm", "a");
  WriteFile("7300002.htm", "b");
  const std::string binary = std::string("'") + PATDB_BINARY + "'";
  int raw = std::system(("ls 7*.htm | " + binary + " number --from - -C out 2>number.err").c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFile("number.err");
  EXPECT_EQ(ReadFile("out/pages.csv"), "NR,FILE\r\nn1,7300001.htm\r\nn2,7300002.htm\r\n");
}

}  // namespace
}  // namespace patdb::number
