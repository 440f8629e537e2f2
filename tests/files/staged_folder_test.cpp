// The staged view of a folder, its commit, and what the next Open does
// with what an interrupted run left.
#include "files/staged_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "schema/output_names.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"

namespace patdb::text {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

StagedFolder::Options RunOptions(unsigned threads = 1) {
  StagedFolder::Options options;
  options.threads = threads;
  options.own_name = schema::IsRunOutputName;
  options.mode_source = schema::PageOfCopy;
  return options;
}

std::unique_ptr<StagedFolder> MustOpen(unsigned threads = 1) {
  StagedFolder::Options options = RunOptions(threads);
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
  WriteFile("ti.dbf", "old");
  WriteFile("list.txt", "kept");
  WriteFile("temp.txt", "x");
  auto folder = MustOpen();
  ASSERT_TRUE(folder);
  FileSystem& files = folder->files();
  Put(files, "ti.dbf", "new");
  EXPECT_EQ(ReadAll(files, "ti.dbf"), "new");
  EXPECT_EQ(ReadAll(files, "list.txt"), "kept");
  Status status;
  EXPECT_FALSE(files.OpenReadWrite("list.txt", &status)) << "a file the run did not write";
  EXPECT_EQ(status.os_error(), EACCES);
  EXPECT_TRUE(files.Remove("temp.txt").ok());
  EXPECT_FALSE(files.IsFile("temp.txt"));
  EXPECT_FALSE(files.Remove("temp.txt").ok());
  Put(files, "word.ntx", "1");
  EXPECT_TRUE(files.Remove("word.ntx").ok());
  EXPECT_FALSE(files.IsFile("word.ntx"));
  EXPECT_FALSE(files.Create(".hidden", &status));
  EXPECT_EQ(ReadFile("ti.dbf"), "old");
  EXPECT_TRUE(fs::exists("temp.txt"));

  ASSERT_TRUE(folder->Commit().ok());
  EXPECT_EQ(ReadFile("ti.dbf"), "new");
  EXPECT_EQ(ReadFile("list.txt"), "kept");
  EXPECT_FALSE(fs::exists("temp.txt"));
  EXPECT_FALSE(fs::exists("word.ntx"));
  EXPECT_FALSE(fs::exists(kStagingFolder));
}

// A file the run did not make is never staged, so no record can name it.
TEST(StagedFolder, CommitRefusesANameTheRunDoesNotWrite) {
  test_support::ScratchDir dir;
  auto folder = MustOpen();
  ASSERT_TRUE(folder);
  Put(folder->files(), "notes.txt", "mine");
  Status status = folder->Commit();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.ToString().find("notes.txt"), std::string::npos) << status.ToString();
  EXPECT_FALSE(folder->commit_begun());
  folder.reset();
  EXPECT_FALSE(fs::exists("notes.txt"));
  EXPECT_FALSE(fs::exists(kStagingFolder));
}

// A replaced output keeps its mode; a page copy gets no bit its page
// lacks, whatever the copy it replaces had.
TEST(StagedFolder, ModesOfNewFiles) {
  test_support::ScratchDir dir;
  const mode_t mask = ::umask(022);
  WriteFile("ti.dbf", "old");
  ::chmod("ti.dbf", 0600);
  WriteFile("list.txt", "old");
  ::chmod("list.txt", 0664);
  WriteFile("r1.htm", "page");
  ::chmod("r1.htm", 0600);
  WriteFile("r1.txt", "old copy");
  ::chmod("r1.txt", 0644);
  WriteFile("r2.htm", "page");
  ::chmod("r2.htm", 0640);
  WriteFile("temp.dbf", "old");
  ::chmod("temp.dbf", 0444);  // the run opens its tables again to write them
  {
    auto folder = MustOpen();
    ASSERT_TRUE(folder);
    for (const char* name : {"ti.dbf", "list.txt", "r1.txt", "r2.txt", "word.ntx", "temp.dbf"}) {
      Put(folder->files(), name, "new");
    }
    ASSERT_TRUE(folder->Commit().ok());
  }
  ::umask(mask);
  const std::pair<const char*, mode_t> expected[] = {{"ti.dbf", 0600},   {"list.txt", 0664},
                                                     {"r1.txt", 0600},   {"r2.txt", 0640},
                                                     {"word.ntx", 0644}, {"temp.dbf", 0644}};
  for (const auto& [name, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::stat(name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << name;
    EXPECT_EQ(ReadFile(name), "new");
  }
}

// Without a commit the folder stays as it was and the staging folder goes.
TEST(StagedFolder, DiscardLeavesTheFolder) {
  test_support::ScratchDir dir;
  WriteFile("ti.dbf", "old");
  {
    auto folder = MustOpen();
    ASSERT_TRUE(folder);
    Put(folder->files(), "ti.dbf", "new");
    EXPECT_TRUE(folder->files().Remove("ti.dbf").ok());
  }
  EXPECT_EQ(ReadFile("ti.dbf"), "old");
  EXPECT_FALSE(fs::exists(kStagingFolder));
}

// Every file of the folder and of the staging folder, with its bytes
// (a link as "-> target", anything else by its kind).
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_relative(".").string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = ReadFile(entry.path().string());
    } else if (!entry.is_directory()) {
      files[name] = "<special>";
    }
  }
  return files;
}

