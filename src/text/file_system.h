// The program's only door to the file system.  Every byte that the run
// reads or writes goes through a File made by a FileSystem, so that tests
// can put a failing disk behind the same code (see tests/support).
//
// Names are used unchanged, relative to the working directory.  No
// operation translates anything: files are byte streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/status.h"

namespace patdb::text {

// One open file.  Reads and writes at the current position advance it;
// ReadAt/WriteAt leave it where it is.
class File {
 public:
  virtual ~File() = default;
  // Bytes read (0 at the end of the file or on failure; see status()).
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
  // Bytes written; fewer than asked for only on failure.
  virtual size_t Write(const void* bytes, size_t count) = 0;
  virtual size_t WriteAt(uint64_t offset, const void* bytes, size_t count) = 0;
  virtual Status Truncate(uint64_t length) = 0;
  virtual uint64_t Size() = 0;
  // The current position.
  virtual uint64_t Tell() = 0;
  virtual Status Close() = 0;
  // The first failure seen on this file, if any.
  virtual const Status& status() const = 0;
  virtual const std::string& name() const = 0;
};

// A failure to write that the run met and went on after, so that it can
// name every such file at the end instead of reporting success.
struct WriteFailure {
  std::string name;
  Status status;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when an ordinary file of that name exists (not a directory).
  virtual bool IsFile(std::string_view name) = 0;
  // Opens an existing file for reading only.  nullptr on failure, with the
  // reason in *status.
  virtual std::unique_ptr<File> OpenRead(std::string_view name, Status* status) = 0;
  // Opens an existing file for reading and writing.
  virtual std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) = 0;
  // Creates the file, or truncates an existing one to length 0, and opens
  // it for reading and writing.
  virtual std::unique_ptr<File> Create(std::string_view name, Status* status) = 0;
  // Deletes the file.
  virtual Status Remove(std::string_view name) = 0;

  // Write failures seen so far on files of this file system, in order.
  const std::vector<WriteFailure>& write_failures() const { return write_failures_; }
  void NoteWriteFailure(std::string name, Status status);

 private:
  std::vector<WriteFailure> write_failures_;
};

// The real file system of the machine (POSIX calls).
std::unique_ptr<FileSystem> NewPosixFileSystem();

}  // namespace patdb::text
