#include "text/staged_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "text/spin_lock.h"

namespace patdb::text {

namespace {

// The commit record, and the name it is written under before it counts.
// Staged names never begin with a dot, so these cannot be outputs.
constexpr const char* kRecord = ".commit";
constexpr const char* kRecordDraft = ".commit.new";
constexpr std::string_view kRecordHead = "patdb commit\n";
constexpr std::string_view kRecordEnd = "end\n";
// The record of the files placed ahead of the commit, written before the
// first of them is moved: one line "place INODE NAME" a file, "swap INODE
// NAME" for one swapped with the folder's file of the name.
constexpr const char* kPlacedRecord = ".placed";
constexpr const char* kPlacedDraft = ".placed.new";
constexpr std::string_view kPlacedHead = "patdb placed\n";

// A name the run may stage: one plain entry of the folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string_view::npos;
}

Status SystemError(const std::string& what, int error) { return Status::IoError(what, error); }

EntryKind KindAt(int directory, const std::string& name) {
  struct stat st;
  if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

struct Record {
  std::vector<std::string> renames, removes;
};

std::string Encode(const Record& record) {
  std::string text(kRecordHead);
  for (const std::string& name : record.removes) text += "remove " + name + "\n";
  for (const std::string& name : record.renames) text += "rename " + name + "\n";
  text += kRecordEnd;
  return text;
}

// The lines of a record between its head and its end; nullopt when there
// is none (or only a draft, which never counted).  A record that does not
// read as one is an error: it was complete when it was put under its name.
std::optional<std::vector<std::string>> ReadRecordLines(int staging, const char* name,
                                                        std::string_view head, Status* status) {
  int fd = ::openat(staging, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *status = SystemError("read the commit record", errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  std::vector<std::string> lines;
  bool whole = text.rfind(head, 0) == 0;
  size_t at = head.size();
  while (whole && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line + "\n" == kRecordEnd) {
      if (at == text.size()) return lines;
      break;
    }
    lines.push_back(std::move(line));
  }
  *status = Status::Corruption("the commit record of an interrupted run is damaged");
  return std::nullopt;
}

// The commit record of a staging folder, as ReadRecordLines.
std::optional<Record> ReadRecord(int staging, Status* status) {
  std::optional<std::vector<std::string>> lines =
      ReadRecordLines(staging, kRecord, kRecordHead, status);
  if (!lines) return std::nullopt;
  Record record;
  for (const std::string& line : *lines) {
    std::string name = line.substr(line.find(' ') + 1);
    if (line.rfind("rename ", 0) == 0 && IsPlainName(name)) {
      record.renames.push_back(name);
    } else if (line.rfind("remove ", 0) == 0 && IsPlainName(name)) {
      record.removes.push_back(name);
    } else {
      *status = Status::Corruption("the commit record of an interrupted run is damaged");
      return std::nullopt;
    }
  }
  return record;
}

// Writes a record whole under its name: first under the draft's name,
// forced to disk, then renamed, and the rename forced too.
Status WriteRecord(int staging, const char* draft, const char* name, const std::string& text) {
  int fd = ::openat(staging, draft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SystemError("write the commit record", errno);
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 ::fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  if (!written) return SystemError("write the commit record", error);
  if (::renameat(staging, draft, staging, name) != 0 || ::fsync(staging) != 0) {
    return SystemError("write the commit record", errno);
  }
  return Status::Ok();
}

// Calls work(i) for every i below count, on up to `threads` threads at
// once.
void ForEachIndex(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
  };
  // A thread is worth its start for some hundred names.
  constexpr size_t kNamesPerThread = 256;
  const size_t helpers_wanted =
      std::clamp<size_t>(count / kNamesPerThread, 1, std::max(threads, 1u));
  std::vector<std::thread> helpers;
  try {
    for (size_t i = 1; i < helpers_wanted; ++i) helpers.emplace_back(worker);
  } catch (const std::system_error&) {
    // A process or memory limit: the helpers started, and this thread, do it.
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
}

// The same, where work can fail: the first failure, in the order of i, is
// the result.  Each i is worked on once, whatever fails.
Status ForEachIndexUntilFailure(size_t count, unsigned threads,
                                const std::function<Status(size_t)>& work) {
  std::vector<Status> results(count);
  ForEachIndex(count, threads, [&](size_t i) { results[i] = work(i); });
  for (Status& result : results) {
    if (!result.ok()) return result;
  }
  return Status::Ok();
}

// Calls work(name) for every name, as ForEachIndexUntilFailure.
Status ForEachName(const std::vector<std::string>& names, unsigned threads,
                   const std::function<Status(const std::string&)>& work) {
  return ForEachIndexUntilFailure(names.size(), threads, [&](size_t i) { return work(names[i]); });
}

std::string EncodePlaced(const std::vector<PlacedFile>& files) {
  std::string text(kPlacedHead);
  for (const PlacedFile& file : files) {
    text += std::string(file.swapped ? "swap " : "place ") + std::to_string(file.inode) + " " +
            file.name + "\n";
  }
  text += kRecordEnd;
  return text;
}

// The record of the files placed ahead, as ReadRecordLines.
std::optional<std::vector<PlacedFile>> ReadPlaced(int staging, Status* status) {
  std::optional<std::vector<std::string>> lines =
      ReadRecordLines(staging, kPlacedRecord, kPlacedHead, status);
  if (!lines) return std::nullopt;
  std::vector<PlacedFile> files;
  for (const std::string& line : *lines) {
    PlacedFile file;
    file.swapped = line.rfind("swap ", 0) == 0;
    size_t digits = file.swapped ? 5 : line.rfind("place ", 0) == 0 ? 6 : line.size();
    size_t end = digits;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
      file.inode = file.inode * 10 + static_cast<uint64_t>(line[end++] - '0');
    }
    file.name = end < line.size() && line[end] == ' ' ? line.substr(end + 1) : "";
    if (end == digits || !IsPlainName(file.name)) {
      *status = Status::Corruption("the commit record of an interrupted run is damaged");
      return std::nullopt;
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Takes the files placed ahead back out of the folder, from each name
// that still holds the placed file: the file the name held before is put
// back where it was swapped, the name removed otherwise.  A name that
// holds another file (one not placed, or not yet swapped) is left alone.
Status TakeBackPlaced(int folder, int staging, const std::vector<PlacedFile>& files,
                      unsigned threads) {
  return ForEachIndexUntilFailure(files.size(), threads, [&](size_t i) {
    struct stat st;
    const std::string& name = files[i].name;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_ino) != files[i].inode) {
      return Status::Ok();
    }
    if (files[i].swapped && KindAt(staging, name) != EntryKind::kMissing) {
      if (::renameat(staging, name.c_str(), folder, name.c_str()) != 0) {
        return SystemError("put " + name + " back", errno);
      }
    } else if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
      return SystemError("remove " + name, errno);
    }
    return Status::Ok();
  });
}

// Of the staged files under the names, those that can be placed ahead: a
// regular file whose name the folder holds as nothing, or as a file or
// link, which is then swapped.  The other names are put in *left.
std::vector<PlacedFile> Placeable(int folder, int staging, const std::vector<std::string>& names,
                                  unsigned threads, std::vector<std::string>* left) {
  std::vector<PlacedFile> files(names.size());
  std::vector<char> placeable(names.size(), 0);
  ForEachIndex(names.size(), threads, [&](size_t i) {
    const std::string& name = names[i];
    const EntryKind held = KindAt(folder, name);
    struct stat st;
    if (held != EntryKind::kMissing && held != EntryKind::kFile && held != EntryKind::kLink) return;
    if (::fstatat(staging, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      return;
    }
    files[i] = {name, static_cast<uint64_t>(st.st_ino), held != EntryKind::kMissing};
    placeable[i] = 1;
  });
  std::vector<PlacedFile> chosen;
  for (size_t i = 0; i < names.size(); ++i) {
    if (placeable[i] != 0) {
      chosen.push_back(std::move(files[i]));
    } else {
      left->push_back(names[i]);
    }
  }
  return chosen;
}

// Clears the name in the folder that a staged file is to take, while
// that file is still staged.
Status ClearForRename(int folder, int staging, const std::string& name) {
  EntryKind kind = KindAt(staging, name);
  if (kind == EntryKind::kMissing) return Status::Ok();
  if (kind != EntryKind::kFile) return SystemError("put " + name + " in place", EINVAL);
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    return SystemError("put " + name + " in place", errno);
  }
  return Status::Ok();
}

// Puts a recorded commit in place.  Each step can be done again: a name
// already renamed is missing from the staging folder, a name already
// removed from the folder.
//
// The names that staged files replace are cleared first, on several
// threads, and the files renamed onto free names after: a rename that
// replaces a file frees the old one's pages while it holds the folder,
// so that replacing thousands of page copies took longer than writing
// them, where unlinking frees them outside it and in parallel.  The
// folder is mixed from the first step on in either order; the record
// has it completed.  A name is cleared only while its staged file is
// there: once renamed, the name holds the new file.
Status RollForward(int folder, int staging, const Record& record,
                   const std::function<void(std::string_view)>& step, unsigned threads) {
  for (const std::string& name : record.removes) {
    if (step) step("remove " + name);
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
      return SystemError("remove " + name, errno);
    }
  }
  if (step) step("clear");
  Status cleared = ForEachName(record.renames, threads, [&](const std::string& name) {
    return ClearForRename(folder, staging, name);
  });
  if (!cleared.ok()) return cleared;
  for (const std::string& name : record.renames) {
    if (step) step("rename " + name);
    if (::renameat(staging, name.c_str(), folder, name.c_str()) != 0) {
      if (errno == ENOENT && KindAt(staging, name) == EntryKind::kMissing) continue;  // done before
      return SystemError("put " + name + " in place", errno);
    }
  }
  if (step) step("done");
  if (::fsync(folder) != 0) return SystemError("sync the folder", errno);
  return Status::Ok();
}

// Empties the staging folder and removes it.  The files go on several
// threads: after a commit they are the files it replaced, as many as the
// pages, and an unlink frees a file's pages outside the folder's lock.
Status DropStaging(int folder, int staging, unsigned threads) {
  int listing = ::dup(staging);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return SystemError("list the staging folder", errno);
  }
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != kRecord && name != kPlacedRecord) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  auto remove = [staging](const std::string& name) {
    if (::unlinkat(staging, name.c_str(), 0) != 0 && errno != ENOENT) {
      return SystemError("remove " + std::string(kStagingFolder) + "/" + name, errno);
    }
    return Status::Ok();
  };
  Status removed = ForEachName(names, threads, remove);
  if (!removed.ok()) return removed;
  // The records go last, that of the placed files before the commit's:
  // a kill in between must not leave the placed files to be taken back
  // after their commit.
  for (const char* record : {kPlacedRecord, kRecord}) {
    removed = remove(record);
    if (!removed.ok()) return removed;
  }
  if (::unlinkat(folder, std::string(kStagingFolder).c_str(), AT_REMOVEDIR) != 0 &&
      errno != ENOENT) {
    return SystemError("remove " + std::string(kStagingFolder), errno);
  }
  return Status::Ok();
}

