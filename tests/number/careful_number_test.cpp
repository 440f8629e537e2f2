// `patdb number` holds its folder as a run does, and a stop by SIGINT or
// SIGTERM, or a file call that fails, leaves nothing of what it made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "number/number_pages.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"

namespace patdb::number {
namespace {

namespace fs = std::filesystem;

NumberOptions Pages(int count) {
  NumberOptions options;
  fs::create_directory("out");
  for (int k = 0; k < count; ++k) {
    const std::string name = "p" + std::to_string(k) + ".htm";
    test_support::WriteFile(name, "page");
    options.files.push_back(name);
  }
  options.directory = "out";
  return options;
}

TEST(CarefulNumber, StoppedBySignalLeavesNothing) {
  for (const int signal : {SIGINT, SIGTERM}) {
    test_support::ScratchDir dir;
    const NumberOptions options = Pages(5);
    volatile std::sig_atomic_t stop = 0;
    int linked = 0;
    // The signal comes while the third page is linked.
    test_support::FaultyFileSystem fs;
    fs.OnLink([&](std::string_view) {
      if (++linked == 3) stop = signal;
      return 0;
    });
    std::ostringstream errors;
    EXPECT_EQ(NumberPages(options, errors, fs, &stop), 128 + signal);
    EXPECT_NE(errors.str().find("stopped by"), std::string::npos) << errors.str();
    EXPECT_TRUE(fs::is_empty("out"));
  }
}

TEST(CarefulNumber, AFolderHeldByAnotherRunIsLeftAlone) {
  test_support::ScratchDir dir;
  const NumberOptions options = Pages(2);
  for (const int mode : {LOCK_EX, LOCK_SH}) {  // a run, an export
    const int held = ::open("out", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, mode), 0);
    std::ostringstream errors;
    EXPECT_EQ(NumberPages(options, errors), 1);
    ::close(held);
    EXPECT_EQ(errors.str(),
              "patdb number: another run of patdb is working in out; nothing was made (try again "
              "when it has finished)\n");
    EXPECT_TRUE(fs::is_empty("out"));
  }
  std::ostringstream errors;
  EXPECT_EQ(NumberPages(options, errors), 0) << errors.str();
}

// dl/ with two pages, numbered with --folder into an empty out/.
NumberOptions FolderOfPages() {
  fs::create_directory("dl");
  fs::create_directory("out");
  test_support::WriteFile("dl/9.htm", "nine");
  test_support::WriteFile("dl/10.htm", "ten");
  NumberOptions options;
  options.folder = "dl";
  options.directory = "out";
  return options;
}

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename()] = test_support::ReadFile(entry.path());
  }
  return files;
}

// The listing, opening the folders, each link, the making of pages.csv:
// whichever fails, out/ holds the whole numbering or nothing, and the
// pages are as they were.
TEST(CarefulNumber, EachFolderCallFailedInTurnLeavesAllOrNothing) {
  std::vector<std::string> calls;
  std::map<std::string, std::string> whole;
  {
    test_support::ScratchDir dir;
    test_support::FaultyFileSystem fs;
    std::ostringstream errors;
    ASSERT_EQ(NumberPages(FolderOfPages(), errors, fs), 0) << errors.str();
    calls = fs.folder_calls();
    whole = Contents("out");
  }
  ASSERT_EQ(calls.front(), "open dl");
  ASSERT_EQ(calls[1], "list dl/.");
  for (size_t nth = 1; nth <= calls.size(); ++nth) {
    SCOPED_TRACE(calls[nth - 1]);
    test_support::ScratchDir dir;
    const NumberOptions options = FolderOfPages();
    const std::map<std::string, std::string> pages = Contents("dl");
    test_support::FaultyFileSystem fs;
    fs.FailFolderCall(static_cast<int>(nth), EIO);
    std::ostringstream errors;
    const int status = NumberPages(options, errors, fs);
    EXPECT_EQ(Contents("dl"), pages);
    if (status == 0) {
      // A link that fails is made a copy.
      EXPECT_EQ(Contents("out"), whole);
      EXPECT_NE(errors.str().find("copies"), std::string::npos) << errors.str();
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(Contents("out").empty());
      EXPECT_NE(errors.str().find("Input/output error; nothing was made\n"), std::string::npos)
          << errors.str();
    }
  }
}

