// The staged view of a folder, its commit, and what the next Open does
// with what an interrupted run left.
#include "files/staged_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace patdb::text {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

std::unique_ptr<StagedFolder> MustOpen(unsigned threads = 1) {
  StagedFolder::Options options;
  options.threads = threads;
  StagedFolder::Failure failure{};
  Status status;
  std::unique_ptr<StagedFolder> folder = StagedFolder::Open(options, &failure, &status);
  EXPECT_TRUE(folder) << status.ToString();
  return folder;
}

std::string ReadAll(FileSystem& files, const std::string& name) {
  Status status;
  std::unique_ptr<File> file = files.OpenRead(name, &status);
  if (!file) return "<" + status.ToString() + ">";
  std::string bytes(file->Size(), '\0');
  file->Read(bytes.data(), bytes.size());
  return bytes;
}

uint64_t InodeOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
  return static_cast<uint64_t>(st.st_ino);
}

void Put(FileSystem& files, const std::string& name, const std::string& bytes) {
  Status status;
  std::unique_ptr<File> file = files.Create(name, &status);
  ASSERT_TRUE(file) << status.ToString();
  file->Write(bytes.data(), bytes.size());
  ASSERT_TRUE(file->Close().ok());
}

// The run sees its own files first, the folder's otherwise, and not what
// it removed; the folder itself changes only at the commit.
TEST(StagedFolder, ViewAndCommit) {
  test_support::ScratchDir dir;
  WriteFile("a.txt", "old");
  WriteFile("b.txt", "kept");
  WriteFile("gone.txt", "x");
  auto folder = MustOpen();
  ASSERT_TRUE(folder);
  FileSystem& files = folder->files();
  Put(files, "a.txt", "new");
  EXPECT_EQ(ReadAll(files, "a.txt"), "new");
  EXPECT_EQ(ReadAll(files, "b.txt"), "kept");
  Status status;
  EXPECT_FALSE(files.OpenReadWrite("b.txt", &status)) << "a file the run did not write";
  EXPECT_EQ(status.os_error(), EACCES);
  EXPECT_TRUE(files.Remove("gone.txt").ok());
  EXPECT_FALSE(files.IsFile("gone.txt"));
  EXPECT_FALSE(files.Remove("gone.txt").ok());
  Put(files, "made.txt", "1");
  EXPECT_TRUE(files.Remove("made.txt").ok());
  EXPECT_FALSE(files.IsFile("made.txt"));
  EXPECT_FALSE(files.Create(".hidden", &status));
  EXPECT_EQ(ReadFile("a.txt"), "old");
  EXPECT_TRUE(fs::exists("gone.txt"));

  ASSERT_TRUE(folder->Commit().ok());
  EXPECT_EQ(ReadFile("a.txt"), "new");
  EXPECT_EQ(ReadFile("b.txt"), "kept");
  EXPECT_FALSE(fs::exists("gone.txt"));
  EXPECT_FALSE(fs::exists("made.txt"));
  EXPECT_FALSE(fs::exists(kStagingFolder));
}

// Without a commit the folder stays as it was and the staging folder goes.
TEST(StagedFolder, DiscardLeavesTheFolder) {
  test_support::ScratchDir dir;
  WriteFile("a.txt", "old");
  {
    auto folder = MustOpen();
    ASSERT_TRUE(folder);
    Put(folder->files(), "a.txt", "new");
    EXPECT_TRUE(folder->files().Remove("a.txt").ok());
  }
  EXPECT_EQ(ReadFile("a.txt"), "old");
  EXPECT_FALSE(fs::exists(kStagingFolder));
}

