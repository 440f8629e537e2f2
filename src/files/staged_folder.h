// One run's hold on its folder: the files it writes are staged and put in
// place together when the run has completed, so that the folder holds
// either the previous complete set of files or the new one.
//
//   Open      locks the folder (flock on the folder itself: one run at a
//             time), finishes or discards what an interrupted run left,
//             and makes an empty staging folder `.patdb-staging` inside.
//   files()   the run's view of the folder: a Create goes into the staging
//             folder; reads find the run's own files there first, then the
//             folder's; a name the run removed is gone for it.  A file the
//             run did not write itself is only ever read.
//   Commit    writes the commit record (the names to put in place and the
//             names to remove) and makes it durable, then renames the
//             files over their names, removes the removed names, and
//             drops the staging folder.
//   Discard   drops the staging folder; the folder is as it was.
//   PlaceAhead  puts files the run has finished with in place early, on
//             a thread of its own, so that the commit has fewer left to
//             rename.  A file the folder holds under the name is swapped
//             into the staging folder, where the commit drops it.  Discard
//             takes the placed files back and puts the swapped ones back.
//
// A kill at any moment leaves a staging folder behind.  With a commit
// record in it the next Open completes the commit (rolls it forward);
// without one it drops the staged files (rolls back), and takes back the
// files placed ahead, which a record of their own lists.  Either way it
// does so before the next run writes anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/file_system.h"
#include "text/status.h"

namespace patdb::text {

inline constexpr std::string_view kStagingFolder = ".patdb-staging";

// True when a run stopped half-way through putting its files in place:
// the working directory then holds new files beside old ones until the
// next run completes the commit.  For readers of a finished folder.
bool CommitPending();

// What kind of entry a name is in the folder (not following a link).
enum class EntryKind { kMissing, kFile, kLink, kDirectory, kOther };

// How Open found the folder.
enum class Recovery { kNone, kRolledForward, kRolledBack };

// A file put in place ahead of the commit, by name and inode: its name is
// taken back only while it still holds that file.  Swapped: the name held
// a file, which waits in the staging folder under the name until the
// commit drops it, or taking back puts it back.
struct PlacedFile {
  std::string name;
  uint64_t inode = 0;
  bool swapped = false;
};

class StagedFolder {
 public:
  struct Options {
    // Today's date for the tables; the clock's when unset.
    std::optional<CalendarDate> date;
    // Called at the points where the run may stop (each IsFile of the
    // view, which the page loops ask once a page); throws to stop.
    std::function<void()> safe_point;
    // Threads that clear the names a commit replaces (at least one).
    unsigned threads = 1;
    // Called before each step of a commit with the step's name ("record",
    // "remove NAME", "clear", "rename NAME", "done"), and of placing ahead
    // ("place", "place NAME", "placed", on the thread that places), so
    // that a test can stop the process there.
    std::function<void(std::string_view)> commit_step;
  };

  // Why Open failed.
  enum class Failure {
    kBusy,         // another run holds the folder's lock
    kNotWritable,  // the staging folder cannot be made (no permission, read-only)
    kRecovery,     // what an interrupted run left cannot be completed or dropped
    kOther,        // the folder cannot be opened or locked
  };

  // Opens the working directory.  On failure nullptr, *failure and *status
  // say why.
  static std::unique_ptr<StagedFolder> Open(Options options, Failure* failure, Status* status);
  ~StagedFolder();  // discards what is not committed and releases the lock
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  Recovery recovery() const { return recovery_; }
  // Why the folder could not be locked, where its file system has no locks
  // (the run goes on); ok when it is locked.
  const Status& lock_failure() const { return lock_failure_; }
  FileSystem& files();
  // The kind of entry that a name is in the folder itself.
  EntryKind Kind(std::string_view name) const;
  // The kind of every entry of the folder itself, from one listing: for a
  // caller that asks about thousands of names.  Links are not followed.
  std::unordered_map<std::string, EntryKind> Entries() const;

  // Puts the staged files in place.  A failure after the commit record was
  // written (commit_begun()) leaves the record for the next Open to
  // complete; a failure before leaves the folder as it was.
  Status Commit();
  bool commit_begun() const { return committing_; }
  // Drops what is staged (not a commit that has begun), and the files
  // placed ahead.
  void Discard();

  // Starts to put in place the staged files that `finished` picks, where
  // the folder holds nothing under the name or a file or link, which
  // is swapped.  The run must not use those names again: the view refuses
  // them (EBUSY) until Commit or Discard.  A file that cannot be placed
  // ahead is left to the commit.  With fewer than two threads it does
  // nothing: such a run uses one thread.  Once a run.
  void PlaceAhead(std::function<bool(std::string_view)> finished);

 private:
  class View;
  StagedFolder(int folder, int staging, Options options);
  // Fails when a name to replace or remove is a directory or special
  // file, or one that the sticky bit keeps for another user.
  Status CheckReplaceable(const std::vector<std::string>& renames,
                          const std::vector<std::string>& removes) const;

  void Place(const std::function<bool(std::string_view)>& finished);
  // Waits for the thread that places files ahead, if any, and gives the
  // names it did not place back to the staged files.
  void EndPlacing();

  int folder_;
  int staging_;
  Options options_;
  std::thread placer_;
  std::atomic<bool> stop_placing_{false};
  std::vector<PlacedFile> placed_;  // the placer's own until EndPlacing
  Recovery recovery_ = Recovery::kNone;
  Status lock_failure_;
  bool committing_ = false;  // the commit record is written
  bool finished_ = false;    // committed or discarded
  std::unique_ptr<View> view_;
};

}  // namespace patdb::text