// A staging folder left by an interrupted run: completed when it holds a
// commit record, dropped otherwise.  Only a real folder of this user is
// touched; anything else under the name is an error for the user to look at.
Status Recover(int folder, unsigned threads, Recovery* recovery) {
  int staging = ::openat(folder, std::string(kStagingFolder).c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (staging < 0) {
    if (errno == ENOENT) return Status::Ok();
    return SystemError(std::string(kStagingFolder) + " is not a staging folder of patdb", errno);
  }
  struct stat st;
  Status status;
  if (::fstat(staging, &st) != 0 || st.st_uid != ::geteuid()) {
    status = SystemError(std::string(kStagingFolder) + " belongs to another user", EPERM);
  } else if (std::optional<Record> record = ReadRecord(staging, &status)) {
    status = RollForward(folder, staging, *record, nullptr, threads);
    *recovery = Recovery::kRolledForward;
  } else if (status.ok()) {
    if (std::optional<std::vector<PlacedFile>> placed = ReadPlaced(staging, &status)) {
      status = TakeBackPlaced(folder, staging, *placed, threads);
    }
    *recovery = Recovery::kRolledBack;
  }
  if (status.ok()) status = DropStaging(folder, staging, threads);
  ::close(staging);
  return status;
}

}  // namespace

// The run's view of the folder, over one file system for the folder and
// one for the staging folder.
class StagedFolder::View final : public FileSystem {
 public:
  explicit View(StagedFolder& owner)
      : owner_(owner),
        folder_(NewPosixFileSystemAt(owner.folder_, owner.options_.date)),
        staging_(NewPosixFileSystemAt(owner.staging_, owner.options_.date)) {}