// What the next Open does with a staging folder left behind.
TEST(StagedFolder, RecoveryOfWhatAKillLeft) {
  struct Case {
    const char* what;
    std::string record;  // "" for none
    bool link = false;   // the staging folder's name is a link to another folder
    Recovery recovery = Recovery::kNone;
    bool fails = false;
    std::string a, b;  // a.txt and b.txt afterwards ("" when gone)
    // The record of files placed ahead ("" for none); INODE stands for
    // a.txt's inode.  It lists b.txt with an inode that is not b.txt's.
    std::string placed = "";
  };
  const Case cases[] = {
      {"no record", "", false, Recovery::kRolledBack, false, "old", "b"},
      {"a record", "patdb commit\nremove b.txt\nrename a.txt\nend\n", false,
       Recovery::kRolledForward, false, "new", ""},
      {"a cut record", "patdb commit\nremove b.txt\nrena", false, Recovery::kNone, true, "old",
       "b"},
      {"a link", "", true, Recovery::kNone, true, "old", "b"},
      {"files placed ahead", "", false, Recovery::kRolledBack, false, "", "b",
       "patdb placed\nplace INODE a.txt\nplace 1 b.txt\nplace INODE c.txt\nend\n"},
      // The folder's a.txt was placed, swapped with the staged one, which is
      // the one put back.
      {"a file swapped ahead", "", false, Recovery::kRolledBack, false, "new", "b",
       "patdb placed\nswap INODE a.txt\nswap 1 b.txt\nend\n"},
      {"files placed ahead, then a commit record", "patdb commit\nrename a.txt\nend\n", false,
       Recovery::kRolledForward, false, "new", "b", "patdb placed\nplace INODE a.txt\nend\n"},
      {"a cut record of files placed ahead", "", false, Recovery::kNone, true, "old", "b",
       "patdb placed\nplace INODE a.txt\n"},
      {"a damaged record of files placed ahead", "", false, Recovery::kNone, true, "old", "b",
       "patdb placed\nplace a.txt\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    WriteFile("a.txt", "old");
    WriteFile("b.txt", "b");
    const fs::path staging = c.link ? fs::path("elsewhere") : fs::path(kStagingFolder);
    fs::create_directory(staging);
    if (c.link) fs::create_directory_symlink("elsewhere", kStagingFolder);
    WriteFile((staging / "a.txt").string(), "new");
    if (!c.record.empty()) WriteFile((staging / ".commit").string(), c.record);
    if (!c.placed.empty()) {
      std::string placed = c.placed;
      const std::string inode = std::to_string(InodeOf("a.txt"));
      for (size_t at; (at = placed.find("INODE")) != std::string::npos;) {
        placed.replace(at, 5, inode);
      }
      WriteFile((staging / ".placed").string(), placed);
    }

    StagedFolder::Failure failure{};
    Status status;
    auto folder = StagedFolder::Open({}, &failure, &status);
    EXPECT_EQ(!folder, c.fails) << status.ToString();
    if (folder) {
      EXPECT_EQ(folder->recovery(), c.recovery);
    } else {
      EXPECT_EQ(failure, StagedFolder::Failure::kRecovery);
      EXPECT_EQ(ReadFile((staging / "a.txt").string()), "new") << "left for the user";
    }
    EXPECT_EQ(ReadFile("a.txt"), c.a);
    EXPECT_EQ(fs::exists("b.txt") ? ReadFile("b.txt") : "", c.b);
  }
}

// A commit of many names over a folder's old files, on several threads;
// and a commit stopped at any point of it, completed by the next Open: a
// name already renamed holds the new file, one cleared holds none yet,
// the others still the old one.
TEST(StagedFolder, CommitOfManyNamesAndItsCompletion) {
  constexpr int kNames = 1000;
  auto name = [](int k) { return "r" + std::to_string(k) + ".txt"; };
  {
    test_support::ScratchDir dir;
    for (int k = 0; k < kNames; ++k) WriteFile(name(k), "old " + std::to_string(k));
    auto folder = MustOpen(4);
    ASSERT_TRUE(folder);
    for (int k = 0; k < kNames; k += 2) Put(folder->files(), name(k), "new " + std::to_string(k));
    ASSERT_TRUE(folder->Commit().ok());
    for (int k = 0; k < kNames; ++k) {
      ASSERT_EQ(ReadFile(name(k)), (k % 2 == 0 ? "new " : "old ") + std::to_string(k));
    }
  }
  test_support::ScratchDir dir;
  fs::create_directory(kStagingFolder);
  std::string record = "patdb commit\n";
  for (int k = 0; k < kNames; ++k) {
    record += "rename " + name(k) + "\n";
    const std::string now = "new " + std::to_string(k);
    switch (k % 3) {
      case 0:  // renamed already
        WriteFile(name(k), now);
        break;
      case 1:  // cleared, not yet renamed
        WriteFile((fs::path(kStagingFolder) / name(k)).string(), now);
        break;
      default:  // not reached
        WriteFile(name(k), "old");
        WriteFile((fs::path(kStagingFolder) / name(k)).string(), now);
    }
  }
  WriteFile((fs::path(kStagingFolder) / ".commit").string(), record + "end\n");
  auto folder = MustOpen(3);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->recovery(), Recovery::kRolledForward);
  for (int k = 0; k < kNames; ++k) ASSERT_EQ(ReadFile(name(k)), "new " + std::to_string(k));
  EXPECT_FALSE(fs::exists(fs::path(kStagingFolder) / "r1.txt"));
}

