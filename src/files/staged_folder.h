// One run's hold on its folder: the files it writes are staged and put in
// place together when the run has completed, so that the folder holds
// either the previous complete set of files or the new one.
//
//   Open      locks the folder (one run at a time, see folder_lock.h),
//             finishes or discards what an interrupted run left
//             (recovery.h), and makes an empty staging folder
//             `.patdb-staging` inside.
//   files()   the run's view of the folder (staged_view.h).
//   Commit    writes the commit record (staging_record.h), then renames
//             the files over their names and removes the removed names
//             (commit.h), and drops the staging folder.
//   Discard   drops the staging folder; the folder is as it was.
//   PlaceAhead  puts files the run has finished with in place early, on
//             a thread of its own, so that the commit has fewer left to
//             rename.  A file the folder holds under the name is swapped
//             into the staging folder, where the commit drops it.  Discard
//             takes the placed files back and puts the swapped ones back.
//
// A kill at any moment leaves a staging folder behind, which the next
// Open completes or drops before the next run writes anything.
//
// Durability: a commit outlasts a kill at any moment; it is not made to
// outlast a power cut (nothing is forced to the disk), and after one the
// run is simply made again.  Options::durable syncs every staged file
// and the folder before the record, as a database does, at the cost the
// benchmark bench/commit_bench measures.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/commit.h"
#include "files/file_system.h"
#include "files/folder_listing.h"
#include "files/recovery.h"
#include "files/staged_view.h"
#include "files/staging_record.h"
#include "text/status.h"

namespace patdb::files {

// True when a run stopped half-way through putting its files in place:
// the working directory then holds new files beside old ones until the
// next run completes the commit.  For readers of a finished folder.
bool CommitPending(FileSystem& folder);
bool CommitPending();

class StagedFolder {
 public:
  struct Options {
    // Today's date for the tables; the clock's when unset.
    std::optional<CalendarDate> date;
    // Called at the points where the run may stop (each IsFile of the
    // view, which the page loops ask once a page); throws to stop.
    std::function<void()> safe_point;
    // Threads that work over the names of a commit (at least one).
    unsigned threads = 1;
    // Called before each step of a commit with the step's name ("record",
    // "rename NAME", "remove NAME", "done"), and of placing ahead
    // ("place", "place NAME", "placed", on the thread that places), so
    // that a test can stop the process there.
    std::function<void(std::string_view)> commit_step;
    // The names the run writes: a record naming anything else is refused,
    // and so is a commit of such a name.
    NamePredicate own_name;
    // For a name, the file whose permission bits it may not exceed.
    ModeSource mode_source;
    // The folder, when not the working directory (a test's wrapper of it).
    FileSystem* folder = nullptr;
    // Sync every staged file and the folder before the commit record.
    bool durable = false;
  };

  // Why Open failed.
  enum class Failure {
    kBusy,         // another run holds the folder's lock
    kReadersOnly,  // only readers (an export) hold the folder, under a shared lock
    kNotWritable,  // the staging folder cannot be made (no permission, read-only)
    kRecovery,     // what an interrupted run left cannot be completed or dropped
    kOther,        // the folder cannot be opened or locked
  };

  // Opens the folder.  On failure nullptr, *failure and *status say why.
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
  // The names of the families take a byte a number.
  FolderListing Entries(std::vector<FolderListing::Family> families) const;

  // Puts the staged files in place.  A failure after the commit record was
  // written (commit_begun()) leaves the record for the next Open to
  // complete, and progress() says which names are new and which old; a
  // failure before leaves the folder as it was.
  Status Commit();
  bool commit_begun() const { return committing_; }
  const CommitProgress& progress() const { return progress_; }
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
  StagedFolder(std::unique_ptr<FileSystem> owned, FileSystem& folder,
               std::unique_ptr<FileSystem> staging, Options options);
  // Fails when a name to replace or remove is a directory or special
  // file, or one that the sticky bit keeps for another user, or when a
  // name is none the run writes.
  Status CheckReplaceable(const CommitRecord& record);

  void Place(const std::function<bool(std::string_view)>& finished);
  // Renames the files into the folder, one by one, until one fails for
  // good or the placing is stopped; (*moved)[i] is set for each placed.
  void PlaceEach(const std::vector<PlacedFile>& files, std::vector<char>* moved);
  // Of the staged files under the names, those that can be placed ahead:
  // a regular file of the run's, whose name the folder holds as nothing,
  // or as a file or link, which is then swapped.  The others go to *left.
  std::vector<PlacedFile> Placeable(std::vector<std::string> names, std::vector<std::string>* left);
  // Waits for the thread that places files ahead, if any, and gives the
  // names it did not place back to the staged files.
  void EndPlacing();
  // Empties and removes the staging folder.
  Status Drop();

  std::unique_ptr<FileSystem> owned_folder_;
  FileSystem& folder_;
  std::unique_ptr<FileSystem> staging_;
  Options options_;
  std::thread placer_;
  std::atomic<bool> stop_placing_{false};
  std::vector<PlacedFile> placed_;  // the placer's own until EndPlacing
  Recovery recovery_ = Recovery::kNone;
  Status lock_failure_;
  CommitProgress progress_;
  bool committing_ = false;  // the commit record is written
  bool finished_ = false;    // committed or discarded
  std::unique_ptr<StagedView> view_;
};

}  // namespace patdb::files

// The names the rest of the program knows the staging by.
namespace patdb::text {
using files::CommitPending;
using files::kStagingFolder;
using files::Recovery;
using files::StagedFolder;
}  // namespace patdb::text
