/*
 * Implements File and FileSystem with Linux system calls. Names are resolved relative to a
 * directory descriptor, or to the current directory where that is AT_FDCWD. The methods that open
 * or create a named file meet in Open, which hands the descriptor to a PosixFile; the pairs that
 * do or do not follow links meet in StatAt, LinkAt and OpenFolderAt. Failures carry the errno
 * value in the Status, and callers such as LockFolder and NewFile decide by it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "files/file_system.h"

namespace patdb::files {

namespace {

Status FromErrno(const std::string& what, int error) {
  if (error == ENOENT) return Status::NotFound(what, error);
  if (error == EEXIST) return Status::AlreadyExists(what, error);
  return Status::IoError(what, error);
}

Status Unsupported(const std::string& what) { return Status::IoError(what, ENOTSUP); }

void Fill(const struct stat& st, EntryInfo* info);

// Keeps its own position and reads and writes at explicit offsets, so ReadAt and WriteAt leave the
// position of Read and Write alone. Owns the descriptor; -1 means closed. The first failure sticks
// in status_ and is what Close returns.
class PosixFile final : public File {
 public:
  PosixFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  ~PosixFile() override { Close(); }

  // An error and the end of the file can both give 0 bytes; status() tells them apart.
  size_t Read(void* buffer, size_t count) override {
    size_t done = ReadAt(position_, buffer, count);
    position_ += done;
    return done;
  }

  // With 4 bytes left and 10 asked for, pread gives 4, which is less than want, and 4 is returned
  // without a failure.
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    size_t done = 0;
    while (fd_ >= 0 && done < count) {
      const size_t want = count - done;
      ssize_t n =
          ::pread(fd_, static_cast<char*>(buffer) + done, want, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fail("read error", errno);
        break;
      }
      done += static_cast<size_t>(n);
      // A read of an ordinary file comes back short only at its end:
      // asking again would just return nothing.
      if (static_cast<size_t>(n) < want) break;
    }
    return done;
  }

  size_t Write(const void* bytes, size_t count) override {
    size_t done = WriteAt(position_, bytes, count);
    position_ += done;
    return done;
  }

  size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
    size_t done = 0;
    while (fd_ >= 0 && done < count) {
      ssize_t n = ::pwrite(fd_, static_cast<const char*>(bytes) + done, count - done,
                           static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A write of no bytes is treated as a full disk; otherwise the loop could go round for ever.
      if (n <= 0) {
        Fail("write error", n < 0 ? errno : ENOSPC);
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  Status Truncate(uint64_t length) override {
    if (fd_ < 0) return Status::Error("file not open");
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      Fail("write error", errno);
      return status_;
    }
    // Position 100 and a cut to 40 give position 40, so that the next Write leaves no gap of
    // zeros. A longer length does not move the position.
    if (position_ > length) position_ = length;
    return Status::Ok();
  }

  uint64_t Size() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }

  uint64_t Tell() override { return position_; }

  // May be called again, as the destructor does after a caller's Close: it then returns the same
  // status. That status may be the failure of an earlier read or write, which lets NewFile::Finish
  // catch it here.
  Status Close() override {
    if (fd_ < 0) return status_;
    if (::close(fd_) != 0 && status_.ok()) Fail("close error", errno);
    // Given up also after a failed close: the number may already belong to another file.
    fd_ = -1;
    return status_;
  }

  const Status& status() const override { return status_; }
  const std::string& name() const override { return name_; }

  Status Sync() override {
    if (fd_ < 0) return Status::Error("file not open");
    if (::fsync(fd_) != 0) {
      Fail("write error", errno);
      return status_;
    }
    return Status::Ok();
  }

  Status Info(EntryInfo* info) override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Status::IoError("look at " + name_, errno);
    Fill(st, info);
    return Status::Ok();
  }

  // fchmod is not subject to the umask, unlike the mode given at creation. A failure here is
  // returned but not kept in status_.
  Status SetMode(uint32_t mode) override {
    if (fd_ < 0) return Status::Error("file not open");
    if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
      return Status::IoError("set the mode of " + name_, errno);
    }
    return Status::Ok();
  }

 private:
  void Fail(const char* what, int error) {
    if (!status_.ok()) return;  // the first failure is the one that matters
    status_ = Status::Error(what, error);
  }

  std::string name_;
  int fd_;
  uint64_t position_ = 0;
  Status status_;
};

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

// Splits st_mode in two: 0100644 gives kFile and the mode 0644. kLink can come only from a stat
// that did not follow links.
void Fill(const struct stat& st, EntryInfo* info) {
  info->kind = KindOf(st.st_mode);
  info->mode = static_cast<uint32_t>(st.st_mode & 07777);
  info->owner = static_cast<uint32_t>(st.st_uid);
  info->device = static_cast<uint64_t>(st.st_dev);
  info->inode = static_cast<uint64_t>(st.st_ino);
  info->size = static_cast<uint64_t>(st.st_size);
}

class PosixFileSystem final : public FileSystem {
 public:
  // owned: the descriptor is closed with this object (and its lock goes).
  PosixFileSystem(int directory, std::optional<CalendarDate> date, bool owned)
      : directory_(directory), date_(date), owned_(owned) {}
  ~PosixFileSystem() override {
    if (owned_) ::close(directory_);
  }
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  // Follows links: a link to an ordinary file counts as a file here, while Stat calls it kLink.
  bool IsFile(std::string_view name) override {
    struct stat st;
    return ::fstatat(directory_, std::string(name).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
  }

  // The mode means nothing without O_CREAT.
  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override {
    return Open(name, O_RDONLY, 0666, status);
  }

  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override {
    return Open(name, O_RDWR, 0666, status);
  }

  // Fails when the last part of the name is a symbolic link; links in the folders before it are
  // still followed.
  std::unique_ptr<File> OpenOwn(std::string_view name, Status* status) override {
    return Open(name, O_RDONLY | O_NOFOLLOW, 0666, status);
  }

  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return CreateWithMode(name, 0666, status);
  }

  std::unique_ptr<File> CreateWithMode(std::string_view name, uint32_t mode,
                                       Status* status) override {
    // O_EXCL|O_NOFOLLOW: the file is made new or not at all; nothing is
    // ever written through a name that exists.  Most names are free (a
    // run writes into a folder of its own), so that is tried first.
    constexpr int kNew = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    Status first;
    std::unique_ptr<File> file = Open(name, kNew, mode, &first);
    if (file || first.os_error() != EEXIST) {
      if (status) *status = first;
      return file;
    }
    // A name that exists is unlinked, never opened: whatever a link under
    // it points to stays as it is.  A directory, FIFO or device is no file
    // of the run's and is left alone.  A name planted again since the
    // unlink makes the second create fail instead of leading it elsewhere.
    std::string path(name);
    struct stat st;
    if (::fstatat(directory_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        return Failed("create error", S_ISDIR(st.st_mode) ? EISDIR : EEXIST, status);
      }
      // ENOENT is fine: the name went away by itself since the look at it.
      if (::unlinkat(directory_, path.c_str(), 0) != 0 && errno != ENOENT) {
        return Failed("create error", errno, status);
      }
    }
    return Open(name, kNew, mode, status);
  }

  // O_TMPFILE makes a file without a name in this folder's file system, so it is gone when its
  // descriptor closes. shown_as is only what name() returns.
  std::unique_ptr<File> CreateScratch(std::string_view shown_as, Status* status) override {
    int fd;
    do {
      fd = ::openat(directory_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed("create error", errno, status);
    if (status) *status = Status::Ok();
    return std::make_unique<PosixFile>(std::string(shown_as), fd);
  }

  Status Remove(std::string_view name) override {
    if (::unlinkat(directory_, std::string(name).c_str(), 0) != 0) {
      return FromErrno("erase error", errno);
    }
    return Status::Ok();
  }

  // A date given at construction stands in for the clock, also in folders opened from this one.
  CalendarDate Today() override { return date_ ? *date_ : LocalToday(); }

  Status Stat(std::string_view name, EntryInfo* info) override {
    return StatAt(name, AT_SYMLINK_NOFOLLOW, info);
  }

  Status StatFollowing(std::string_view name, EntryInfo* info) override {
    return StatAt(name, 0, info);
  }

  Status StatFolder(EntryInfo* info) override {
    struct stat st;
    // fstat needs a real descriptor and does not take AT_FDCWD.
    const int got = directory_ == AT_FDCWD ? ::stat(".", &st) : ::fstat(directory_, &st);
    if (got != 0) return FromErrno("look at the folder", errno);
    Fill(st, info);
    return Status::Ok();
  }

  // Appends to entries without clearing them, in the order readdir gives; the folder itself and
  // its parent are left out.
  Status List(std::vector<std::pair<std::string, EntryKind>>* entries) override {
    // A listing of its own, from the start: the descriptor's position is
    // shared with every copy of it.
    const int listing = ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fdopendir takes over the descriptor and closedir closes it; it is closed by hand
    // only when fdopendir failed.
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr) {
      const int error = errno;
      if (listing >= 0) ::close(listing);
      return FromErrno("list the folder", error);
    }
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      EntryKind kind = EntryKind::kOther;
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
        case DT_UNKNOWN: {  // some file systems do not say: look
          EntryInfo info;
          kind = Stat(name, &info).ok() ? info.kind : EntryKind::kMissing;
          break;
        }
        default:
          break;
      }
      entries->emplace_back(std::move(name), kind);
    }
    const int error = errno;
    ::closedir(dir);
    return error == 0 ? Status::Ok() : FromErrno("list the folder", error);
  }

  // With kReplace the target name refers to the old file or the new one at any moment. kExchange
  // needs both names to exist, and the remaining mode fails with EEXIST on a taken target. A
  // target on another file system gives EXDEV.
  Status Rename(std::string_view from, FileSystem& into, std::string_view to,
                RenameMode mode) override {
    const std::string source(from), target(to);
    if (into.descriptor() == -1 && &into != this) return Unsupported("rename " + source);
    const int target_folder = &into == this ? directory_ : into.descriptor();
    int done;
    if (mode == RenameMode::kReplace) {
      done = ::renameat(directory_, source.c_str(), target_folder, target.c_str());
    } else {
      done = ::renameat2(directory_, source.c_str(), target_folder, target.c_str(),
                         mode == RenameMode::kExchange ? RENAME_EXCHANGE : RENAME_NOREPLACE);
    }
    return done == 0 ? Status::Ok() : FromErrno("rename " + source, errno);
  }

  Status Link(std::string_view from, FileSystem& into, std::string_view to) override {
    return LinkAt(from, into, to, 0);
  }

  Status LinkFollowing(std::string_view from, FileSystem& into, std::string_view to) override {
    return LinkAt(from, into, to, AT_SYMLINK_FOLLOW);
  }

  Status Sync() override {
    // Opened anew because directory_ may be AT_FDCWD, which openat takes and fsync does not.
    const int fd = ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno("sync the folder", errno);
    const int done = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return done == 0 ? Status::Ok() : FromErrno("sync the folder", error);
  }

  Status MakeFolder(std::string_view name, uint32_t mode) override {
    const std::string path(name);
    if (::mkdirat(directory_, path.c_str(), static_cast<mode_t>(mode)) != 0) {
      return FromErrno("make " + path, errno);
    }
    return Status::Ok();
  }

  // AT_REMOVEDIR acts as rmdir: a folder that is not empty stays, and the call fails.
  Status RemoveFolder(std::string_view name) override {
    const std::string path(name);
    if (::unlinkat(directory_, path.c_str(), AT_REMOVEDIR) != 0) {
      return FromErrno("remove " + path, errno);
    }
    return Status::Ok();
  }

  std::unique_ptr<FileSystem> OpenFolder(std::string_view name, Status* status) override {
    return OpenFolderAt(name, O_NOFOLLOW, status);
  }

  std::unique_ptr<FileSystem> OpenNamedFolder(std::string_view name, Status* status) override {
    return OpenFolderAt(name, 0, status);
  }

  // LOCK_NB makes the call fail at once with EWOULDBLOCK, which LockFolder reports as kBusy. The
  // lock belongs to the open folder, so it needs a descriptor, and AT_FDCWD is none. Asking again
  // on the same descriptor changes the mode of the lock instead of adding one.
  Status Lock(LockMode mode) override {
    if (directory_ == AT_FDCWD) return Unsupported("lock the folder");
    while (::flock(directory_, (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      if (errno != EINTR) return FromErrno("lock the folder", errno);
    }
    return Status::Ok();
  }

  int descriptor() const override { return directory_; }

 private:
  static std::unique_ptr<File> Failed(const char* what, int error, Status* status) {
    if (status) *status = FromErrno(what, error);
    return nullptr;
  }

  // On failure *info is reset, so no values of an earlier call are left in it.
  Status StatAt(std::string_view name, int flags, EntryInfo* info) {
    struct stat st;
    const std::string path(name);
    if (::fstatat(directory_, path.c_str(), &st, flags) != 0) {
      *info = EntryInfo{};
      return FromErrno("look at " + path, errno);
    }
    Fill(st, info);
    return Status::Ok();
  }

  // Without AT_SYMLINK_FOLLOW a link is itself given the second name; with it, the file it points
  // to is. An existing target is not replaced: the call gives EEXIST, on which KeepPrevious tries
  // the next name.
  Status LinkAt(std::string_view from, FileSystem& into, std::string_view to, int flags) {
    const std::string source(from), target(to);
    if (into.descriptor() == -1 && &into != this) return Unsupported("link " + source);
    const int target_folder = &into == this ? directory_ : into.descriptor();
    if (::linkat(directory_, source.c_str(), target_folder, target.c_str(), flags) != 0) {
      return FromErrno("link " + source, errno);
    }
    return Status::Ok();
  }

  // status must not be null here, unlike in Open. The new object owns its descriptor and inherits
  // the date.
  std::unique_ptr<FileSystem> OpenFolderAt(std::string_view name, int flags, Status* status) {
    const std::string path(name);
    const int fd = ::openat(directory_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0) {
      *status = FromErrno("open " + path, errno);
      return nullptr;
    }
    *status = Status::Ok();
    return std::make_unique<PosixFileSystem>(fd, date_, true);
  }

  std::unique_ptr<File> Open(std::string_view name, int flags, uint32_t mode, Status* status) {
    std::string path(name);
    const bool creating = (flags & O_CREAT) != 0;
    int fd;
    do {
      // O_NONBLOCK: a FIFO of a page's name must not hang the run; ordinary
      // files ignore the flag.
      fd = ::openat(directory_, path.c_str(), flags | O_CLOEXEC | O_NONBLOCK,
                    static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    // A file just created needs no look: O_EXCL made it, so it is an ordinary one.
    if (fd >= 0 && !creating) {
      // A directory opens for reading on POSIX, a FIFO or a device for
      // both; none of them is a file for the run.
      struct stat st;
      if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        // Set after close, which could change errno; a FIFO or a device is reported as EISDIR too.
        errno = EISDIR;
      }
    }
    if (fd < 0) return Failed(creating ? "create error" : "open error", errno, status);
    if (status) *status = Status::Ok();
    return std::make_unique<PosixFile>(std::move(path), fd);
  }

  int directory_;
  std::optional<CalendarDate> date_;
  bool owned_;
};

}  // namespace

// Follows the process: after a chdir the same names mean files in the new current directory. Such
// an object cannot be locked.
std::unique_ptr<FileSystem> NewPosixFileSystem(std::optional<CalendarDate> date) {
  return std::make_unique<PosixFileSystem>(AT_FDCWD, date, false);
}

// directory stays the caller's: it has to be open as long as the object is used, and is not closed
// with it.
std::unique_ptr<FileSystem> NewPosixFileSystemAt(int directory, std::optional<CalendarDate> date) {
  return std::make_unique<PosixFileSystem>(directory, date, false);
}

// The folder stays open until the object goes, which also keeps a lock taken on it. Links in path
// are followed.
std::unique_ptr<FileSystem> OpenPosixFolder(const std::string& path, Status* status,
                                            std::optional<CalendarDate> date) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *status = FromErrno("open the folder " + path, errno);
    return nullptr;
  }
  *status = Status::Ok();
  return std::make_unique<PosixFileSystem>(fd, date, true);
}

}  // namespace patdb::files