  bool IsFile(std::string_view name) override {
    if (owner_.options_.safe_point) owner_.options_.safe_point();
    FileSystem* holder = Holder(Find(name));
    return holder != nullptr && holder->IsFile(name);
  }

  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override {
    const Where where = Find(name);
    if (where == Where::kBusy) return Fail("open error", EBUSY, status);
    FileSystem* holder = Holder(where);
    return holder ? holder->OpenRead(name, status) : Fail("open error", ENOENT, status);
  }

  // Only a file of the run's own is written: what the folder held before
  // the run stays as it was until the commit replaces it whole.
  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override {
    switch (Find(name)) {
      case Where::kStaging:
        return staging_->OpenReadWrite(name, status);
      case Where::kFolder:
        return Fail("open error", EACCES, status);
      case Where::kBusy:
        return Fail("open error", EBUSY, status);
      case Where::kGone:
        break;
    }
    return Fail("open error", ENOENT, status);
  }

  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    const std::string key(name);
    if (!IsPlainName(name)) return Fail("create error", EINVAL, status);
    if (Contains(placing_, key)) return Fail("create error", EBUSY, status);
    EntryKind kind = owner_.Kind(name);
    if (kind == EntryKind::kDirectory) return Fail("create error", EISDIR, status);
    if (kind == EntryKind::kOther) return Fail("create error", EEXIST, status);
    // The name is the caller's alone while it creates it, so the file is
    // made outside the lock; the lock guards only the two sets.
    std::unique_ptr<File> file = staging_->Create(name, status);
    if (file) {
      std::lock_guard<SpinLock> lock(mutex_);
      staged_.insert(key);
      erased_.erase(key);
    }
    return file;
  }

  // As with Create, the name is the caller's alone meanwhile: the lock is
  // taken only to look at and change the sets, not around the system calls.
  Status Remove(std::string_view name) override {
    const std::string key(name);
    if (Contains(placing_, key)) return Status::IoError("erase error", EBUSY);
    bool removed = false;
    if (Contains(staged_, key)) {
      Status status = staging_->Remove(name);
      if (!status.ok()) return status;
      std::lock_guard<SpinLock> lock(mutex_);
      staged_.erase(key);
      removed = true;
    }
    EntryKind kind = Contains(erased_, key) ? EntryKind::kMissing : owner_.Kind(name);
    if (kind == EntryKind::kDirectory) return Status::IoError("erase error", EISDIR);
    if (kind != EntryKind::kMissing) {
      std::lock_guard<SpinLock> lock(mutex_);
      erased_.insert(key);
      removed = true;
    }
    return removed ? Status::Ok() : Status::NotFound("erase error", ENOENT);
  }

  CalendarDate Today() override { return folder_->Today(); }

  Record Pending() {
    std::lock_guard<SpinLock> lock(mutex_);
    return {{staged_.begin(), staged_.end()}, {erased_.begin(), erased_.end()}};
  }

  // The staged names that `finished` picks, taken from the run: they are
  // busy for it until GiveBack or EndPlacing.
  std::vector<std::string> TakeForPlacing(const std::function<bool(std::string_view)>& finished) {
    std::vector<std::string> names;
    std::lock_guard<SpinLock> lock(mutex_);
    for (auto name = staged_.begin(); name != staged_.end();) {
      if (finished(*name)) {
        names.push_back(*name);
        placing_.insert(*name);
        name = staged_.erase(name);
      } else {
        ++name;
      }
    }
    return names;
  }
  // Names that are not to be placed go back to the staged files.
  void GiveBack(const std::vector<std::string>& names) {
    std::lock_guard<SpinLock> lock(mutex_);
    for (const std::string& name : names) {
      placing_.erase(name);
      staged_.insert(name);
    }
  }
  // The placing is over: the names placed are the folder's files for the
  // run from now on, and the others staged files again.
  void EndPlacing(const std::vector<PlacedFile>& placed) {
    std::set<std::string, std::less<>> moved;
    for (const PlacedFile& file : placed) moved.insert(file.name);
    std::lock_guard<SpinLock> lock(mutex_);
    for (const std::string& name : placing_) {
      if (moved.count(name) == 0) staged_.insert(name);
    }
    placing_.clear();
  }

 private:
  // Where the run finds the name: its own file in the staging folder, the
  // folder's, none when the run removed it, or none for now while it is
  // being placed.
  enum class Where { kStaging, kFolder, kGone, kBusy };
  Where Find(std::string_view name) {
    std::lock_guard<SpinLock> lock(mutex_);
    if (placing_.count(name) > 0) return Where::kBusy;
    if (staged_.count(name) > 0) return Where::kStaging;
    if (erased_.count(name) > 0) return Where::kGone;
    return Where::kFolder;
  }
  FileSystem* Holder(Where where) {
    if (where == Where::kStaging) return staging_.get();
    if (where == Where::kFolder) return folder_.get();
    return nullptr;
  }
  bool Contains(const std::set<std::string, std::less<>>& names, const std::string& name) {
    std::lock_guard<SpinLock> lock(mutex_);
    return names.count(name) > 0;
  }
  static std::unique_ptr<File> Fail(const char* what, int error, Status* status) {
    if (status)
      *status = error == ENOENT ? Status::NotFound(what, error) : Status::IoError(what, error);
    return nullptr;
  }

  StagedFolder& owner_;
  std::unique_ptr<FileSystem> folder_, staging_;
  SpinLock mutex_;
  std::set<std::string, std::less<>> staged_, erased_, placing_;
};

