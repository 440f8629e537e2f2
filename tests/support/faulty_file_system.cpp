#include "support/faulty_file_system.h"

#include <cerrno>

namespace patdb::test_support {

using text::File;
using text::Status;

// A file of the wrapped file system whose reads or writes may be made to
// fail.  The first failure, real or made up, is the file's status.
class FaultyFileSystem::FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem* fs, std::unique_ptr<File> inner, int read_error)
      : fs_(fs), inner_(std::move(inner)), read_error_(read_error) {}

  size_t Read(void* buffer, size_t count) override {
    if (read_error_ != 0) return FailRead(count);
    return inner_->Read(buffer, count);
  }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (read_error_ != 0) return FailRead(count);
    return inner_->ReadAt(offset, buffer, count);
  }
  size_t Write(const void* bytes, size_t count) override {
    size_t allowed = Allow(count);
    size_t done = allowed > 0 ? inner_->Write(bytes, allowed) : 0;
    return Finish(done, count);
  }
  size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
    size_t allowed = Allow(count);
    size_t done = allowed > 0 ? inner_->WriteAt(offset, bytes, allowed) : 0;
    return Finish(done, count);
  }
  Status Truncate(uint64_t length) override { return inner_->Truncate(length); }
  uint64_t Size() override { return inner_->Size(); }
  uint64_t Tell() override { return inner_->Tell(); }
  Status Close() override {
    Status s = inner_->Close();
    return status_.ok() ? s : status_;
  }
  const Status& status() const override { return status_.ok() ? inner_->status() : status_; }
  const std::string& name() const override { return inner_->name(); }

 private:
  size_t FailRead(size_t count) {
    if (count > 0 && status_.ok() && inner_->status().ok()) {
      status_ = Status::Error("read error", read_error_);
    }
    return 0;
  }
  // How much of count the write budget lets through.
  size_t Allow(size_t count) {
    if (!fs_->write_budget_) return count;
    uint64_t left = *fs_->write_budget_;
    size_t allowed = count < left ? count : static_cast<size_t>(left);
    *fs_->write_budget_ -= allowed;
    return allowed;
  }
  size_t Finish(size_t done, size_t asked) {
    if (done < asked && status_.ok() && inner_->status().ok()) {
      status_ = Status::Error("write error", ENOSPC);
    }
    return done;
  }

  FaultyFileSystem* fs_;
  std::unique_ptr<File> inner_;
  int read_error_;
  Status status_;
};

FaultyFileSystem::FaultyFileSystem() : FaultyFileSystem(text::NewPosixFileSystem()) {}

FaultyFileSystem::FaultyFileSystem(std::unique_ptr<text::FileSystem> inner)
    : owned_(std::move(inner)), inner_(owned_.get()) {}

FaultyFileSystem::FaultyFileSystem(text::FileSystem& inner) : inner_(&inner) {}

FaultyFileSystem::~FaultyFileSystem() = default;

void FaultyFileSystem::FailCreate(std::string name, int os_error, int times) {
  create_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailOpen(std::string name, int os_error, int times) {
  open_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailRemove(std::string name, int os_error, int times) {
  remove_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailReads(std::string name, int os_error) {
  read_failures_[std::move(name)] = os_error;
}
void FaultyFileSystem::SetWriteBudget(std::optional<uint64_t> bytes) { write_budget_ = bytes; }

void FaultyFileSystem::Heal() {
  create_failures_.clear();
  open_failures_.clear();
  remove_failures_.clear();
  read_failures_.clear();
  write_budget_.reset();
}

namespace {
int Lookup(const std::map<std::string, int, std::less<>>& counts, std::string_view name) {
  auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}
}  // namespace

int FaultyFileSystem::create_calls(std::string_view name) const { return Lookup(creates_, name); }
int FaultyFileSystem::open_calls(std::string_view name) const { return Lookup(opens_, name); }
int FaultyFileSystem::remove_calls(std::string_view name) const { return Lookup(removes_, name); }

std::optional<int> FaultyFileSystem::Take(Plans& plans, std::string_view name) {
  auto it = plans.find(name);
  if (it == plans.end() || it->second.times == 0) return std::nullopt;
  if (it->second.times > 0) --it->second.times;
  return it->second.os_error;
}

void FaultyFileSystem::Count(Counts& counts, std::string_view name) {
  auto it = counts.find(name);
  if (it == counts.end()) {
    counts.emplace(std::string(name), 1);
  } else {
    ++it->second;
  }
}

std::unique_ptr<File> FaultyFileSystem::Wrap(std::unique_ptr<File> file, std::string_view name) {
  if (!file) return nullptr;
  auto it = read_failures_.find(name);
  int read_error = it == read_failures_.end() ? 0 : it->second;
  return std::make_unique<FaultyFile>(this, std::move(file), read_error);
}

bool FaultyFileSystem::IsFile(std::string_view name) { return inner_->IsFile(name); }

std::unique_ptr<File> FaultyFileSystem::OpenRead(std::string_view name, Status* status) {
  Count(opens_, name);
  if (auto error = Take(open_failures_, name)) {
    if (status) *status = Status::Error("open error", *error);
    return nullptr;
  }
  return Wrap(inner_->OpenRead(name, status), name);
}

std::unique_ptr<File> FaultyFileSystem::OpenReadWrite(std::string_view name, Status* status) {
  Count(opens_, name);
  if (auto error = Take(open_failures_, name)) {
    if (status) *status = Status::Error("open error", *error);
    return nullptr;
  }
  return Wrap(inner_->OpenReadWrite(name, status), name);
}

std::unique_ptr<File> FaultyFileSystem::Create(std::string_view name, Status* status) {
  Count(creates_, name);
  if (auto error = Take(create_failures_, name)) {
    if (status) *status = Status::Error("create error", *error);
    return nullptr;
  }
  return Wrap(inner_->Create(name, status), name);
}

Status FaultyFileSystem::Remove(std::string_view name) {
  Count(removes_, name);
  if (auto error = Take(remove_failures_, name)) return Status::Error("erase error", *error);
  return inner_->Remove(name);
}

}  // namespace patdb::test_support