// What the next Open does with a staging folder that a kill left: it
// completes a recorded commit, takes back files placed ahead where the
// record proves them the ones it placed, and drops the rest.
TEST(StagedFolder, RecoveryOfWhatAKillLeft) {
  const fs::path staging(kStagingFolder);
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // returns the .placed record, "" for none
    std::string record;                    // the .commit record, "" for none
    Recovery recovery;
    std::string ti, list;  // ti.dbf and list.txt afterwards ("" when gone)
  };
  auto inode = [](const fs::path& name) { return std::to_string(InodeOf(name.string())); };
  const Case cases[] = {
      {"no record", [] { return ""; }, "", Recovery::kRolledBack, "old", "old list"},
      {"a record", [] { return ""; }, "patdb commit\nremove list.txt\nrename ti.dbf\nend\n",
       Recovery::kRolledForward, "new", ""},
      {"a file placed under a free name",
       [&] {
         fs::rename(staging / "ti.dbf", "r1.txt");
         return "patdb placed\nplace " + inode("r1.txt") + " r1.txt\nend\n";
       },
       "", Recovery::kRolledBack, "old", "old list"},
      {"a file swapped with the folder's",
       [&] {
         fs::rename("ti.dbf", "ti.old");
         fs::rename(staging / "ti.dbf", "ti.dbf");
         fs::rename("ti.old", staging / "ti.dbf");
         return "patdb placed\nswap " + inode("ti.dbf") + " ti.dbf\nend\n";
       },
       "", Recovery::kRolledBack, "old", "old list"},
      {"a file not yet swapped",
       [&] { return "patdb placed\nswap " + inode(staging / "ti.dbf") + " ti.dbf\nend\n"; }, "",
       Recovery::kRolledBack, "old", "old list"},
      {"files placed ahead, then a commit record",
       [&] {
         fs::rename(staging / "ti.dbf", "r1.txt");
         return "patdb placed\nplace " + inode("r1.txt") + " r1.txt\nend\n";
       },
       "patdb commit\nrename r1.txt\nend\n", Recovery::kRolledForward, "old", "old list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    WriteFile("ti.dbf", "old");
    WriteFile("list.txt", "old list");
    fs::create_directory(staging);
    WriteFile((staging / "ti.dbf").string(), "new");
    const std::string placed = c.prepare();
    if (!placed.empty()) WriteFile((staging / ".placed").string(), placed);
    if (!c.record.empty()) WriteFile((staging / ".commit").string(), c.record);
    StagedFolder::Failure failure{};
    Status status;
    auto folder = StagedFolder::Open(RunOptions(), &failure, &status);
    ASSERT_TRUE(folder) << status.ToString();
    EXPECT_EQ(folder->recovery(), c.recovery);
    EXPECT_EQ(ReadFile("ti.dbf"), c.ti);
    EXPECT_EQ(fs::exists("list.txt") ? ReadFile("list.txt") : "", c.list);
    EXPECT_FALSE(fs::exists(staging / "ti.dbf"));
  }
}

