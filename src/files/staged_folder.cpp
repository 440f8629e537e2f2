#include "files/staged_folder.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/folder_lock.h"
#include "files/for_each.h"

namespace patdb::files {

std::unique_ptr<StagedFolder> StagedFolder::Open(Options options, Failure* failure,
                                                 Status* status) {
  std::unique_ptr<FileSystem> owned;
  if (options.folder == nullptr) {
    owned = OpenPosixFolder(".", status, options.date);
    if (!owned) {
      *failure = Failure::kOther;
      return nullptr;
    }
  }
  FileSystem& folder = owned ? *owned : *options.folder;
  auto fail = [&](Failure why, Status reason) {
    *failure = why;
    *status = std::move(reason);
    return nullptr;
  };
  Status unlocked;
  switch (LockFolder(folder, LockMode::kExclusive, &unlocked)) {
    case Locked::kYes:
      break;
    case Locked::kBusy: {
      // A shared lock still to be had means that only readers hold the
      // folder, and only an export reads under a lock.  (Asked only of a
      // folder of its own, whose lock goes with it.)
      const bool readers = owned && LockFolder(folder, LockMode::kShared, nullptr) == Locked::kYes;
      return fail(readers ? Failure::kReadersOnly : Failure::kBusy, unlocked);
    }
    case Locked::kUnsupported:
      break;  // a file system without locks still gets its run, with a warning
    case Locked::kFailed:
      return fail(Failure::kOther, unlocked);
  }
  Recovery recovery = Recovery::kNone;
  Status recovered = Recover(folder, options.own_name, options.threads, options.durable, &recovery);
  if (!recovered.ok()) return fail(Failure::kRecovery, recovered);
  Status made = folder.MakeFolder(kStagingFolder, 0700);
  if (!made.ok()) return fail(Failure::kNotWritable, made);
  Status opened;
  std::unique_ptr<FileSystem> staging = folder.OpenFolder(kStagingFolder, &opened);
  if (!staging) return fail(Failure::kNotWritable, opened);
  std::unique_ptr<StagedFolder> staged(
      new StagedFolder(std::move(owned), folder, std::move(staging), std::move(options)));
  staged->recovery_ = recovery;
  staged->lock_failure_ = unlocked;
  *status = Status::Ok();
  return staged;
}

StagedFolder::StagedFolder(std::unique_ptr<FileSystem> owned, FileSystem& folder,
                           std::unique_ptr<FileSystem> staging, Options options)
    : owned_folder_(std::move(owned)),
      folder_(folder),
      staging_(std::move(staging)),
      options_(std::move(options)) {
  view_ =
      std::make_unique<StagedView>(folder_, *staging_, options_.safe_point, options_.mode_source);
}

StagedFolder::~StagedFolder() {
  Discard();
  // The folders stay open as long as the view may use them; the lock goes
  // with the folder's.
  view_.reset();
  staging_.reset();
  owned_folder_.reset();
}

FileSystem& StagedFolder::files() { return *view_; }

EntryKind StagedFolder::Kind(std::string_view name) const {
  EntryInfo info;
  (void)folder_.Stat(name, &info);
  return info.kind;
}

FolderListing StagedFolder::Entries(std::vector<FolderListing::Family> families) const {
  std::vector<std::pair<std::string, EntryKind>> listed;
  (void)folder_.List(&listed);
  return {std::move(families), listed};
}

bool CommitPending(FileSystem& folder) {
  EntryInfo info;
  return folder.Stat(std::string(kStagingFolder) + "/" + std::string(kCommitRecord), &info).ok();
}

bool CommitPending() { return CommitPending(*NewPosixFileSystem()); }

Status StagedFolder::Commit() {
  if (finished_) return Status::IoError("commit", EBADF);
  EndPlacing();
  const auto& step = options_.commit_step;
  CommitRecord record = view_->Pending();
  // What would stop a rename half-way is found before anything changes.
  Status status = CheckReplaceable(record);
  if (!status.ok()) return status;
  if (options_.durable) {
    status = SyncStaged(*staging_, record.renames, options_.threads);
    if (!status.ok()) return status;
  }
  KeepOldFiles(folder_, *staging_, record.renames, options_.threads);
  if (step) step("record");
  status = WriteRecord(*staging_, kCommitRecord, EncodeCommit(record), options_.durable);
  if (!status.ok()) return status;
  // From here on the staging folder is the record of a commit: it is
  // never dropped, but completed, by this run or by the next one.
  committing_ = true;
  status = RollForward(folder_, *staging_, record, step, options_.durable, &progress_);
  if (!status.ok()) return status;
  finished_ = true;
  return Drop();
}

Status StagedFolder::Drop() {
  // This run made the staging folder, empty, under the lock: all it holds
  // is the run's (what a recovery finds there is looked at more closely).
  std::vector<std::string> names;
  Status status = StagedEntries(
      *staging_, [](std::string_view) { return true; }, &names);
  if (!status.ok()) return status;
  return DropStaging(folder_, *staging_, names, options_.threads);
}

Status StagedFolder::CheckReplaceable(const CommitRecord& record) {
  EntryInfo folder;
  Status status = folder_.StatFolder(&folder);
  if (!status.ok()) return status;
  // In a folder with the sticky bit only the owner of an entry (or of the
  // folder) may replace it.
  const uint32_t user = static_cast<uint32_t>(::geteuid());
  const bool sticky = (folder.mode & 01000) != 0 && folder.owner != user && user != 0;
  std::vector<std::string> names = record.renames;
  names.insert(names.end(), record.removes.begin(), record.removes.end());
  return ForEachName(names, options_.threads, [&](const std::string& name) {
    if (!options_.own_name || !options_.own_name(name)) {
      return Status::InvalidArgument("the run staged " + name + ", which is none of its names");
    }
    EntryInfo info;
    if (!folder_.Stat(name, &info).ok()) return Status::Ok();
    if (info.kind == EntryKind::kDirectory) return Status::IoError("replace " + name, EISDIR);
    if (info.kind == EntryKind::kOther) return Status::IoError("replace " + name, EEXIST);
    if (sticky && info.owner != user) return Status::IoError("replace " + name, EPERM);
    return Status::Ok();
  });
}

void StagedFolder::Discard() {
  if (finished_) return;
  stop_placing_.store(true, std::memory_order_relaxed);
  EndPlacing();
  finished_ = true;
  if (committing_) return;
  // Where a placed file cannot be taken back, its record stays for the
  // next Open to try again.
  if (!TakeBackPlaced(folder_, *staging_, placed_, options_.threads).ok()) return;
  (void)Drop();
}

void StagedFolder::PlaceAhead(std::function<bool(std::string_view)> finished) {
  if (options_.threads < 2 || finished_ || placer_.joinable()) return;
  try {
    placer_ = std::thread([this, finished = std::move(finished)] {
      try {
        Place(finished);
      } catch (...) {
        // Out of memory: what is not placed is left to the commit.
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the commit places them all.
  }
}

// The placing itself, on the placer's thread.  A free name is taken only
// while it is free (kNoReplace); a name that holds a file or link is
// swapped with the staged file in one step (kExchange), so that the
// folder's file waits in the staging folder, whole, until the commit drops
// it or a discard puts it back.
namespace {

// The files noted as moved, in their order, in the room they had: nothing
// is allocated.
std::vector<PlacedFile> MovedOnes(std::vector<PlacedFile> files, const std::vector<char>& moved) {
  size_t kept = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (moved[i] == 0) continue;
    if (kept != i) files[kept] = std::move(files[i]);
    ++kept;
  }
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
  return files;
}

}  // namespace

void StagedFolder::Place(const std::function<bool(std::string_view)>& finished) {
  const auto& step = options_.commit_step;
  std::vector<std::string> left;
  std::vector<PlacedFile> chosen = Placeable(view_->TakeForPlacing(finished), &left);
  view_->GiveBack(left);
  if (chosen.empty()) return;
  // Which of them are placed, noted without an allocation between a
  // rename and its note; the placed ones then become the placer's list,
  // however the renames end.
  std::vector<char> moved(chosen.size(), 0);
  if (step) step("place");
  if (!WriteRecord(*staging_, kPlacedRecord, EncodePlaced(chosen), options_.durable).ok()) return;
  try {
    PlaceEach(chosen, &moved);
  } catch (...) {
    placed_ = MovedOnes(std::move(chosen), moved);
    throw;
  }
  placed_ = MovedOnes(std::move(chosen), moved);
  if (step) step("placed");
}

void StagedFolder::PlaceEach(const std::vector<PlacedFile>& files, std::vector<char>* moved) {
  const auto& step = options_.commit_step;
  for (size_t i = 0; i < files.size(); ++i) {
    const PlacedFile& file = files[i];
    if (stop_placing_.load(std::memory_order_relaxed)) break;
    if (step) step("place " + file.name);
    Status placed = staging_->Rename(file.name, folder_, file.name,
                                     file.swapped ? RenameMode::kExchange : RenameMode::kNoReplace);
    if (!placed.ok()) {
      // A name made or removed meanwhile, a file of another user in a
      // folder with the sticky bit: the commit sees to it, or says why not.
      const int error = placed.os_error();
      if (error == EEXIST || error == ENOENT || error == EPERM || error == EACCES) continue;
      break;  // no such rename on this file system, or no room: the commit does the rest
    }
    (*moved)[i] = 1;
  }
}

std::vector<PlacedFile> StagedFolder::Placeable(std::vector<std::string> names,
                                                std::vector<std::string>* left) {
  // The names move into the files, and their list goes before the look-ups:
  // for a million page copies each list is some 40 MB.
  std::vector<PlacedFile> files(names.size());
  for (size_t i = 0; i < names.size(); ++i) files[i].name = std::move(names[i]);
  names = std::vector<std::string>();
  std::vector<char> placeable(files.size(), 0);
  ForEachIndex(files.size(), options_.threads, [&](size_t i) {
    EntryInfo held, staged;
    PlacedFile& file = files[i];
    (void)folder_.Stat(file.name, &held);
    if (held.kind != EntryKind::kMissing && held.kind != EntryKind::kFile &&
        held.kind != EntryKind::kLink) {
      return;
    }
    if (!staging_->Stat(file.name, &staged).ok() || staged.kind != EntryKind::kFile) return;
    file.inode = staged.inode;
    file.swapped = held.kind != EntryKind::kMissing;
    placeable[i] = 1;
  });
  // The chosen ones move up in their order, in the same room.
  size_t kept = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (placeable[i] != 0 && options_.own_name && options_.own_name(files[i].name)) {
      if (kept != i) files[kept] = std::move(files[i]);
      ++kept;
    } else {
      left->push_back(std::move(files[i].name));
    }
  }
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
  return files;
}

void StagedFolder::EndPlacing() {
  if (!placer_.joinable()) return;
  placer_.join();
  view_->EndPlacing(placed_);
}

}  // namespace patdb::files
