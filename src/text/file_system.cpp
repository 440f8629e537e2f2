#include "text/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace patdb::text {

namespace {

class PosixFile final : public File {
 public:
  PosixFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  ~PosixFile() override { Close(); }

  size_t Read(void* buffer, size_t count) override {
    size_t done = ReadAt(position_, buffer, count);
    position_ += done;
    return done;
  }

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
    if (position_ > length) position_ = length;
    return Status::Ok();
  }

  uint64_t Size() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }

  uint64_t Tell() override { return position_; }

  Status Close() override {
    if (fd_ < 0) return status_;
    if (::close(fd_) != 0 && status_.ok()) Fail("close error", errno);
    fd_ = -1;
    return status_;
  }

  const Status& status() const override { return status_; }
  const std::string& name() const override { return name_; }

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

Status FromErrno(const char* what, int error) {
  if (error == ENOENT) return Status::NotFound(what, error);
  if (error == EEXIST) return Status::AlreadyExists(what, error);
  return Status::IoError(what, error);
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(int directory, std::optional<CalendarDate> date)
      : directory_(directory), date_(date) {}

  bool IsFile(std::string_view name) override {
    struct stat st;
    return ::fstatat(directory_, std::string(name).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
  }

  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override {
    return Open(name, O_RDONLY, status);
  }

  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override {
    return Open(name, O_RDWR, status);
  }

  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    // O_EXCL|O_NOFOLLOW: the file is made new or not at all; nothing is
    // ever written through a name that exists.  Most names are free (a
    // run writes into a folder of its own), so that is tried first.
    constexpr int kNew = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    Status first;
    std::unique_ptr<File> file = Open(name, kNew, &first);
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
      if (::unlinkat(directory_, path.c_str(), 0) != 0 && errno != ENOENT) {
        return Failed("create error", errno, status);
      }
    }
    return Open(name, kNew, status);
  }

  Status Remove(std::string_view name) override {
    if (::unlinkat(directory_, std::string(name).c_str(), 0) != 0) {
      return FromErrno("erase error", errno);
    }
    return Status::Ok();
  }

  CalendarDate Today() override { return date_ ? *date_ : LocalToday(); }

 private:
  static std::unique_ptr<File> Failed(const char* what, int error, Status* status) {
    if (status) *status = FromErrno(what, error);
    return nullptr;
  }

  std::unique_ptr<File> Open(std::string_view name, int flags, Status* status) {
    std::string path(name);
    const bool creating = (flags & O_CREAT) != 0;
    int fd;
    do {
      // O_NONBLOCK: a FIFO of a page's name must not hang the run; ordinary
      // files ignore the flag.
      fd = ::openat(directory_, path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && !creating) {
      // A directory opens for reading on POSIX, a FIFO or a device for
      // both; none of them is a file for the run.
      struct stat st;
      if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
      }
    }
    if (fd < 0) return Failed(creating ? "create error" : "open error", errno, status);
    if (status) *status = Status::Ok();
    return std::make_unique<PosixFile>(std::move(path), fd);
  }

  int directory_;
  std::optional<CalendarDate> date_;
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(std::optional<CalendarDate> date) {
  return std::make_unique<PosixFileSystem>(AT_FDCWD, date);
}

std::unique_ptr<FileSystem> NewPosixFileSystemAt(int directory, std::optional<CalendarDate> date) {
  return std::make_unique<PosixFileSystem>(directory, date);
}

CalendarDate LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// A file whose failures to write are noted with the file system that made it.
class RecordingFileSystem::RecordedFile final : public File {
 public:
  RecordedFile(RecordingFileSystem* fs, std::unique_ptr<File> inner)
      : fs_(fs), inner_(std::move(inner)) {}

  size_t Read(void* buffer, size_t count) override { return inner_->Read(buffer, count); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return inner_->ReadAt(offset, buffer, count);
  }
  size_t Write(const void* bytes, size_t count) override {
    return Check(inner_->Write(bytes, count), count);
  }
  size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
    return Check(inner_->WriteAt(offset, bytes, count), count);
  }
  Status Truncate(uint64_t length) override { return Check(inner_->Truncate(length)); }
  uint64_t Size() override { return inner_->Size(); }
  uint64_t Tell() override { return inner_->Tell(); }
  // A close fails on its own account only when the file was well before
  // it; a read error that the file holds is no failure to write.
  Status Close() override {
    const bool well = inner_->status().ok();
    Status status = inner_->Close();
    return well ? Check(status) : status;
  }
  const Status& status() const override { return inner_->status(); }
  const std::string& name() const override { return inner_->name(); }

 private:
  size_t Check(size_t done, size_t asked) {
    if (done < asked) {
      Note(inner_->status().ok() ? Status::Error("write error", ENOSPC) : inner_->status());
    }
    return done;
  }
  Status Check(Status status) {
    if (!status.ok()) Note(status);
    return status;
  }
  // One note per file: its first failure is the one that tells why.
  void Note(const Status& status) {
    if (noted_) return;
    noted_ = true;
    fs_->NoteWriteFailure(inner_->name(), status);
  }

  RecordingFileSystem* fs_;
  std::unique_ptr<File> inner_;
  bool noted_ = false;
};

std::unique_ptr<File> RecordingFileSystem::Wrap(std::unique_ptr<File> file) {
  if (!file) return nullptr;
  return std::make_unique<RecordedFile>(this, std::move(file));
}

std::unique_ptr<File> RecordingFileSystem::OpenRead(std::string_view name, Status* status) {
  {
    std::lock_guard<SpinLock> lock(mutex_);
    last_read_ = std::string(name);
  }
  return Wrap(inner_.OpenRead(name, status));
}

std::unique_ptr<File> RecordingFileSystem::OpenReadWrite(std::string_view name, Status* status) {
  return Wrap(inner_.OpenReadWrite(name, status));
}

std::unique_ptr<File> RecordingFileSystem::Create(std::string_view name, Status* status) {
  Status local;
  Status* reason = status ? status : &local;
  std::unique_ptr<File> file = inner_.Create(name, reason);
  if (!file) NoteWriteFailure(std::string(name), *reason);
  return Wrap(std::move(file));
}

std::vector<WriteFailure> RecordingFileSystem::write_failures() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return write_failures_;
}

size_t RecordingFileSystem::write_failure_count() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return write_failures_.size();
}

void RecordingFileSystem::NoteWriteFailure(std::string name, Status status) {
  std::lock_guard<SpinLock> lock(mutex_);
  write_failures_.push_back({std::move(name), std::move(status)});
}

std::string RecordingFileSystem::last_read() const {
  std::lock_guard<SpinLock> lock(mutex_);
  return last_read_;
}

}  // namespace patdb::text