// A staging folder that someone prepared (a shared folder, an unpacked
// archive, a folder copied while a kill had left it) is refused as it
// is: no page and no other file changes, and the message names the
// record and what it would have touched.
TEST(StagedFolder, CraftedRecordsChangeNothing) {
  const fs::path staging(kStagingFolder);
  struct Case {
    const char* what;
    const char* record;  // ".commit" or ".placed"
    std::string text;    // PAGE stands for r1.htm's inode, COPY for the staged r1.txt's
    const char* named;   // what the message names
  };
  const std::string nul("r1.htm\0", 7);
  const Case cases[] = {
      {"removes a page", ".commit", "patdb commit\nremove r1.htm\nend\n", "r1.htm"},
      {"replaces a page", ".commit", "patdb commit\nrename r2.htm\nend\n", "r2.htm"},
      {"removes the user's notes", ".commit", "patdb commit\nremove notes.txt\nend\n", "notes.txt"},
      {"replaces pages.csv", ".commit", "patdb commit\nrename pages.csv\nend\n", "pages.csv"},
      {"a NUL after a page's name", ".commit", "patdb commit\nremove " + nul + "\nend\n",
       "r1.htm\\x00"},
      {"a name in another folder", ".commit", "patdb commit\nremove ../r1.txt\nend\n", "../r1.txt"},
      {"a cut record", ".commit", "patdb commit\nrename r1.txt\n", ".commit"},
      {"a page's inode, placed", ".placed", "patdb placed\nplace PAGE r1.htm\nend\n", "r1.htm"},
      {"a page's inode, swapped", ".placed", "patdb placed\nswap PAGE r1.htm\nend\n", "r1.htm"},
      {"a copied folder: inodes that do not match", ".placed", "patdb placed\nswap 1 r1.txt\nend\n",
       "r1.txt"},
      {"a stranger's file in the staging folder", "", "", "notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    WriteFile("r1.htm", "page 1");
    WriteFile("r2.htm", "page 2");
    WriteFile("notes.txt", "my notes");
    WriteFile("pages.csv", "NR,FILE");
    WriteFile("r1.txt", "copy");
    fs::create_directory(staging);
    WriteFile((staging / "r1.txt").string(), "old copy");
    if (std::string(c.named) == "notes.txt" && c.text.empty()) {
      WriteFile((staging / "notes.txt").string(), "stranger");
    }
    std::string text = c.text;
    for (size_t at; (at = text.find("PAGE")) != std::string::npos;) {
      text.replace(at, 4, std::to_string(InodeOf("r1.htm")));
    }
    if (!text.empty()) WriteFile((staging / c.record).string(), text);
    const auto before = Snapshot();
    StagedFolder::Failure failure{};
    Status status;
    EXPECT_FALSE(StagedFolder::Open(RunOptions(), &failure, &status));
    EXPECT_EQ(failure, StagedFolder::Failure::kRecovery);
    EXPECT_NE(status.ToString().find(c.named), std::string::npos) << status.ToString();
    if (*c.record != '\0') {
      EXPECT_NE(status.ToString().find(c.record), std::string::npos) << status.ToString();
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

// A record that is no file, or too large for one, ends the Open at once
// with a message: nothing is read from it but its kind and size.
TEST(StagedFolder, RecordsThatAreNoFiles) {
  const fs::path record = fs::path(kStagingFolder) / ".commit";
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: cannot be made here
    const char* said;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return ::mkfifo(record.c_str(), 0600) == 0; }, "no regular file"},
      {"a character device",
       [&] { return ::mknod(record.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
       "no regular file"},
      {"a link to a device",
       [&] {
         fs::create_symlink("/dev/zero", record);
         return true;
       },
       "a link"},
      {"a huge sparse file",
       [&] {
         WriteFile(record.string(), "patdb commit\n");
         fs::resize_file(record, uint64_t{8} << 30);
         return true;
       },
       "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    WriteFile("ti.dbf", "old");
    fs::create_directory(kStagingFolder);
    if (!c.make()) {
      std::cerr << "skipped: " << c.what << " cannot be made here\n";
      continue;
    }
    StagedFolder::Failure failure{};
    Status status;
    EXPECT_FALSE(StagedFolder::Open(RunOptions(), &failure, &status));
    EXPECT_NE(status.ToString().find(c.said), std::string::npos) << status.ToString();
    EXPECT_NE(status.ToString().find(".patdb-staging/.commit"), std::string::npos);
    EXPECT_EQ(ReadFile("ti.dbf"), "old");
  }
}

// A commit of many names over a folder's old files, on several threads;
// and a commit stopped at any point of it, completed by the next Open: a
// name already renamed holds the new file, the others still the old one
// or none.
TEST(StagedFolder, CommitOfManyNamesAndItsCompletion) {
  constexpr int kNames = 1000;
  auto name = [](int k) { return "r" + std::to_string(k) + ".txt"; };
  {
    test_support::ScratchDir dir;
    for (int k = 1; k <= kNames; ++k) WriteFile(name(k), "old " + std::to_string(k));
    auto folder = MustOpen(4);
    ASSERT_TRUE(folder);
    for (int k = 1; k <= kNames; k += 2) Put(folder->files(), name(k), "new " + std::to_string(k));
    ASSERT_TRUE(folder->Commit().ok());
    for (int k = 1; k <= kNames; ++k) {
      ASSERT_EQ(ReadFile(name(k)), (k % 2 == 1 ? "new " : "old ") + std::to_string(k));
    }
  }
  test_support::ScratchDir dir;
  fs::create_directory(kStagingFolder);
  std::string record = "patdb commit\n";
  for (int k = 1; k <= kNames; ++k) {
    record += "rename " + name(k) + "\n";
    const std::string now = "new " + std::to_string(k);
    switch (k % 3) {
      case 0:  // renamed already
        WriteFile(name(k), now);
        break;
      case 1:  // a free name, not yet renamed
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
  for (int k = 1; k <= kNames; ++k) ASSERT_EQ(ReadFile(name(k)), "new " + std::to_string(k));
  EXPECT_FALSE(fs::exists(fs::path(kStagingFolder) / "r1.txt"));
}

// The file system fails each folder call of a run's Open and commit in
// turn (the lock, the listings, each link, rename, removal and sync):
// every name holds its old file or its new one at every moment, the
// failed commit says which, and once the next Open has seen to what is
// left the folder is the old set or the new set, byte for byte.
TEST(StagedFolder, EachFailedStepLeavesTheOldSetOrTheNew) {
  const std::map<std::string, std::string> old_set = {{"ti.dbf", "old ti"},
                                                      {"list.txt", "old list"},
                                                      {"temp.txt", "old temp"},
                                                      {"r1.txt", "old r1"},
                                                      {"r1.htm", "page"}};
  std::map<std::string, std::string> new_set = old_set;
  for (const char* name : {"ti.dbf", "list.txt", "r1.txt", "r2.txt"}) {
    new_set[name] = std::string("new ") + name;
  }
  new_set.erase("temp.txt");
  auto run = [&](test_support::FaultyFileSystem& faulty, bool durable,
                 std::map<std::string, std::string>* at_failure) {
    StagedFolder::Options options = RunOptions();
    options.folder = &faulty;
    options.durable = durable;
    StagedFolder::Failure failure{};
    Status status;
    auto folder = StagedFolder::Open(options, &failure, &status);
    if (!folder) return;
    for (const char* name : {"ti.dbf", "list.txt", "r1.txt", "r2.txt"}) {
      std::unique_ptr<File> file = folder->files().Create(name, &status);
      const std::string bytes = std::string("new ") + name;
      if (!file || file->Write(bytes.data(), bytes.size()) != bytes.size() || !file->Close().ok()) {
        return;
      }
    }
    if (!folder->files().Remove("temp.txt").ok()) return;
    if (folder->Commit().ok() || !folder->commit_begun()) return;
    // The names as the failed commit says they are.
    for (const std::string& name : folder->progress().new_names) {
      (*at_failure)[name] = new_set.count(name) ? new_set.at(name) : "";
    }
    for (const std::string& name : folder->progress().old_names) {
      (*at_failure)[name] = old_set.count(name) ? old_set.at(name) : "";
    }
  };
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable ? "synced" : "not synced");
    size_t calls = 0;
    {
      test_support::ScratchDir dir;
      for (const auto& [name, bytes] : old_set) WriteFile(name, bytes);
      Status status;
      test_support::FaultyFileSystem faulty(files::OpenPosixFolder(".", &status));
      std::map<std::string, std::string> unused;
      run(faulty, durable, &unused);
      EXPECT_EQ(Snapshot(), new_set);
      calls = faulty.folder_calls().size();
      const auto log = faulty.folder_calls();
      EXPECT_NE(std::find(log.begin(), log.end(), "lock ."), log.end());
      EXPECT_EQ(std::count(log.begin(), log.end(), "list .patdb-staging/."), 1) << "dropped once";
      if (durable) {
        EXPECT_NE(std::find(log.begin(), log.end(), "sync ti.dbf"), log.end());
      }
    }
    ASSERT_GT(calls, 10u);
    for (size_t n = 1; n <= calls; ++n) {
      test_support::ScratchDir dir;
      for (const auto& [name, bytes] : old_set) WriteFile(name, bytes);
      Status status;
      std::map<std::string, std::string> at_failure;
      std::string failed_call;
      {
        test_support::FaultyFileSystem faulty(files::OpenPosixFolder(".", &status));
        faulty.FailFolderCall(static_cast<int>(n), EIO);
        run(faulty, durable, &at_failure);
        failed_call = n <= faulty.folder_calls().size() ? faulty.folder_calls()[n - 1] : "";
      }
      SCOPED_TRACE("call " + std::to_string(n) + ": " + failed_call);
      for (const auto& [name, bytes] : at_failure) {
        EXPECT_EQ(fs::exists(name) ? ReadFile(name) : "", bytes) << name << " as the message says";
      }
      auto folder = MustOpen();
      ASSERT_TRUE(folder);
      folder.reset();
      const auto left = Snapshot();
      EXPECT_TRUE(left == old_set || left == new_set) << "a mixed folder";
    }
  }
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
    StagedFolder::Options options = RunOptions(2);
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
      EXPECT_EQ(steps, (std::vector<std::string>{"place", "place r1.txt", "place r2.txt",
                                                 "place r3.txt", "place r4.txt", "placed", "record",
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
        const std::string name = "r" + std::to_string(t * kFiles + k + 1) + ".txt";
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
