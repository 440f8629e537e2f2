#include "files/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace patdb::exporter {

namespace {

// Bytes held before they are written.
constexpr size_t kWriteBytes = 1 << 20;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside path: ".<name>.<pid>-<n>.part".
std::string TemporaryName(const std::string& path, int attempt) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
         ".part";
}

}  // namespace

text::Status NewFile::Create(const std::string& path, std::unique_ptr<NewFile>* out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryName(path, attempt);
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      out->reset(new NewFile(path, std::move(temporary), fd));
      return text::Status::Ok();
    }
    // Only a name that is taken is worth another try.
    if (errno != EEXIST)
      return text::Status::Error("cannot create a file in " + FolderOf(path), errno);
  }
  return text::Status::Error("cannot create a file in " + FolderOf(path), EEXIST);
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!in_place_) ::unlink(temporary_.c_str());
}

text::Status NewFile::Write(std::string_view bytes) {
  held_.append(bytes);
  return held_.size() >= kWriteBytes ? Flush() : text::Status::Ok();
}

text::Status NewFile::Flush() {
  size_t done = 0;
  while (done < held_.size()) {
    ssize_t n = ::write(fd_, held_.data() + done, held_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      held_.clear();
      return text::Status::Error("cannot write " + path_, error);
    }
    done += static_cast<size_t>(n);
  }
  held_.clear();
  return text::Status::Ok();
}

text::Status NewFile::Finish() {
  if (fd_ < 0) return text::Status::Error("cannot write " + path_ + ": already closed");
  text::Status status = Flush();
  // On the disk before its name is: a crash must not leave an empty file
  // under the final name.
  if (status.ok() && ::fsync(fd_) != 0)
    status = text::Status::Error("cannot write " + path_, errno);
  if (::close(fd_) != 0 && status.ok())
    status = text::Status::Error("cannot write " + path_, errno);
  fd_ = -1;
  return status;
}

text::Status NewFile::PutInPlace() {
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    return text::Status::Error("cannot put " + path_ + " in place", errno);
  }
  in_place_ = true;
  // The new name, too, is made durable.
  int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return text::Status::Ok();
}

}  // namespace patdb::exporter
