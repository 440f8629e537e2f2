// The program's only door to the file system.  Every byte that the run
// reads or writes goes through a File made by a FileSystem, so that tests
// can put a failing disk behind the same code (see tests/support).
//
// Names are used unchanged, relative to the file system's folder.  No
// operation translates anything: files are byte streams.
//
// Create makes a new file: it never writes through a name that exists,
// so a link planted under an output name cannot lead a write into the
// file it points to.  An implementation is safe to call from several
// threads at once; one File is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/spin_lock.h"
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

// A day of the local calendar, as the table headers record it.
struct CalendarDate {
  int year = 1900;  // e.g. 2026
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  bool operator==(const CalendarDate&) const = default;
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
  // Makes a new, empty file of that name, open for reading and writing.
  // A file or link of that name is taken away first (never written
  // through); a directory or other special entry makes it fail.
  virtual std::unique_ptr<File> Create(std::string_view name, Status* status) = 0;
  // Deletes the file.
  virtual Status Remove(std::string_view name) = 0;
  // Today's date, for the files that record when they were written.
  virtual CalendarDate Today() = 0;
};

// The real file system of the machine (POSIX calls), names relative to the
// working directory.  With a date, Today() gives it instead of the clock's.
std::unique_ptr<FileSystem> NewPosixFileSystem(std::optional<CalendarDate> date = std::nullopt);

// The same below an open directory (the descriptor stays the caller's).
std::unique_ptr<FileSystem> NewPosixFileSystemAt(int directory,
                                                 std::optional<CalendarDate> date = std::nullopt);

// The local calendar date of the machine's clock.
CalendarDate LocalToday();

// A failure to write that the run met and went on after, so that it can
// name every such file at the end instead of reporting success.
struct WriteFailure {
  std::string name;
  Status status;
};

// Passes everything to another file system and notes every failure to
// write through it: a create that failed, a write that came back short, a
// truncation or a close that failed.  So any file system, a fake one in a
// test included, has its write failures seen the same way.
class RecordingFileSystem final : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& inner) : inner_(inner) {}

  bool IsFile(std::string_view name) override { return inner_.IsFile(name); }
  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override;
  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  Status Remove(std::string_view name) override { return inner_.Remove(name); }
  CalendarDate Today() override { return inner_.Today(); }

  // Write failures seen so far, in order; a file may appear more than once.
  std::vector<WriteFailure> write_failures() const;
  size_t write_failure_count() const;
  void NoteWriteFailure(std::string name, Status status);
  // The file last opened for reading ("" before any), to tell where a run
  // was when it had to stop.
  std::string last_read() const;

 private:
  class RecordedFile;
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file);

  FileSystem& inner_;
  mutable SpinLock mutex_;
  std::vector<WriteFailure> write_failures_;
  std::string last_read_;
};

}  // namespace patdb::text
