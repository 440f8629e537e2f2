/*
 * Forwards file operations to an inner file system and remembers which of them failed. The files
 * it opens or creates come back wrapped; the wrapper compares counts and statuses on the way
 * through and reports a failure to the file system that made it. Counts and statuses reach the
 * caller as the inner file gave them, so recording does not change an outcome. Write failures,
 * read failures and the last name read are guarded by one mutex.
 */
#include "files/file_system.h"

namespace patdb::files {

// A file whose failures to write are noted with the file system that made it.
class RecordingFileSystem::RecordedFile final : public File {
 public:
  // reads_are_writes: the file is scratch data of the run's own, which
  // it has to read back.
  RecordedFile(RecordingFileSystem* fs, std::unique_ptr<File> inner, bool reads_are_writes = false)
      : fs_(fs), inner_(std::move(inner)), reads_are_writes_(reads_are_writes) {}

  size_t Read(void* buffer, size_t count) override {
    return CheckRead(inner_->Read(buffer, count), count);
  }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return CheckRead(inner_->ReadAt(offset, buffer, count), count);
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
  Status Sync() override { return Check(inner_->Sync()); }
  // Passed through without a note: a failure to set the mode reaches the caller alone.
  Status SetMode(uint32_t mode) override { return inner_->SetMode(mode); }
  Status Info(EntryInfo* info) override { return inner_->Info(info); }
  // A close fails on its own account only when the file was well before
  // it; a read error that the file holds is no failure to write.
  Status Close() override {
    // Asked before the close, because afterwards the status could already be the close's own
    // failure.
    const bool well = inner_->status().ok();
    Status status = inner_->Close();
    return well ? Check(status) : status;
  }
  const Status& status() const override { return inner_->status(); }
  const std::string& name() const override { return inner_->name(); }

 private:
  // A short read means different things for the two kinds of file. If 4096 bytes are asked for,
  // 1000 arrive and the status is ok, an ordinary file has simply ended and nothing is noted; a
  // scratch file has lost data the run wrote, which is noted as EIO among the write failures.
  size_t CheckRead(size_t done, size_t asked) {
    if (done < asked && reads_are_writes_) {
      Note(inner_->status().ok() ? Status::Error("read error", EIO) : inner_->status());
    } else if (done < asked && !read_noted_ && !inner_->status().ok()) {
      // Kept apart from noted_, so that a read failure does not use up the file's one write note.
      read_noted_ = true;
      fs_->NoteReadFailure(inner_->name(), inner_->status());
    }
    return done;
  }
  // A short count is a failure even when the inner status is still ok: with 4096 asked and 4000
  // done, the note then carries ENOSPC, so that a noted failure has a reason.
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

  // Not owned, and used whenever a failure is noted, even during Close: the file system must
  // outlive its files.
  RecordingFileSystem* fs_;
  std::unique_ptr<File> inner_;
  bool reads_are_writes_;
  bool noted_ = false;
  bool read_noted_ = false;
};

// Null passes through, so callers can hand over the result of an open unchecked; noting the failed
// open is left to them.
std::unique_ptr<File> RecordingFileSystem::Wrap(std::unique_ptr<File> file) {
  if (!file) return nullptr;
  return std::make_unique<RecordedFile>(this, std::move(file));
}

// A scratch file that cannot be created is not noted; only the caller's status tells of it.
std::unique_ptr<File> RecordingFileSystem::CreateScratch(std::string_view shown_as,
                                                         Status* status) {
  std::unique_ptr<File> file = inner_.CreateScratch(shown_as, status);
  if (!file) return nullptr;
  return std::make_unique<RecordedFile>(this, std::move(file), /*reads_are_writes=*/true);
}

std::unique_ptr<File> RecordingFileSystem::OpenRead(std::string_view name, Status* status) {
  {
    // The block releases the lock before the open: NoteReadFailure takes the same mutex, and no
    // other thread should spin while the disk is at work.
    std::lock_guard<text::SpinLock> lock(mutex_);
    // Set before the open, so last_read() also gives a name that failed to open.
    last_read_ = std::string(name);
  }
  Status local;
  // The caller may pass no status, but the note needs the reason all the same.
  Status* reason = status ? status : &local;
  std::unique_ptr<File> file = inner_.OpenRead(name, reason);
  if (!file) NoteReadFailure(std::string(name), *reason);
  return Wrap(std::move(file));
}

// A failed open is not noted here, unlike in OpenRead and Create; once the file is open, its
// failures are.
std::unique_ptr<File> RecordingFileSystem::OpenReadWrite(std::string_view name, Status* status) {
  return Wrap(inner_.OpenReadWrite(name, status));
}

std::unique_ptr<File> RecordingFileSystem::Create(std::string_view name, Status* status) {
  Status local;
  Status* reason = status ? status : &local;
  std::unique_ptr<File> file = inner_.Create(name, reason);
  return Created(name, std::move(file), *reason);
}

std::unique_ptr<File> RecordingFileSystem::CreateWithMode(std::string_view name, uint32_t mode,
                                                          Status* status) {
  Status local;
  Status* reason = status ? status : &local;
  std::unique_ptr<File> file = inner_.CreateWithMode(name, mode, reason);
  return Created(name, std::move(file), *reason);
}

// Shared end of both ways to create: a file that could not be made counts as a write failure under
// its name. The reason is used only when file is null.
std::unique_ptr<File> RecordingFileSystem::Created(std::string_view name,
                                                   std::unique_ptr<File> file,
                                                   const Status& reason) {
  if (!file) NoteWriteFailure(std::string(name), reason);
  return Wrap(std::move(file));
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding.
std::vector<WriteFailure> RecordingFileSystem::write_failures() const {
  std::lock_guard<text::SpinLock> lock(mutex_);
  return write_failures_;
}

size_t RecordingFileSystem::write_failure_count() const {
  std::lock_guard<text::SpinLock> lock(mutex_);
  return write_failures_.size();
}

// Taken by value, so the strings are copied before the lock is held and only moved under it.
void RecordingFileSystem::NoteWriteFailure(std::string name, Status status) {
  std::lock_guard<text::SpinLock> lock(mutex_);
  write_failures_.push_back({std::move(name), std::move(status)});
}

void RecordingFileSystem::NoteReadFailure(std::string name, Status status) {
  std::lock_guard<text::SpinLock> lock(mutex_);
  read_failures_.push_back({std::move(name), std::move(status)});
}

std::vector<WriteFailure> RecordingFileSystem::read_failures() const {
  std::lock_guard<text::SpinLock> lock(mutex_);
  return read_failures_;
}

std::string RecordingFileSystem::last_read() const {
  std::lock_guard<text::SpinLock> lock(mutex_);
  return last_read_;
}

}  // namespace patdb::files
