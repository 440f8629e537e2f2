#include "text/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace patdb::text {

void FileSystem::NoteWriteFailure(std::string name, Status status) {
  write_failures_.push_back({std::move(name), std::move(status)});
}

namespace {

class PosixFile final : public File {
 public:
  PosixFile(FileSystem* fs, std::string name, int fd) : fs_(fs), name_(std::move(name)), fd_(fd) {}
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
        Fail("read error", errno, /*write=*/false);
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
        Fail("write error", n < 0 ? errno : ENOSPC, /*write=*/true);
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  Status Truncate(uint64_t length) override {
    if (fd_ < 0) return Status::Error("file not open");
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      Fail("write error", errno, /*write=*/true);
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
    if (::close(fd_) != 0 && status_.ok()) Fail("close error", errno, /*write=*/true);
    fd_ = -1;
    return status_;
  }

  const Status& status() const override { return status_; }
  const std::string& name() const override { return name_; }

 private:
  void Fail(const char* what, int error, bool write) {
    if (!status_.ok()) return;  // the first failure is the one that matters
    status_ = Status::Error(what, error);
    if (write) fs_->NoteWriteFailure(name_, status_);
  }

  FileSystem* fs_;
  std::string name_;
  int fd_;
  uint64_t position_ = 0;
  Status status_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool IsFile(std::string_view name) override {
    struct stat st;
    return ::stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override {
    return Open(name, O_RDONLY, status, /*creating=*/false);
  }

  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override {
    return Open(name, O_RDWR, status, /*creating=*/false);
  }

  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return Open(name, O_RDWR | O_CREAT | O_TRUNC, status, /*creating=*/true);
  }

  Status Remove(std::string_view name) override {
    if (::unlink(std::string(name).c_str()) != 0) return Status::Error("erase error", errno);
    return Status::Ok();
  }

 private:
  std::unique_ptr<File> Open(std::string_view name, int flags, Status* status, bool creating) {
    std::string path(name);
    int fd;
    do {
      // O_NONBLOCK: a FIFO of a page's name must not hang the run; ordinary
      // files ignore the flag.
      fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      // A directory opens for reading on POSIX; it is no file for the run.
      // (Opening one for writing fails by itself.)
      struct stat st;
      if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
      }
    }
    if (fd < 0) {
      int error = errno;
      Status failed = Status::Error(creating ? "create error" : "open error", error);
      if (creating) NoteWriteFailure(path, failed);
      if (status) *status = failed;
      return nullptr;
    }
    if (status) *status = Status::Ok();
    return std::make_unique<PosixFile>(this, std::move(path), fd);
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace patdb::text
