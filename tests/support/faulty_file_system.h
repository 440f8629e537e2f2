// A FileSystem for tests that passes every call to a real one (by default
// the POSIX file system, so files land in the working directory) and can
// be told to fail some of them, the way a disk or a permission would:
//
//   FaultyFileSystem fs;
//   fs.FailCreate("list0.txt", EACCES);        // every Create of that name
//   fs.FailCreate("temp.txt", EACCES, 2);      // only the next two, then it works
//   fs.FailOpen("r2.htm", EACCES);             // OpenRead and OpenReadWrite
//   fs.FailRemove("old.dbf", EBUSY);
//   fs.FailReads("r3.htm", EIO);               // opens, then every read fails
//   fs.FailStat("dl/9.htm", EACCES);           // Stat and StatFollowing
//   fs.OnLink([](std::string_view from) { return from == "a.htm" ? EXDEV : 0; });
//   fs.SetWriteBudget(1000);                   // a disk with 1000 bytes free
//
// The write budget counts the bytes written through every file of this
// file system from the moment it is set; the write that crosses it writes
// only what is left and then fails with ENOSPC, like a full disk, and so
// does every later write (until the budget is set again or cleared).
// Truncation is not counted.  With Space::kFreedOnRemove the budget is a
// disk's free space: removing a file written through this file system,
// or creating one anew under its name, gives back the bytes written to
// it since the budget was set.
//
// Safe to call from several threads at once, as every FileSystem.
//
// A failure that is made up here looks to the code under test exactly like
// a real one: the call returns nullptr (with the status and its errno), a
// read or write returns fewer bytes and File::status() tells why.  (A
// text::RecordingFileSystem above it notes them as write failures.)
//
// Counters tell how often a name was asked for, e.g. how often the code
// tried to create a file before it gave up.
//
// Folder calls (Rename, Link, Sync, List, Lock, MakeFolder, RemoveFolder,
// OpenFolder and OpenNamedFolder, Remove, a File's Sync), of this file system and of every
// folder it opens, are logged one line each ("rename ti.dbf", "sync .",
// "list .patdb-staging"), and FailFolderCall(n) makes the n-th of them
// fail, so that a test can fail each step of a commit in turn:
//
//   fs.FailFolderCall(3, EIO);                 // the third folder call
//   fs.folder_calls();                         // what was called, in order
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/forwarding.h"

namespace patdb::test_support {

class FaultyFileSystem final : public files::ForwardingFileSystem {
 public:
  // Wraps the POSIX file system.
  FaultyFileSystem();
  // Wraps another one (kept alive by this object).
  explicit FaultyFileSystem(std::unique_ptr<text::FileSystem> inner);
  // Wraps another one that outlives this object.
  explicit FaultyFileSystem(text::FileSystem& inner);
  ~FaultyFileSystem() override;

  // Create(name) fails with os_error; times < 0: always, else only the
  // next `times` calls (a later Create of the name then works).
  void FailCreate(std::string name, int os_error, int times = -1);
  // OpenRead(name) and OpenReadWrite(name) fail with os_error.
  void FailOpen(std::string name, int os_error, int times = -1);
  // Remove(name) fails with os_error and leaves the file.
  void FailRemove(std::string name, int os_error, int times = -1);
  // Files of that name open, but every read returns 0 bytes with os_error.
  void FailReads(std::string name, int os_error);
  // Stat(name) and StatFollowing(name) fail with os_error, here and in
  // every folder opened through this file system (by the name in it).
  void FailStat(std::string name, int os_error, int times = -1);
  // Runs before every Link and LinkFollowing, here and in the folders
  // opened, with the name to link; a non-zero result fails the link with
  // that error number.
  void OnLink(std::function<int(std::string_view from)> hook);
  // At most `bytes` more bytes are written, over all files; nullopt: no limit.
  enum class Space { kNeverFreed, kFreedOnRemove };
  void SetWriteBudget(std::optional<uint64_t> bytes, Space space = Space::kNeverFreed);
  // The n-th folder call from now on (1 for the next) fails with os_error.
  void FailFolderCall(int nth, int os_error);
  // Every folder call since the file system was made, in order.
  std::vector<std::string> folder_calls() const;
  // Forgets every planned failure (the counters stay).
  void Heal();

