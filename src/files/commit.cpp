/*
 * Carries out a recorded commit between a folder and its staging folder, and clears the staging
 * folder afterwards. KeepOldFiles and SyncStaged do their work before RollForward, which takes the
 * record's renames first and its removes second. StagedEntries then gathers the names that
 * DropStaging deletes, leaving out the two finished records so that DropStaging can take them
 * last. A name already gone counts as done in RollForward and DropStaging, so both can be run
 * again after a stop.
 */
#include "files/commit.h"

#include <cerrno>
#include <memory>

#include "files/for_each.h"

namespace patdb::files {

namespace {

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view one : names) {
    if (name == one) return true;
  }
  return false;
}

}  // namespace

void KeepOldFiles(FileSystem& folder, FileSystem& staging, const std::vector<std::string>& renames,
                  unsigned threads) {
  ForEachIndex(renames.size(), threads, [&](size_t i) {
    const std::string& name = renames[i];
    EntryInfo info;
    // A name that is missing has no old file to keep, and a link or directory gets no second name.
    // For r1.htm as a regular file, the staging folder gains .old.r1.htm.
    if (!folder.Stat(name, &info).ok() || info.kind != EntryKind::kFile) return;
    // Only a help: without the second name the rename frees the file.
    (void)folder.Link(name, staging, std::string(kOldPrefix) + name);
  });
}

Status SyncStaged(FileSystem& staging, const std::vector<std::string>& names, unsigned threads) {
  return ForEachName(names, threads, [&](const std::string& name) {
    Status status;
    std::unique_ptr<File> file = staging.OpenOwn(name, &status);
    // When the open fails there is no file, and status already holds the reason, so the one check
    // below serves both the open and the sync.
    if (file) status = file->Sync();
    if (!status.ok()) return Status::IoError("sync " + name, status.os_error());
    return Status::Ok();
  });
}

// Both loops stop at the first failure, with done and removed as the counts of names finished.
// With five renames and a failure at index 2, done stays 2: two names are reported new, three old,
// and every remove old, since none was begun.
Status RollForward(FileSystem& folder, FileSystem& staging, const CommitRecord& record,
                   const std::function<void(std::string_view)>& step, bool durable,
                   CommitProgress* progress) {
  const size_t count = record.renames.size();
  size_t done = 0;
  Status status;
  for (; done < count; ++done) {
    const std::string& name = record.renames[done];
    if (step) step("rename " + name);
    status = staging.Rename(name, folder, name, RenameMode::kReplace);
    if (status.ok()) continue;
    // A rename that finds nothing proves little by itself. Only when the staged name is also
    // missing is it taken as placed by an earlier run, and the continue counts it as done.
    EntryInfo info;
    if (status.code() == Status::Code::kNotFound &&
        staging.Stat(name, &info).code() == Status::Code::kNotFound) {
      status = Status::Ok();  // put in place before
      continue;
    }
    status = Status::IoError("put " + name + " in place", status.os_error());
    break;
  }
  size_t removed = 0;
  // Removes start only after every rename has succeeded, as the condition on status is tested
  // before the first one.
  for (; status.ok() && removed < record.removes.size(); ++removed) {
    const std::string& name = record.removes[removed];
    if (step) step("remove " + name);
    Status gone = folder.Remove(name);
    if (!gone.ok() && gone.code() != Status::Code::kNotFound) {
      status = Status::IoError("remove " + name, gone.os_error());
      break;
    }
  }
  if (status.ok()) {
    if (step) step("done");
    // If this sync fails, all names are already in place: the code below then reports every one as
    // new and none as old, along with the failure.
    if (durable) status = folder.Sync();
    if (status.ok()) return status;
  }
  // Filled on failure only, so a caller must not read it after success. It may be null.
  if (progress) {
    progress->new_names.assign(record.renames.begin(), record.renames.begin() + done);
    progress->old_names.assign(record.renames.begin() + done, record.renames.end());
    progress->new_names.insert(progress->new_names.end(), record.removes.begin(),
                               record.removes.begin() + removed);
    progress->old_names.insert(progress->old_names.end(), record.removes.begin() + removed,
                               record.removes.end());
  }
  return status;
}

Status StagedEntries(FileSystem& staging, const NamePredicate& own,
                     std::vector<std::string>* names) {
  std::vector<std::pair<std::string, EntryKind>> entries;
  Status status = staging.List(&entries);
  if (!status.ok()) return Status::IoError("list the staging folder", status.os_error());
  const std::string drafts[] = {DraftName(kCommitRecord), DraftName(kPlacedRecord)};
  for (const auto& [name, kind] : entries) {
    if (IsOneOf(name, {kCommitRecord, kPlacedRecord})) continue;
    std::string_view plain = name;
    // The prefix is taken off for the test alone: .old.r1.htm is judged as r1.htm but listed under
    // its full name. Without an own predicate only the drafts pass.
    if (plain.starts_with(kOldPrefix)) plain.remove_prefix(kOldPrefix.size());
    const bool ours = IsOneOf(name, {drafts[0], drafts[1]}) || (own && own(plain));
    // A directory is refused even under one of the run's own names. The refusal comes while the
    // list is being filled, so names may hold a part of it by then.
    if (!ours || kind == EntryKind::kDirectory) {
      return Status::Corruption(std::string(kStagingFolder) + " holds " + name +
                                ", which is no file of patdb's; nothing was changed");
    }
    names->push_back(name);
  }
  return Status::Ok();
}

Status DropStaging(FileSystem& folder, FileSystem& staging, const std::vector<std::string>& names,
                   unsigned threads) {
  auto remove = [&staging](std::string_view name) {
    Status status = staging.Remove(name);
    if (!status.ok() && status.code() != Status::Code::kNotFound) {
      return Status::IoError("remove " + std::string(kStagingFolder) + "/" + std::string(name),
                             status.os_error());
    }
    return Status::Ok();
  };
  Status removed = ForEachName(names, threads, remove);
  // A failure here leaves both records standing, so the staging folder can still be recognised and
  // dropped later.
  if (!removed.ok()) return removed;
  // A kill in between must not leave the placed files to be taken back
  // after their commit.
  for (std::string_view record : {kPlacedRecord, kCommitRecord}) {
    removed = remove(record);
    if (!removed.ok()) return removed;
  }
  Status gone = folder.RemoveFolder(kStagingFolder);
  if (!gone.ok() && gone.code() != Status::Code::kNotFound) {
    return Status::IoError("remove " + std::string(kStagingFolder), gone.os_error());
  }
  return Status::Ok();
}

}  // namespace patdb::files
