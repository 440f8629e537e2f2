/*
 * Settles what an interrupted run left in its staging folder. Recover first checks the folder's
 * owner, its entries and its records, then takes one of two ways: RollForward when there is a
 * commit record, TakeBackPlaced when there is none. The staging folder is dropped last, and only
 * after success, since its records are what a further attempt works from.
 */
#include "files/recovery.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "files/commit.h"
#include "files/for_each.h"

namespace patdb::files {

namespace {

// Whether a placed file is in the folder, still staged, or neither.
enum class Placing { kPlaced, kStaged, kUnproven };

// A name alone proves nothing, so the inode decides. For a swapped file recorded with inode 70: 70
// in the folder and any entry in staging is kPlaced; 70 in the folder and none in staging is
// kUnproven, as the old file is gone; 70 only in staging is kStaged. A failed Stat counts as no
// entry.
Placing WhereIs(FileSystem& folder, FileSystem& staging, const PlacedFile& file) {
  EntryInfo in_folder, in_staging;
  const bool folder_has = folder.Stat(file.name, &in_folder).ok();
  const bool staging_has = staging.Stat(file.name, &in_staging).ok();
  auto is_it = [&file](bool has, const EntryInfo& info) {
    return has && info.kind == EntryKind::kFile && info.inode == file.inode;
  };
  if (is_it(folder_has, in_folder)) {
    // A swapped file's old one waits in the staging folder; a file put
    // under a free name left none there.
    return file.swapped == staging_has ? Placing::kPlaced : Placing::kUnproven;
  }
  if (is_it(staging_has, in_staging)) return Placing::kStaged;
  return Placing::kUnproven;
}

}  // namespace

Status TakeBackPlaced(FileSystem& folder, FileSystem& staging, const std::vector<PlacedFile>& files,
                      unsigned threads) {
  std::vector<Placing> where(files.size());
  // Each index writes only its own slot, so the threads need no lock.
  ForEachIndex(files.size(), threads,
               [&](size_t i) { where[i] = WhereIs(folder, staging, files[i]); });
  // This pass ends before the first rename, so one unproven file stops the whole list while
  // nothing has moved.
  for (size_t i = 0; i < files.size(); ++i) {
    if (where[i] == Placing::kUnproven) {
      return Status::Corruption(
          std::string(kStagingFolder) + "/" + std::string(kPlacedRecord) + " names " +
          files[i].name +
          ", which is not the file it placed (was the folder copied?); nothing was changed");
    }
  }
  return ForEachIndexUntilFailure(files.size(), threads, [&](size_t i) {
    // Already in staging: never placed, or taken back by an earlier attempt that was cut short.
    if (where[i] != Placing::kPlaced) return Status::Ok();
    const std::string& name = files[i].name;
    Status status = files[i].swapped ? folder.Rename(name, staging, name, RenameMode::kExchange)
                                     : folder.Rename(name, staging, name, RenameMode::kNoReplace);
    if (!status.ok()) return Status::IoError("take back " + name, status.os_error());
    return Status::Ok();
  });
}

// Leaves *recovery untouched when there is no staging folder or when a check refuses it, so the
// caller sets it to kNone beforehand.
Status Recover(FileSystem& folder, const NamePredicate& own, unsigned threads, bool durable,
               Recovery* recovery) {
  Status status;
  std::unique_ptr<FileSystem> staging = folder.OpenFolder(kStagingFolder, &status);
  if (!staging) {
    // The ordinary case: no run was interrupted.
    if (status.code() == Status::Code::kNotFound) return Status::Ok();
    return Status::IoError(std::string(kStagingFolder) + " is not a staging folder of patdb",
                           status.os_error());
  }
  EntryInfo info;
  status = staging->StatFolder(&info);
  if (!status.ok()) return status;
  // Root gets no exception: the owner must be the effective user itself.
  if (info.owner != static_cast<uint32_t>(::geteuid())) {
    return Status::IoError(std::string(kStagingFolder) + " belongs to another user", EPERM);
  }
  // Everything is looked at before anything changes.
  std::vector<std::string> names;
  status = StagedEntries(*staging, own, &names);
  if (!status.ok()) return status;
  CommitRecord record;
  std::vector<PlacedFile> placed;
  const RecordFound commit = ReadCommitRecord(*staging, own, &record, &status);
  if (commit == RecordFound::kRefused) return status;
  // A commit record settles the direction, so the placed record is then not read.
  const RecordFound ahead = commit == RecordFound::kRecord
                                ? RecordFound::kNone
                                : ReadPlacedRecord(*staging, own, &placed, &status);
  if (ahead == RecordFound::kRefused) return status;
  if (commit == RecordFound::kRecord) {
    *recovery = Recovery::kRolledForward;
    status = RollForward(folder, *staging, record, nullptr, durable, nullptr);
  } else {
    *recovery = Recovery::kRolledBack;
    status = TakeBackPlaced(folder, *staging, placed, threads);
    // Taking back brought placed files back into the staging folder.
    names.clear();
    if (status.ok()) status = StagedEntries(*staging, own, &names);
  }
  if (status.ok()) status = DropStaging(folder, *staging, names, threads);
  return status;
}

}  // namespace patdb::files