std::unique_ptr<StagedFolder> StagedFolder::Open(Options options, Failure* failure,
                                                 Status* status) {
  int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    *failure = Failure::kOther;
    *status = SystemError("open the folder", errno);
    return nullptr;
  }
  auto fail = [&](Failure why, Status reason) {
    ::close(folder);
    *failure = why;
    *status = std::move(reason);
    return nullptr;
  };
  // The lock is on the folder itself, so that no lock file is left in it;
  // it goes with the descriptor, also when the process is killed.
  Status unlocked;
  while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return fail(Failure::kBusy, SystemError("lock the folder", errno));
    // A file system that has no locks (some network ones) still gets its
    // run, with a warning.
    unlocked = SystemError("lock the folder", errno);
    break;
  }
  Recovery recovery = Recovery::kNone;
  Status recovered = Recover(folder, options.threads, &recovery);
  if (!recovered.ok()) return fail(Failure::kRecovery, recovered);
  if (::mkdirat(folder, std::string(kStagingFolder).c_str(), 0700) != 0) {
    return fail(Failure::kNotWritable, SystemError("make the staging folder", errno));
  }
  int staging = ::openat(folder, std::string(kStagingFolder).c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (staging < 0)
    return fail(Failure::kNotWritable, SystemError("open the staging folder", errno));
  std::unique_ptr<StagedFolder> staged(new StagedFolder(folder, staging, std::move(options)));
  staged->recovery_ = recovery;
  staged->lock_failure_ = unlocked;
  *status = Status::Ok();
  return staged;
}

