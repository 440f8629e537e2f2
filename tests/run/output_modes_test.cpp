// The permission bits of a run's files, through the program: a page copy
// gets no bit its page lacks, a replaced table keeps the user's bits, and
// the bytes are those of a run that found no files before it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// A folder beside the program with the example pages r1.htm and r2.htm.
fs::path PagesFolder(const std::string& name) {
  const fs::path folder = fs::path(PATDB_BINARY).parent_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* page : {"r1.htm", "r2.htm"}) {
    fs::copy_file(fs::path(PATDB_SOURCE_DIR) / "examples/pages" / page, folder / page);
  }
  return folder;
}

bool RunIn(const fs::path& folder) {
  const std::string command = std::string("'") + PATDB_BINARY + "' -q -C '" + folder.string() +
                              "' </dev/null >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 0777;
}

TEST(OutputModes, CopiesFollowTheirPagesAndReplacedFilesKeepTheirs) {
  const mode_t mask = ::umask(022);
  const fs::path fresh = PagesFolder("modes_fresh");
  const fs::path folder = PagesFolder("modes_kept");
  ASSERT_TRUE(RunIn(folder));
  ::chmod((folder / "r2.htm").c_str(), 0600);  // another user's page, say
  ::chmod((folder / "ti.dbf").c_str(), 0600);  // a table the user keeps private
  ::chmod((folder / "list.txt").c_str(), 0664);
  ASSERT_TRUE(RunIn(folder));
  ASSERT_TRUE(RunIn(fresh));
  ::umask(mask);
  EXPECT_EQ(ModeOf(folder / "r1.txt"), 0644u);
  EXPECT_EQ(ModeOf(folder / "r2.txt"), 0600u) << "no wider than its page";
  EXPECT_EQ(ModeOf(folder / "ti.dbf"), 0600u);
  EXPECT_EQ(ModeOf(folder / "list.txt"), 0664u);
  EXPECT_EQ(ModeOf(folder / "inv.dbf"), 0644u);
  for (const char* name : {"r2.txt", "ti.dbf", "list.txt", "inv.dbf", "cit_inv.txt"}) {
    EXPECT_EQ(patdb::test_support::ReadFile((folder / name).string()),
              patdb::test_support::ReadFile((fresh / name).string()))
        << name;
  }
  fs::remove_all(folder);
  fs::remove_all(fresh);
}

}  // namespace
