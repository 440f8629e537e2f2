// The installed command: --help and the manual page name the same options,
// and `cmake --install` puts the program and its page where a user looks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using patdb::test_support::ReadFile;

// The macro is a string literal, which the compiler joins with the rest of the path. The tests
// read this page while working in a scratch folder.
const std::string kManPage = PATDB_SOURCE_DIR "/man/patdb.1";

// Keeps a path with blanks or a dollar sign one unchanged word for the shell.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The exit code of a shell command, or -1 if it could not be started or did not exit normally, so
// a comparison with 0 fails in those cases too.
int Shell(const std::string& command) {
  int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Compares ranges instead of calling isalpha, which depends on the locale and is undefined for
// negative char values.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Every option word ("-C", "--quiet") of a text: a "-" or "--" at the
// start of a word, then a letter.
std::set<std::string> Options(const std::string& text) {
  std::set<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    // A dash inside a word, as in "built-in", has a letter before it and is passed over.
    if (text[i] != '-' ||
        (i > 0 && std::string_view(" \t\n[|,(").find(text[i - 1]) == std::string_view::npos)) {
      continue;
    }
    // The name begins behind one dash or two. A lone "-" or "--" has no letter there and is no
    // option.
    size_t end = text.compare(i, 2, "--") == 0 ? i + 2 : i + 1;
    if (end >= text.size() || !IsLetter(text[end])) continue;
    while (end < text.size() && (IsLetter(text[end]) || text[end] == '-')) ++end;
    // The word ends at the first character that is neither letter nor dash, so "--directory=DIR"
    // gives "--directory".
    found.insert(text.substr(i, end - i));
    // The loop then steps over the character that ended the word. This loses no option, since the
    // dash of a next one comes after that separator: "-q,--quiet" gives both.
    i = end;
  }
  return found;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, as that would be found at every
  // position.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The text of a section of the manual page's source, with the escapes of
// dashes and fonts taken out.
std::string ManSection(const std::string& title) {
  std::string page = ReadFile(kManPage);
  // Left in place, the backslash or the font letter would stand right before the dash, and Options
  // would not see the start of a word there.
  page = ReplaceAll(page, "\\-", "-");
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) page = ReplaceAll(page, font, "");
  // The newline makes the title match to the end of its line. The result includes this heading, so
  // it is empty only when the section is missing.
  size_t from = page.find(".SH " + title + "\n");
  if (from == std::string::npos) return "";
  size_t to = page.find("\n.SH ", from + 1);
  return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(ManPage, NamesTheOptionsOfHelpAndNoOthers) {
  patdb::test_support::ScratchDir dir;
  ASSERT_EQ(Shell(Quote(PATDB_BINARY) + " --help >help.txt"), 0);
  const std::set<std::string> help = Options(ReadFile("help.txt"));
  const std::set<std::string> options = Options(ManSection("OPTIONS"));
  // Stops here with a clear message, since a missing section would otherwise show up only as a
  // difference between the two sets.
  ASSERT_FALSE(options.empty()) << kManPage << " has no OPTIONS section";
  EXPECT_EQ(help, options) << "--help and the OPTIONS of " << kManPage << " differ";
  for (const std::string& option : Options(ManSection("SYNOPSIS"))) {
    // The synopsis may leave options out, so it is checked in one direction only.
    EXPECT_EQ(options.count(option), 1u) << option << " is in the SYNOPSIS but not in OPTIONS";
  }
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(ManSection(section), "") << "no section " << section;
  }
}

TEST(Install, IntoATemporaryPrefix) {
  patdb::test_support::ScratchDir dir;
  const std::string prefix = dir.path() + "/prefix";
  ASSERT_EQ(Shell(Quote(PATDB_CMAKE) + " --install " + Quote(PATDB_BUILD_DIR) + " --prefix " +
                  Quote(prefix) + " >install.log 2>&1"),
            0)
      << ReadFile("install.log");
  // Runs the installed copy, not the one in the build folder.
  ASSERT_EQ(Shell(Quote(prefix + "/bin/patdb") + " --version >version.txt"), 0);
  EXPECT_EQ(ReadFile("version.txt").rfind("patdb ", 0), 0u);
  const std::string page = prefix + "/share/man/man1/patdb.1";
  EXPECT_EQ(ReadFile(page), ReadFile(kManPage));

  // Checked only now, so that the installation itself is tested on machines without man too.
  if (Shell("command -v man >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "man is not installed (Debian: apt-get install man-db); the page was "
                    "installed but not rendered";
  }
  // The fixed width keeps line breaks independent of the terminal, as a phrase broken across lines
  // would not be found below. With -l, man renders this very file instead of searching for a page
  // by name.
  ASSERT_EQ(Shell("MANWIDTH=80 man -l " + Quote(page) + " >page.txt 2>man.err"), 0)
      << ReadFile("man.err");
  // Formatting warnings need not change man's exit status, so they are looked for separately.
  EXPECT_EQ(ReadFile("man.err"), "") << "warnings while rendering the page";
  const std::string rendered = ReadFile("page.txt");
  for (const char* text :
       {"SYNOPSIS", "patdb number FILE...", "--quiet", "EXIT STATUS", "pages.csv"}) {
    EXPECT_NE(rendered.find(text), std::string::npos) << text << " not in\n" << rendered;
  }
}

}  // namespace