// Files the run has finished with are put in place ahead of the commit:
// onto a free name, or swapped with the file or link the name holds;
// while that goes on the run cannot use them.  A name held by anything
// else is left to the commit, which puts the rest in place.  A discard
// takes the placed files away again and puts back what the names held.
TEST(StagedFolder, PlacedAheadUntilTheCommitOrTheDiscard) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "discard");
    test_support::ScratchDir dir;
    WriteFile("r1.txt", "old 1");
    WriteFile("target.txt", "target");
    fs::create_symlink("target.txt", "r4.txt");
    WriteFile("list.txt", "old list");
    std::promise<void> reached, looked, placed;
    std::future<void> placer_waits = reached.get_future();
    std::future<void> looked_at = looked.get_future();
    std::future<void> all_placed = placed.get_future();
    std::vector<std::string> steps;
    StagedFolder::Options options;
    options.threads = 2;
    options.commit_step = [&](std::string_view step) {
      steps.emplace_back(step);
      if (step == "placed") placed.set_value();
      if (step != "place") return;
      reached.set_value();
      looked_at.wait();
    };
    StagedFolder::Failure failure{};
    Status status;
    auto folder = StagedFolder::Open(options, &failure, &status);
    ASSERT_TRUE(folder) << status.ToString();
    FileSystem& files = folder->files();
    const std::vector<std::string> names = {"r1.txt", "r2.txt", "r3.txt",
                                            "r4.txt", "r5.txt", "list.txt"};
    for (const std::string& name : names) Put(files, name, "new " + name);
    fs::create_directory("r5.txt");  // made meanwhile
    folder->PlaceAhead([](std::string_view name) { return name.starts_with("r"); });
    placer_waits.wait();  // at its first step, the names taken
    for (const char* busy : {"r1.txt", "r2.txt"}) {
      EXPECT_FALSE(files.OpenRead(busy, &status)) << busy;
      EXPECT_EQ(status.os_error(), EBUSY);
    }
    EXPECT_FALSE(files.Create("r3.txt", &status));
    EXPECT_EQ(status.os_error(), EBUSY);
    EXPECT_EQ(files.Remove("r3.txt").os_error(), EBUSY);
    EXPECT_FALSE(files.IsFile("r2.txt"));
    EXPECT_EQ(ReadAll(files, "r5.txt"), "new r5.txt") << "a directory's name is not placed";
    EXPECT_EQ(ReadAll(files, "list.txt"), "new list.txt");
    EXPECT_FALSE(fs::exists("r2.txt"));
    fs::remove("r5.txt");  // now the commit can put it in place
    looked.set_value();
    all_placed.wait();
    EXPECT_EQ(ReadFile("r2.txt"), "new r2.txt");
    EXPECT_EQ(ReadFile("r1.txt"), "new r1.txt") << "swapped";
    EXPECT_EQ(ReadFile((fs::path(kStagingFolder) / "r1.txt").string()), "old 1");

    if (commit) {
      ASSERT_TRUE(folder->Commit().ok());
      for (const std::string& name : names) EXPECT_EQ(ReadFile(name), "new " + name);
      EXPECT_FALSE(fs::is_symlink("r4.txt"));
      EXPECT_EQ(steps,
                (std::vector<std::string>{"place", "place r1.txt", "place r2.txt", "place r3.txt",
                                          "place r4.txt", "placed", "record", "clear",
                                          "rename list.txt", "rename r5.txt", "done"}))
          << "the placed files are not in the commit";
    } else {
      folder->Discard();
      EXPECT_EQ(ReadFile("r1.txt"), "old 1");
      EXPECT_EQ(fs::read_symlink("r4.txt"), "target.txt");
      EXPECT_EQ(ReadFile("list.txt"), "old list");
      for (const char* gone : {"r2.txt", "r3.txt", "r5.txt"}) EXPECT_FALSE(fs::exists(gone));
    }
    EXPECT_EQ(ReadFile("target.txt"), "target");
    EXPECT_FALSE(fs::exists(kStagingFolder));
  }
}

// With one thread nothing is placed ahead: the commit does it all.
TEST(StagedFolder, OneThreadPlacesNothingAhead) {
  test_support::ScratchDir dir;
  auto folder = MustOpen(1);
  ASSERT_TRUE(folder);
  Put(folder->files(), "r1.txt", "new");
  folder->PlaceAhead([](std::string_view) { return true; });
  EXPECT_EQ(ReadAll(folder->files(), "r1.txt"), "new");
  EXPECT_FALSE(fs::exists("r1.txt"));
  ASSERT_TRUE(folder->Commit().ok());
  EXPECT_EQ(ReadFile("r1.txt"), "new");
}

// Several threads at once create, write and read back through the view.
TEST(StagedFolder, ViewServesSeveralThreads) {
  test_support::ScratchDir dir;
  auto folder = MustOpen();
  ASSERT_TRUE(folder);
  constexpr int kThreads = 8, kFiles = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kFiles; ++k) {
        const std::string name = "f" + std::to_string(t) + "_" + std::to_string(k) + ".txt";
        Put(folder->files(), name, name);
        EXPECT_EQ(ReadAll(folder->files(), name), name);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(folder->Commit().ok());
  int found = 0;
  for (const auto& entry : fs::directory_iterator(".")) {
    found += ReadFile(entry.path().string()) == entry.path().filename().string();
  }
  EXPECT_EQ(found, kThreads * kFiles);
}

}  // namespace
}  // namespace patdb::text
