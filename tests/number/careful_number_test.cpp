// `patdb number` holds its folder as a run does, and a stop by SIGINT or
// SIGTERM leaves nothing of what it made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>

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

}  // namespace
}  // namespace patdb::number
