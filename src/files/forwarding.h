// A file and a file system that pass every call on to another one: the
// base of every wrapper that changes one or two calls of a file system
// and leaves the rest as it is (a fault-injecting one in the tests, one
// that counts or logs).  Derive, and override only those.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace patdb::files {

// Owns the file it wraps. Because the calls go straight to the inner file, a derived class that
// overrides one method does not catch what the inner file does within itself: with PosixFile
// inside, Read calls PosixFile's own ReadAt, so a wrapper that counts reads has to override both.
class ForwardingFile : public File {
 public:
  // inner must not be null: the methods use it unchecked.
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  size_t Read(void* buffer, size_t count) override { return inner_->Read(buffer, count); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return inner_->ReadAt(offset, buffer, count);
  }
  size_t Write(const void* bytes, size_t count) override { return inner_->Write(bytes, count); }
  size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
    return inner_->WriteAt(offset, bytes, count);
  }
  Status Truncate(uint64_t length) override { return inner_->Truncate(length); }
  uint64_t Size() override { return inner_->Size(); }
  uint64_t Tell() override { return inner_->Tell(); }
  // Closing does not let go of the inner object, so status() and name() can still be asked for
  // afterwards.
  Status Close() override { return inner_->Close(); }
  const Status& status() const override { return inner_->status(); }
  const std::string& name() const override { return inner_->name(); }
  Status Sync() override { return inner_->Sync(); }
  Status SetMode(uint32_t mode) override { return inner_->SetMode(mode); }
  Status Info(EntryInfo* info) override { return inner_->Info(info); }

 protected:
  File& inner() { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
};

// Wraps only the folder's own calls: files are handed back as the inner file system made them. To
// change the calls on a file, override the methods that open or create one and put the result in a
// ForwardingFile. Create and CreateWithMode are passed on separately, so an override of one is not
// reached through the other.
class ForwardingFileSystem : public FileSystem {
 public:
  // Keeps a reference, so inner has to outlive this object.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
  bool IsFile(std::string_view name) override { return inner_.IsFile(name); }
  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override {
    return inner_.OpenRead(name, status);
  }
  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override {
    return inner_.OpenReadWrite(name, status);
  }
  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return inner_.Create(name, status);
  }
  Status Remove(std::string_view name) override { return inner_.Remove(name); }
  CalendarDate Today() override { return inner_.Today(); }
  std::unique_ptr<File> OpenOwn(std::string_view name, Status* status) override {
    return inner_.OpenOwn(name, status);
  }
  Status Stat(std::string_view name, EntryInfo* info) override { return inner_.Stat(name, info); }
  Status StatFollowing(std::string_view name, EntryInfo* info) override {
    return inner_.StatFollowing(name, info);
  }
  Status StatFolder(EntryInfo* info) override { return inner_.StatFolder(info); }
  Status List(std::vector<std::pair<std::string, EntryKind>>* entries) override {
    return inner_.List(entries);
  }
  // into is passed as it came, perhaps itself a wrapper. PosixFileSystem then takes the target
  // folder from into.descriptor(), as the comparison with its own address fails.
  Status Rename(std::string_view from, FileSystem& into, std::string_view to,
                RenameMode mode) override {
    return inner_.Rename(from, into, to, mode);
  }
  Status Link(std::string_view from, FileSystem& into, std::string_view to) override {
    return inner_.Link(from, into, to);
  }
  Status LinkFollowing(std::string_view from, FileSystem& into, std::string_view to) override {
    return inner_.LinkFollowing(from, into, to);
  }
  Status Sync() override { return inner_.Sync(); }
  Status MakeFolder(std::string_view name, uint32_t mode) override {
    return inner_.MakeFolder(name, mode);
  }
  Status RemoveFolder(std::string_view name) override { return inner_.RemoveFolder(name); }
  // The folder returned is not wrapped: calls made on it pass by the overrides here.
  std::unique_ptr<FileSystem> OpenFolder(std::string_view name, Status* status) override {
    return inner_.OpenFolder(name, status);
  }
  std::unique_ptr<FileSystem> OpenNamedFolder(std::string_view name, Status* status) override {
    return inner_.OpenNamedFolder(name, status);
  }
  Status Lock(LockMode mode) override { return inner_.Lock(mode); }
  std::unique_ptr<File> CreateWithMode(std::string_view name, uint32_t mode,
                                       Status* status) override {
    return inner_.CreateWithMode(name, mode, status);
  }
  std::unique_ptr<File> CreateScratch(std::string_view shown_as, Status* status) override {
    return inner_.CreateScratch(shown_as, status);
  }
  // Passed on so that a wrapper can be the target of a rename or a link: PosixFileSystem refuses a
  // target whose descriptor is -1.
  int descriptor() const override { return inner_.descriptor(); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace patdb::files
