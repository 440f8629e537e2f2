// The program's only door to the file system.  Every byte that the run
// reads or writes, and every rename, link, listing, lock and sync, goes
// through a File or a FileSystem, so that tests can put a failing disk
// behind the same code (see tests/support/faulty_file_system.h).
//
// A FileSystem is one folder: names are used unchanged, relative to it.
// No operation translates anything: files are byte streams.
//
// Create makes a new file: it never writes through a name that exists,
// so a link planted under an output name cannot lead a write into the
// file it points to.  An implementation is safe to call from several
// threads at once; one File is used by one thread at a time.
//
// The folder operations below the file ones have a default that fails
// with ENOTSUP, so that a file system made for one test needs only the
// calls that test makes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/spin_lock.h"
#include "text/status.h"

namespace patdb::files {

using text::Status;

// What kind of entry a name is in a folder (not following a link).
enum class EntryKind { kMissing, kFile, kLink, kDirectory, kOther };

// An entry of a folder as it stands, links not followed.
struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;
  uint32_t mode = 0;  // permission bits
  uint32_t owner = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
};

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
  // Forces the file's bytes to the disk.
  virtual Status Sync() { return Status::IoError("sync " + name(), ENOTSUP); }
  // Sets the permission bits (the low twelve bits of a mode).
  virtual Status SetMode(uint32_t /*mode*/) {
    return Status::IoError("set the mode of " + name(), ENOTSUP);
  }
  // What the open file is (its mode, owner, inode and size).
  virtual Status Info(EntryInfo* /*info*/) { return Status::IoError("look at " + name(), ENOTSUP); }
};

// Reads the file from its current position to its end, appending the
// bytes; the file's first failure, if any.
Status ReadRest(File& file, std::string* bytes);

// A day of the local calendar, as the table headers record it.
struct CalendarDate {
  int year = 1900;  // e.g. 2026
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  bool operator==(const CalendarDate&) const = default;
};

// How a rename treats the name it renames to.
enum class RenameMode {
  kReplace,    // a file or link there is replaced, in one step
  kNoReplace,  // only while the name is free (EEXIST otherwise)
  kExchange,   // the two entries trade names, in one step; both must exist
};

enum class LockMode { kExclusive, kShared };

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

  // Opens a file that the program wrote itself, for reading: a link is
  // not followed, only a regular file opens, and the open never waits
  // (a FIFO under the name must not hang the caller).
  virtual std::unique_ptr<File> OpenOwn(std::string_view name, Status* status);
  // What the name is, links not followed.  NotFound when it is missing.
  virtual Status Stat(std::string_view name, EntryInfo* info);
  // What the name is, a symbolic link followed to what it points to: for
  // names the user gave (a page, a folder), whose links are the user's
  // own choice.  NotFound when the name or the link's target is missing.
  virtual Status StatFollowing(std::string_view name, EntryInfo* info);
  // The folder's own entry (its mode and owner).
  virtual Status StatFolder(EntryInfo* info);
  // Every entry of the folder but "." and "..", with its kind.
  virtual Status List(std::vector<std::pair<std::string, EntryKind>>* entries);
  // Renames `from` of this folder to `to` of the folder `into` (which may
  // be this one).  Both must be folders of one kind of file system.
  virtual Status Rename(std::string_view from, FileSystem& into, std::string_view to,
                        RenameMode mode);
  // Makes `to` of `into` a second name of the file `from`.
  virtual Status Link(std::string_view from, FileSystem& into, std::string_view to);
  // The same, a symbolic link `from` followed: `to` becomes a name of the
  // file it points to.  (A hard link to the symbolic link itself would
  // point elsewhere from `into` when its target is relative.)
  virtual Status LinkFollowing(std::string_view from, FileSystem& into, std::string_view to);
  // Forces the folder's entries (names made, renamed, removed) to the disk.
  virtual Status Sync();
  virtual Status MakeFolder(std::string_view name, uint32_t mode);
  virtual Status RemoveFolder(std::string_view name);
  // The folder of that name inside this one, not following a link.
  virtual std::unique_ptr<FileSystem> OpenFolder(std::string_view name, Status* status);
  // A folder the user named (a path relative to this one, or absolute),
  // a symbolic link followed: where the user sends the program is theirs
  // to choose.  The program's own folders are opened with OpenFolder.
  virtual std::unique_ptr<FileSystem> OpenNamedFolder(std::string_view name, Status* status);
  // Locks the folder for as long as this object lives, without waiting:
  // EWOULDBLOCK when another holds a lock that excludes it.
  virtual Status Lock(LockMode mode);
  // Creates a new file with at most the given permission bits.
  virtual std::unique_ptr<File> CreateWithMode(std::string_view name, uint32_t mode,
                                               Status* status);
  // A new file of this folder without a name, for scratch data: it goes
  // when closed, and a kill leaves nothing of it.  `shown_as` names it in
  // messages.
  virtual std::unique_ptr<File> CreateScratch(std::string_view shown_as, Status* status);
  // For implementations of Rename and Link: the folder's descriptor
  // where it has one, -1 otherwise.  Wrappers pass it on.
  virtual int descriptor() const { return -1; }
};

// The real file system of the machine (POSIX calls), names relative to the
// working directory.  With a date, Today() gives it instead of the clock's.
std::unique_ptr<FileSystem> NewPosixFileSystem(std::optional<CalendarDate> date = std::nullopt);

// The same below an open directory (the descriptor stays the caller's).
std::unique_ptr<FileSystem> NewPosixFileSystemAt(int directory,
                                                 std::optional<CalendarDate> date = std::nullopt);

// The folder of that path (relative to the working directory), opened
// and held until the object goes; nullptr with the reason on failure.
std::unique_ptr<FileSystem> OpenPosixFolder(const std::string& path, Status* status,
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
  std::unique_ptr<File> CreateWithMode(std::string_view name, uint32_t mode,
                                       Status* status) override;
  // A failure to read it back is a failure of what the run wrote, and
  // noted as one.
  std::unique_ptr<File> CreateScratch(std::string_view shown_as, Status* status) override;

  // Write failures seen so far, in order; a file may appear more than once.
  std::vector<WriteFailure> write_failures() const;
  size_t write_failure_count() const;
  void NoteWriteFailure(std::string name, Status status);
  // Files that could not be opened for reading, or failed while read, in
  // order (a file may appear more than once), with the first failure.
  std::vector<WriteFailure> read_failures() const;
  void NoteReadFailure(std::string name, Status status);
  // The file last opened for reading ("" before any), to tell where a run
  // was when it had to stop.
  std::string last_read() const;

 private:
  class RecordedFile;
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file);
  std::unique_ptr<File> Created(std::string_view name, std::unique_ptr<File> file,
                                const Status& reason);

  FileSystem& inner_;
  mutable text::SpinLock mutex_;
  std::vector<WriteFailure> write_failures_;
  std::vector<WriteFailure> read_failures_;
  std::string last_read_;
};

}  // namespace patdb::files

// The names the rest of the program knows the file interface by.
namespace patdb::text {
using files::CalendarDate;
using files::EntryKind;
using files::File;
using files::FileSystem;
using files::LocalToday;
using files::NewPosixFileSystem;
using files::NewPosixFileSystemAt;
using files::RecordingFileSystem;
using files::WriteFailure;
}  // namespace patdb::text