// A page that cannot be looked at, opened or read (to be copied where
// links fail) stops the numbering with its name, and nothing is made.
TEST(CarefulNumber, APageThatCannotBeReadStopsEverything) {
  struct Case {
    const char* what;
    void (*fail)(test_support::FaultyFileSystem&);
    const char* message;
  };
  const Case cases[] = {
      {"stat", [](test_support::FaultyFileSystem& fs) { fs.FailStat("dl/10.htm", EACCES); },
       "patdb number: cannot read dl/10.htm: Permission denied; nothing was made\n"},
      {"open", [](test_support::FaultyFileSystem& fs) { fs.FailOpen("dl/10.htm", EACCES); },
       "patdb number: cannot make out/r2.htm: Permission denied; nothing was made\n"},
      {"read", [](test_support::FaultyFileSystem& fs) { fs.FailReads("dl/10.htm", EIO); },
       "patdb number: cannot make out/r2.htm: Input/output error; nothing was made\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    NumberOptions options = FolderOfPages();
    options.folder.clear();
    options.files = {"dl/9.htm", "dl/10.htm"};
    test_support::FaultyFileSystem fs;
    fs.OnLink([](std::string_view) { return EXDEV; });  // copies, so the pages are read
    c.fail(fs);
    std::ostringstream errors;
    EXPECT_EQ(NumberPages(options, errors, fs), 1);
    EXPECT_EQ(errors.str(), c.message);
    EXPECT_TRUE(Contents("out").empty());
  }
}

// A list to extend that cannot be read, or is a FIFO that no one writes
// (it must not hang the numbering), stops it with the list named.
TEST(CarefulNumber, AListToExtendThatCannotBeReadStopsEverything) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "read error");
    test_support::ScratchDir dir;
    NumberOptions options = FolderOfPages();
    options.folder.clear();
    options.files = {"dl/9.htm"};
    options.append = true;
    test_support::WriteFile("out/r1.htm", "one");
    test_support::FaultyFileSystem fs;
    if (fifo) {
      ASSERT_EQ(::mkfifo("out/pages.csv", 0644), 0);
    } else {
      test_support::WriteFile("out/pages.csv", "NR,FILE\r\nn1,a.htm\r\n");
      fs.FailReads("pages.csv", EIO);
    }
    std::ostringstream errors;
    EXPECT_EQ(NumberPages(options, errors, fs), 1);
    EXPECT_EQ(errors.str(), std::string("patdb number: cannot read out/pages.csv: ") +
                                (fifo ? "Invalid argument" : "Input/output error") +
                                "; nothing was made\n");
    EXPECT_FALSE(fs::exists("out/r2.htm"));
  }
}

// What cannot be taken away again is named, not said to be gone.
TEST(CarefulNumber, AMadeNameThatWillNotGoIsNamed) {
  test_support::ScratchDir dir;
  const NumberOptions options = FolderOfPages();
  test_support::FaultyFileSystem fs;
  volatile std::sig_atomic_t stop = 0;
  int linked = 0;
  fs.OnLink([&](std::string_view) {
    if (++linked == 2) {
      stop = SIGTERM;
      fs.FailFolderCall(2, EPERM);  // the call after this link: the removal of r1.htm
    }
    return 0;
  });
  std::ostringstream errors;
  EXPECT_EQ(NumberPages(options, errors, fs, &stop), 128 + SIGTERM);
  EXPECT_EQ(errors.str(),
            "patdb number: stopped by SIGTERM; could not remove out/r1.htm it had made (Operation "
            "not permitted)\n");
  EXPECT_EQ(Contents("out"), (std::map<std::string, std::string>{{"r1.htm", "nine"}}));
}

}  // namespace
}  // namespace patdb::number