  // How often each operation was asked for a name (failed calls included).
  int create_calls(std::string_view name) const;
  int open_calls(std::string_view name) const;
  int remove_calls(std::string_view name) const;

  bool IsFile(std::string_view name) override;
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override;
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override;
  std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override;
  text::Status Remove(std::string_view name) override;
  text::CalendarDate Today() override { return inner_->Today(); }
  std::unique_ptr<text::File> OpenOwn(std::string_view name, text::Status* status) override;
  std::unique_ptr<text::File> CreateWithMode(std::string_view name, uint32_t mode,
                                             text::Status* status) override;
  // Fails as a create of shown_as would; its writes fail as that file's.
  std::unique_ptr<text::File> CreateScratch(std::string_view shown_as,
                                            text::Status* status) override;
  text::Status Rename(std::string_view from, files::FileSystem& into, std::string_view to,
                      files::RenameMode mode) override;
  text::Status Link(std::string_view from, files::FileSystem& into, std::string_view to) override;
  text::Status LinkFollowing(std::string_view from, files::FileSystem& into,
                             std::string_view to) override;
  text::Status Stat(std::string_view name, files::EntryInfo* info) override;
  text::Status StatFollowing(std::string_view name, files::EntryInfo* info) override;
  text::Status Sync() override;
  text::Status List(std::vector<std::pair<std::string, files::EntryKind>>* entries) override;
  text::Status Lock(files::LockMode mode) override;
  text::Status MakeFolder(std::string_view name, uint32_t mode) override;
  text::Status RemoveFolder(std::string_view name) override;
  std::unique_ptr<files::FileSystem> OpenFolder(std::string_view name,
                                                text::Status* status) override;
  std::unique_ptr<files::FileSystem> OpenNamedFolder(std::string_view name,
                                                     text::Status* status) override;

 private:
  class FaultyFile;
  class Folder;
  // Logs a folder call; its planned failure, if any.
  std::optional<int> FolderCall(std::string call);
  // The failure the hook asks for a link of `from`, or the one of the
  // folder call logged as `call`.
  std::optional<int> LinkCall(std::string_view from, std::string call);
  // The folder of that name, its calls logged and failed with the others.
  std::unique_ptr<files::FileSystem> Opened(std::unique_ptr<files::FileSystem> folder,
                                            std::string_view name);
  struct Plan {
    int os_error = 0;
    int times = -1;  // < 0: every call
  };
  using Plans = std::map<std::string, Plan, std::less<>>;
  using Counts = std::map<std::string, int, std::less<>>;

  // The planned failure of this call, if any (and uses one of its times).
  static std::optional<int> Take(Plans& plans, std::string_view name);
  static void Count(Counts& counts, std::string_view name);
  std::optional<int> Planned(Plans& plans, Counts& counts, std::string_view name);
  std::unique_ptr<text::File> Wrap(std::unique_ptr<text::File> file, std::string_view name);
  std::unique_ptr<text::FileSystem> owned_;
  text::FileSystem* inner_;
  Plans create_failures_, open_failures_, remove_failures_, stat_failures_;
  std::function<int(std::string_view)> link_hook_;
  std::map<std::string, int, std::less<>> read_failures_;
  // What a removal or a new create gives back to the budget.
  void FreeWritten(std::string_view name);

  mutable std::mutex mutex_;  // guards everything below
  std::optional<uint64_t> write_budget_;
  Space space_ = Space::kNeverFreed;
  std::map<std::string, uint64_t, std::less<>> written_;  // per name, under kFreedOnRemove
  Counts creates_, opens_, removes_, stats_;
  std::vector<std::string> folder_calls_;
  int fail_folder_call_ = 0;  // 0: none planned
  int folder_error_ = 0;
};

}  // namespace patdb::test_support
