// A file and a file system that pass every call on to another one, for
// tests that change one or two calls of a real file system and leave the
// rest as it is: derive, and override only those.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_system.h"

namespace patdb::test_support {

class ForwardingFile : public text::File {
 public:
  explicit ForwardingFile(std::unique_ptr<text::File> inner) : inner_(std::move(inner)) {}
  size_t Read(void* buffer, size_t count) override { return inner_->Read(buffer, count); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return inner_->ReadAt(offset, buffer, count);
  }
  size_t Write(const void* bytes, size_t count) override { return inner_->Write(bytes, count); }
  size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
    return inner_->WriteAt(offset, bytes, count);
  }
  text::Status Truncate(uint64_t length) override { return inner_->Truncate(length); }
  uint64_t Size() override { return inner_->Size(); }
  uint64_t Tell() override { return inner_->Tell(); }
  text::Status Close() override { return inner_->Close(); }
  const text::Status& status() const override { return inner_->status(); }
  const std::string& name() const override { return inner_->name(); }

 private:
  std::unique_ptr<text::File> inner_;
};

class ForwardingFileSystem : public text::FileSystem {
 public:
  explicit ForwardingFileSystem(text::FileSystem& inner) : inner_(inner) {}
  bool IsFile(std::string_view name) override { return inner_.IsFile(name); }
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    return inner_.OpenRead(name, status);
  }
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override {
    return inner_.OpenReadWrite(name, status);
  }
  std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override {
    return inner_.Create(name, status);
  }
  text::Status Remove(std::string_view name) override { return inner_.Remove(name); }
  text::CalendarDate Today() override { return inner_.Today(); }

 protected:
  text::FileSystem& inner() { return inner_; }

 private:
  text::FileSystem& inner_;
};

}  // namespace patdb::test_support