StagedFolder::StagedFolder(int folder, int staging, Options options)
    : folder_(folder), staging_(staging), options_(std::move(options)) {
  view_ = std::make_unique<View>(*this);
}

StagedFolder::~StagedFolder() {
  Discard();
  // The descriptors stay open as long as the view may use them, so that
  // their numbers cannot come to mean another file.
  view_.reset();
  ::close(staging_);
  ::close(folder_);  // releases the lock
}

FileSystem& StagedFolder::files() { return *view_; }

EntryKind StagedFolder::Kind(std::string_view name) const {
  return KindAt(folder_, std::string(name));
}

std::unordered_map<std::string, EntryKind> StagedFolder::Entries() const {
  std::unordered_map<std::string, EntryKind> entries;
  int listing = ::dup(folder_);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return entries;
  }
  ::rewinddir(dir);  // the copy shares the folder descriptor's position
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind;
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::kFile;
        break;
      case DT_LNK:
        kind = EntryKind::kLink;
        break;
      case DT_DIR:
        kind = EntryKind::kDirectory;
        break;
      case DT_UNKNOWN:  // some file systems do not say: look
        kind = KindAt(folder_, name);
        break;
      default:
        kind = EntryKind::kOther;
    }
    entries.emplace(std::move(name), kind);
  }
  ::closedir(dir);
  return entries;
}

