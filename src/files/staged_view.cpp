/*
 * Gives a run its own picture of a folder while its changes wait in a staging folder. Three name
 * sets under one spin lock say whether a name is staged, erased or being placed; a name in none of
 * them is left to the folder, unasked. The opens turn that state into the right folder's call or
 * an errno. Create and Remove change the sets only after their file work has succeeded, and
 * Pending copies the sets out as the commit record.
 */
#include "files/staged_view.h"

#include <cerrno>
#include <mutex>

namespace patdb::files {

namespace {

std::unique_ptr<File> Fail(const char* what, int error, Status* status) {
  if (status)
    *status = error == ENOENT ? Status::NotFound(what, error) : Status::IoError(what, error);
  return nullptr;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  // The leading dot is barred so that no staged name can meet .commit, .placed or their .new
  // drafts, which live in the same staging folder.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

StagedView::StagedView(FileSystem& folder, FileSystem& staging, std::function<void()> safe_point,
                       ModeSource mode_source)
    : folder_(folder),
      staging_(staging),
      safe_point_(std::move(safe_point)),
      mode_source_(std::move(mode_source)) {}

bool StagedView::IsFile(std::string_view name) {
  if (safe_point_) safe_point_();
  FileSystem* holder = Holder(Find(name));
  return holder != nullptr && holder->IsFile(name);
}

std::unique_ptr<File> StagedView::OpenRead(std::string_view name, Status* status) {
  const Where where = Find(name);
  // Holder gives nullptr for busy and gone alike, so busy is answered first; otherwise a file that
  // is only being placed would be reported as missing.
  if (where == Where::kBusy) return Fail("open error", EBUSY, status);
  FileSystem* holder = Holder(where);
  return holder ? holder->OpenRead(name, status) : Fail("open error", ENOENT, status);
}

std::unique_ptr<File> StagedView::OpenReadWrite(std::string_view name, Status* status) {
  switch (Find(name)) {
    case Where::kStaging:
      return staging_.OpenReadWrite(name, status);
    case Where::kFolder:
      return Fail("open error", EACCES, status);
    case Where::kBusy:
      return Fail("open error", EBUSY, status);
    case Where::kGone:
      break;
  }
  return Fail("open error", ENOENT, status);
}

std::unique_ptr<File> StagedView::Create(std::string_view name, Status* status) {
  const std::string key(name);
  if (!IsPlainName(name)) return Fail("create error", EINVAL, status);
  if (Contains(placing_, key)) return Fail("create error", EBUSY, status);
  EntryInfo held;
  (void)folder_.Stat(name, &held);
  if (held.kind == EntryKind::kDirectory) return Fail("create error", EISDIR, status);
  if (held.kind == EntryKind::kOther) return Fail("create error", EEXIST, status);
  const std::optional<uint32_t> mode = ModeFor(name, held);
  // The name is the caller's alone while it creates it, so the file is
  // made outside the lock; the lock guards only the sets.
  std::unique_ptr<File> file =
      mode ? staging_.CreateWithMode(name, *mode, status) : staging_.Create(name, status);
  // The old file's bits exactly, whatever the process's mask takes away.
  if (file && held.kind == EntryKind::kFile) {
    // ModeFor has a value whenever the folder holds a regular file, so the dereference holds.
    // Under a mask of 022 an old 0664 would otherwise become 0644.
    Status set = file->SetMode(*mode);
    if (!set.ok()) {
      file.reset();
      (void)staging_.Remove(name);
      if (status) *status = set;
      return nullptr;
    }
  }
  if (file) {
    // Both sets change under one lock, so Pending cannot list the name as a rename and a remove at
    // once.
    std::lock_guard<text::SpinLock> lock(mutex_);
    staged_.Insert(key);
    erased_.Erase(key);
  }
  return file;
}

std::optional<uint32_t> StagedView::ModeFor(std::string_view name, const EntryInfo& held) {
  // The owner keeps reading and writing: the run opens its own files again.
  std::optional<uint32_t> mode;
  if (held.kind == EntryKind::kFile) mode = (held.mode & 0777) | 0600;
  const std::optional<std::string> source = mode_source_ ? mode_source_(name) : std::nullopt;
  if (!source) return mode;
  // The source as the run reads it: a link is followed to its file.
  Status status;
  EntryInfo info;
  std::unique_ptr<File> file = folder_.OpenRead(*source, &status);
  if (file && file->Info(&info).ok()) {
    mode = mode.value_or(0666) & info.mode & 0666;
  } else if (!file) {
    mode = mode.value_or(0666) & 0600;  // unknown: the owner's only
  }
  return mode;
}

Status StagedView::Remove(std::string_view name) {
  const std::string key(name);
  if (Contains(placing_, key)) return Status::IoError("erase error", EBUSY);
  bool removed = false;
  if (Contains(staged_, key)) {
    // The name leaves the set only once its file is gone, so after a failed removal it is still
    // found as staged.
    Status status = staging_.Remove(name);
    if (!status.ok()) return status;
    std::lock_guard<text::SpinLock> lock(mutex_);
    staged_.Erase(key);
    removed = true;
  }
  EntryInfo held;
  // For a name already erased, held stays as it was made, which counts as missing: a second Remove
  // gets NotFound although the folder still has the file.
  if (!Contains(erased_, key)) (void)folder_.Stat(name, &held);
  if (held.kind == EntryKind::kDirectory) return Status::IoError("erase error", EISDIR);
  if (held.kind != EntryKind::kMissing) {
    std::lock_guard<text::SpinLock> lock(mutex_);
    erased_.Insert(key);
    removed = true;
  }
  return removed ? Status::Ok() : Status::NotFound("erase error", ENOENT);
}

CommitRecord StagedView::Pending() {
  std::lock_guard<text::SpinLock> lock(mutex_);
  // The order must match CommitRecord, renames then removes: both are string lists, so a swap
  // would compile. Names still being placed are in neither.
  return {staged_.Sorted(), erased_.Sorted()};
}

std::vector<std::string> StagedView::TakeForPlacing(
    const std::function<bool(std::string_view)>& finished) {
  std::vector<std::string> names;
  std::lock_guard<text::SpinLock> lock(mutex_);
  // Names are gathered first and moved after the walk, so that staged_ does not change under
  // ForEach. The lock is held while finished runs, so it should be short and not call back into
  // this view.
  staged_.ForEach([&](const std::string& name) {
    if (finished(name)) names.push_back(name);
  });
  for (const std::string& name : names) {
    placing_.Insert(name);
    staged_.Erase(name);
  }
  return names;
}

void StagedView::GiveBack(const std::vector<std::string>& names) {
  std::lock_guard<text::SpinLock> lock(mutex_);
  for (const std::string& name : names) {
    placing_.Erase(name);
    staged_.Insert(name);
  }
}

void StagedView::EndPlacing(const std::vector<PlacedFile>& placed) {
  NameSet moved{"r", ".txt"};
  for (const PlacedFile& file : placed) moved.Insert(file.name);
  std::lock_guard<text::SpinLock> lock(mutex_);
  // With r1.txt and r2.txt being placed and only r1.txt reported, r2.txt is staged again and
  // r1.txt ends in no set, which Find reads as the folder's.
  placing_.ForEach([&](const std::string& name) {
    if (!moved.Contains(name)) staged_.Insert(name);
  });
  placing_.Clear();
}

StagedView::Where StagedView::Find(std::string_view name) {
  std::lock_guard<text::SpinLock> lock(mutex_);
  if (placing_.Contains(name)) return Where::kBusy;
  if (staged_.Contains(name)) return Where::kStaging;
  if (erased_.Contains(name)) return Where::kGone;
  return Where::kFolder;
}

FileSystem* StagedView::Holder(Where where) {
  if (where == Where::kStaging) return &staging_;
  if (where == Where::kFolder) return &folder_;
  return nullptr;
}

bool StagedView::Contains(const NameSet& names, std::string_view name) {
  std::lock_guard<text::SpinLock> lock(mutex_);
  return names.Contains(name);
}

}  // namespace patdb::files
