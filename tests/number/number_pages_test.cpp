// patdb number: pages get the names the run reads, in the order given or in
// natural order, as hard links or copies, never over an existing name, with
// pages.csv to join the page keys back to the user's file names.
#include "number/number_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/scratch.h"

namespace patdb::number {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// Gives 0 when stat fails, for instance for a missing name. stat follows symbolic links, so a link
// reports the inode of its target; two names with the same non-zero number here are one file on
// disk.
ino_t Inode(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The names are sorted because directory_iterator promises no order. Folders are listed too, so
// comparing the whole result also catches anything left behind that a test did not expect.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch folder with saved pages in dl/ and an empty out/.
class NumberPagesTest : public ::testing::Test {
 protected:
  // Each page holds "page " and its own name, so a test can tell from the text which source ended
  // up under r<k>.htm. The comma in a,b.htm is there to force quoting in pages.csv. dir_ is a
  // member, so it is set up before this body uses relative paths.
  NumberPagesTest() {
    fs::create_directory("dl");
    fs::create_directory("out");
    for (const char* name : {"10.htm", "9.htm", "100.htm", "a,b.htm"}) {
      WriteFile(std::string("dl/") + name, std::string("page ") + name);
    }
  }
  // `link` sees each page before it is linked; a non-zero result fails
  // the link with that error number.
  int Number(std::vector<std::string> files, bool natural = false,
             std::function<int(std::string_view)> link = nullptr) {
    NumberOptions options;
    options.files = std::move(files);
    options.directory = "out";
    options.natural_sort = natural;
    // Drops the messages of an earlier call, so a test that numbers several times searches only
    // those of the last one.
    errors_.str("");
    // From here to the end of the function fs is this object and hides the namespace alias.
    test_support::FaultyFileSystem fs;
    if (link) fs.OnLink(std::move(link));
    return NumberPages(options, errors_, fs);
  }
  test_support::ScratchDir dir_;
  std::ostringstream errors_;
};

TEST_F(NumberPagesTest, NamesInTheOrderGivenAsHardLinksWithTheirList) {
  ASSERT_EQ(Number({"dl/9.htm", "dl/10.htm", "dl/a,b.htm"}), 0) << errors_.str();
  EXPECT_EQ(Entries("out"), (std::vector<std::string>{"pages.csv", "r1.htm", "r2.htm", "r3.htm"}));
  EXPECT_EQ(Inode("out/r1.htm"), Inode("dl/9.htm"));
  EXPECT_EQ(Inode("out/r2.htm"), Inode("dl/10.htm"));
  // The key n<k> belongs to r<k>.htm, rows end in CRLF, and only the name with a comma is put in
  // quotes.
  EXPECT_EQ(ReadFile("out/pages.csv"),
            "NR,FILE\r\nn1,dl/9.htm\r\nn2,dl/10.htm\r\nn3,\"dl/a,b.htm\"\r\n");
  EXPECT_EQ(errors_.str(),
            "patdb number: 3 pages numbered in out: r1.htm ... r3.htm (hard links); pages.csv tells"
            " which file each page key n<k> stands for\n");
}

TEST_F(NumberPagesTest, APageGivenAsASymbolicLinkIsLinkedToItsFile) {
  fs::create_symlink("9.htm", "dl/nine.htm");  // relative to dl/, not to out/
  ASSERT_EQ(Number({"dl/nine.htm"}), 0) << errors_.str();
  // A hard link to the symbolic link itself would still say "9.htm", which out/ does not hold, so
  // the page has to be linked to the file behind it.
  EXPECT_FALSE(fs::is_symlink("out/r1.htm"));
  EXPECT_EQ(Inode("out/r1.htm"), Inode("dl/9.htm"));
  EXPECT_EQ(ReadFile("out/r1.htm"), "page 9.htm");
}

TEST_F(NumberPagesTest, NaturalOrderPutsNineBeforeTen) {
  // A shell glob gives 10, 100, 9.
  ASSERT_EQ(Number({"dl/10.htm", "dl/100.htm", "dl/9.htm"}, true), 0) << errors_.str();
  EXPECT_EQ(ReadFile("out/r1.htm"), "page 9.htm");
  EXPECT_EQ(ReadFile("out/r2.htm"), "page 10.htm");
  EXPECT_EQ(ReadFile("out/r3.htm"), "page 100.htm");

  struct Order {
    const char* a;
    const char* b;
  };
  // Runs of digits compare by value: p2x comes before p10 because 2 < 10 settles it before the x
  // is looked at, and 007 comes before 8. Equal values put the longer run first, so 07 precedes 7.
  // Letters compare with case, B before a, and a name precedes its own extensions.
  for (const Order& o :
       {Order{"9.htm", "10.htm"}, Order{"p2x.htm", "p10.htm"}, Order{"a9b2", "a9b10"},
        Order{"007.htm", "8.htm"}, Order{"07", "7"}, Order{"abc", "abd"}, Order{"ab", "abc"},
        Order{"x1", "x1a"}, Order{"B1", "a1"}}) {
    EXPECT_TRUE(NaturalLess(o.a, o.b)) << o.a << " before " << o.b;
    EXPECT_FALSE(NaturalLess(o.b, o.a)) << o.b << " not before " << o.a;
  }
  // A sort comparison must be false for equal names, just as it may not hold in both directions.
  EXPECT_FALSE(NaturalLess("9.htm", "9.htm"));
}

TEST_F(NumberPagesTest, AnExistingNameStopsEverything) {
  // With r2.htm or pages.csv taken, r1.htm is still free; it must not appear either.
  for (const char* taken : {"out/r1.htm", "out/r2.htm", "out/pages.csv"}) {
    SCOPED_TRACE(taken);
    // Rebuilt each round, or the name taken in the round before would still be there and stop the
    // run in its place.
    fs::remove_all("out");
    fs::create_directory("out");
    WriteFile(taken, "mine");
    EXPECT_EQ(Number({"dl/9.htm", "dl/10.htm"}), 1);
    EXPECT_EQ(Entries("out"), std::vector<std::string>{fs::path(taken).filename()});
    EXPECT_EQ(ReadFile(taken), "mine");
    EXPECT_NE(errors_.str().find(std::string(taken) + " exists already"), std::string::npos)
        << errors_.str();
    EXPECT_NE(errors_.str().find("nothing was made"), std::string::npos);
  }
}

TEST_F(NumberPagesTest, CopiesWhereHardLinksFail) {
  int calls = 0;
  auto no_links = [&](std::string_view) {
    ++calls;
    return EXDEV;  // another file system
  };
  ASSERT_EQ(Number({"dl/9.htm", "dl/10.htm"}, false, no_links), 0) << errors_.str();
  // The link is tried for each page; one EXDEV does not switch the remaining pages straight to
  // copying.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile("out/r1.htm"), "page 9.htm");
  EXPECT_EQ(ReadFile("out/r2.htm"), "page 10.htm");
  // The text is equal either way; the different inode shows that this is a copy.
  EXPECT_NE(Inode("out/r1.htm"), Inode("dl/9.htm"));
  EXPECT_EQ(ReadFile("out/pages.csv"), "NR,FILE\r\nn1,dl/9.htm\r\nn2,dl/10.htm\r\n");
  EXPECT_NE(errors_.str().find("(copies: "), std::string::npos) << errors_.str();
}

TEST_F(NumberPagesTest, AFailureHalfWayLeavesNothing) {
  int calls = 0;
  // r1.htm is linked for real before the second call fails, so there is something to take back.
  // Unlike EXDEV, EEXIST does not lead to a copy, but ends the run.
  auto second_taken = [&](std::string_view) {
    // The second name appears between the check and its making.
    return ++calls == 2 ? EEXIST : 0;
  };
  EXPECT_EQ(Number({"dl/9.htm", "dl/10.htm", "dl/100.htm"}, false, second_taken), 1);
  EXPECT_TRUE(Entries("out").empty());
  EXPECT_NE(errors_.str().find("cannot make out/r2.htm: File exists; nothing was made"),
            std::string::npos)
      << errors_.str();
  // Taking back out/r1.htm removes one name of a shared file; the user's own name and its text
  // must survive.
  EXPECT_EQ(ReadFile("dl/9.htm"), "page 9.htm");
}

TEST_F(NumberPagesTest, PagesThatAreNoFilesStopEverything) {
  fs::create_directory("dl/sub.htm");
  // The bad page comes after a good one, so the empty out/ shows that the good one is not left
  // numbered.
  for (const char* bad : {"dl/missing.htm", "dl/sub.htm"}) {
    EXPECT_EQ(Number({"dl/9.htm", bad}), 1) << bad;
    EXPECT_TRUE(Entries("out").empty()) << bad;
    EXPECT_NE(errors_.str().find(bad), std::string::npos) << errors_.str();
  }
}

TEST(NumberArguments, WrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when the line is right
  };
  // After "--" a name may start with a dash. Options alone, such as -C out, give the same error as
  // an empty line, since no page is named.
  for (const Case& c : std::vector<Case>{
           {{"a.htm", "-C", "out", "--sort", "natural", "b.htm"}, ""},
           {{"--", "-odd.htm"}, ""},
           {{}, "number: name the pages to number, for example: patdb number *.htm"},
           {{"-C", "out"}, "number: name the pages to number, for example: patdb number *.htm"},
           {{"a.htm", "-C"}, "number: -C needs a value"},
           {{"a.htm", "--sort", "name"},
            "number: unknown order 'name' (only --sort natural is known)"},
           {{"a.htm", "-x"}, "number: unknown option '-x'"},
       }) {
    NumberOptions options;
    std::string error;
    bool ok = ParseNumberArguments(c.args, &options, &error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << error;
    // Compared for right lines too, where the error text must stay empty.
    EXPECT_EQ(error, c.error);
  }
  NumberOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseNumberArguments({"a.htm", "-C", "out", "--sort", "natural", "b.htm"}, &options, &error));
  // Files on either side of the options are collected in the order given.
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.htm", "b.htm"}));
  EXPECT_EQ(options.directory, "out");
  EXPECT_TRUE(options.natural_sort);
}

// The program: a shell glob over pages saved by patent number, then a run
// over the numbered folder reads them.
TEST(NumberProgram, AGlobThenARun) {
  test_support::ScratchDir dir;
  fs::create_directory("out");
  // Written with the higher number first; the shell sorts the glob, so 7300001 still becomes n1.
  for (const char* number : {"7300002", "7300001"}) {
    WriteFile(
        std::string(number) + ".htm",
        std::string("<HTML><HEAD><TITLE>United States Patent: ") + number + "</TITLE></HEAD>\n");
  }
  // The quotes keep a path with blanks one word for the shell.
  const std::string binary = std::string("'") + PATDB_BINARY + "'";
  // system returns a wait status, not the exit code, hence the W macros. The messages go to a file
  // so that a failure can show them.
  int raw = std::system((binary + " number *.htm -C out 2>number.err").c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFile("number.err");
  EXPECT_EQ(ReadFile("out/pages.csv"), "NR,FILE\r\nn1,7300001.htm\r\nn2,7300002.htm\r\n");
  // Standard input is empty, so the run cannot wait for someone to type.
  raw = std::system((binary + " -q -C out </dev/null >run.out").c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  EXPECT_EQ(ReadFile("run.out"), "7300001\n7300002\nx\n\n");
  // A second numbering into the same folder makes nothing.
  raw = std::system((binary + " number *.htm -C out 2>number.err").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  // Exit code 2 sets a wrong command line apart from the 1 of a numbering that was refused.
  raw = std::system((binary + " number 2>number.err").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << "a wrong command line";
}

}  // namespace
}  // namespace patdb::number