bool CommitPending() {
  const std::string record = std::string(kStagingFolder) + "/" + kRecord;
  struct stat st;
  return ::fstatat(AT_FDCWD, record.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status StagedFolder::Commit() {
  if (finished_) return Status::IoError("commit", EBADF);
  EndPlacing();
  const auto& step = options_.commit_step;
  Record record = view_->Pending();
  // What would stop a rename half-way is found before anything changes.
  Status replaceable = CheckReplaceable(record.renames, record.removes);
  if (!replaceable.ok()) return replaceable;
  // The staged files are not forced to disk: the page cache keeps them
  // for a run that is killed or stopped, which is what the commit guards
  // against, and a sync of every file would double the time of a whole
  // run on an ordinary disk.  The record counts once it is under its
  // name, whole.
  if (step) step("record");
  Status written = WriteRecord(staging_, kRecordDraft, kRecord, Encode(record));
  if (!written.ok()) return written;
  // From here on the staging folder is the record of a commit: it is
  // never dropped, but completed, by this run or by the next one.
  committing_ = true;
  Status status = RollForward(folder_, staging_, record, step, options_.threads);
  if (!status.ok()) return status;
  finished_ = true;
  return DropStaging(folder_, staging_, options_.threads);
}

Status StagedFolder::CheckReplaceable(const std::vector<std::string>& renames,
                                      const std::vector<std::string>& removes) const {
  struct stat folder;
  if (::fstat(folder_, &folder) != 0) return SystemError("look at the folder", errno);
  // In a folder with the sticky bit only the owner of an entry (or of the
  // folder) may replace it.
  const bool sticky =
      (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != ::geteuid() && ::geteuid() != 0;
  std::vector<std::string> names = renames;
  names.insert(names.end(), removes.begin(), removes.end());
  return ForEachName(names, options_.threads, [&](const std::string& name) {
    struct stat st;
    if (::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Status::Ok();
    if (S_ISDIR(st.st_mode)) return SystemError("replace " + name, EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return SystemError("replace " + name, EEXIST);
    if (sticky && st.st_uid != ::geteuid()) return SystemError("replace " + name, EPERM);
    return Status::Ok();
  });
}

void StagedFolder::Discard() {
  if (finished_) return;
  stop_placing_.store(true, std::memory_order_relaxed);
  EndPlacing();
  finished_ = true;
  if (committing_) return;
  // Where a placed file cannot be removed, its record stays for the next
  // Open to try again.
  if (!TakeBackPlaced(folder_, staging_, placed_, options_.threads).ok()) return;
  DropStaging(folder_, staging_, options_.threads);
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
// while it is free (RENAME_NOREPLACE); a name that holds a file or link is
// swapped with the staged file in one step (RENAME_EXCHANGE), so that the
// folder's file waits in the staging folder, whole, until the commit drops
// it or a discard puts it back.  Each is one rename, where the commit
// would unlink the old file and rename the new.
void StagedFolder::Place(const std::function<bool(std::string_view)>& finished) {
  const auto& step = options_.commit_step;
  std::vector<std::string> left;
  const std::vector<PlacedFile> chosen =
      Placeable(folder_, staging_, view_->TakeForPlacing(finished), options_.threads, &left);
  view_->GiveBack(left);
  if (chosen.empty()) return;
  placed_.reserve(chosen.size());  // no allocation between a rename and its note
  if (step) step("place");
  if (!WriteRecord(staging_, kPlacedDraft, kPlacedRecord, EncodePlaced(chosen)).ok()) return;
  for (const PlacedFile& file : chosen) {
    if (stop_placing_.load(std::memory_order_relaxed)) break;
    if (step) step("place " + file.name);
    const char* name = file.name.c_str();
    if (::renameat2(staging_, name, folder_, name,
                    file.swapped ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0) {
      // A name made or removed meanwhile, a file of another user in a
      // folder with the sticky bit: the commit sees to it, or says why not.
      if (errno == EEXIST || errno == ENOENT || errno == EPERM || errno == EACCES) continue;
      break;  // no such rename on this file system, or no room: the commit does the rest
    }
    placed_.push_back(file);
  }
  if (step) step("placed");
}

void StagedFolder::EndPlacing() {
  if (!placer_.joinable()) return;
  placer_.join();
  view_->EndPlacing(placed_);
}

}  // namespace patdb::text
