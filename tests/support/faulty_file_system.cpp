/*
 * Forwards calls to a wrapped file system and makes chosen ones return an invented error instead,
 * so a test can drive code through its failure paths. Planned failures are looked up by name in
 * Planned or by position in the folder log in FolderCall, and LinkCall puts a hook in front of the
 * latter. Files handed out are wrapped in FaultyFile, which charges writes to a budget shared by
 * the whole file system; opened folders are wrapped in Folder, which reports to the same log. The
 * shared state sits under mutex_, released before the wrapped operation runs. Files and folders
 * keep a bare pointer back, so the file system must outlive their use.
 */
#include "support/faulty_file_system.h"

#include <cerrno>

namespace patdb::test_support {

using text::File;
using text::Status;

// A file of the wrapped file system whose reads or writes may be made to
// fail.  The first failure, real or made up, is the file's status.
class FaultyFileSystem::FaultyFile final : public File {
 public:
  // read_error is fixed when the file is opened: a later FailReads or Heal does not change a file
  // that is already open. Zero means reads go through.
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
  // Allow cuts the request to what the budget has left, the inner file writes that much, and
  // Finish turns a shortfall into the failure. With 10 bytes left, a write of 20 puts 10 in the
  // file, returns 10 and sets ENOSPC; the next write gets 0 allowed and does not reach the inner
  // file.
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
  // The inner file is closed even when a made-up failure is pending, so its handle is released;
  // the made-up failure then takes precedence over the result of the close.
  Status Close() override {
    Status s = inner_->Close();
    return status_.ok() ? s : status_;
  }
  const Status& status() const override { return status_.ok() ? inner_->status() : status_; }
  const std::string& name() const override { return inner_->name(); }
  Status Sync() override {
    // A file's sync goes through the folder log too, so it takes a number that FailFolderCall can
    // hit.
    if (auto error = fs_->FolderCall("sync " + inner_->name())) {
      return Status::Error("write error", *error);
    }
    return inner_->Sync();
  }
  Status SetMode(uint32_t mode) override { return inner_->SetMode(mode); }
  Status Info(files::EntryInfo* info) override { return inner_->Info(info); }

 private:
  size_t FailRead(size_t count) {
    // A read of zero bytes asks for nothing and so is no failure. An earlier failure, of either
    // kind, is kept rather than overwritten.
    if (count > 0 && status_.ok() && inner_->status().ok()) {
      status_ = Status::Error("read error", read_error_);
    }
    return 0;
  }
  // How much of count the write budget lets through.
  size_t Allow(size_t count) {
    // Reading the budget and taking from it happen under one lock, so two threads writing at once
    // cannot both spend the same bytes.
    std::lock_guard<std::mutex> hold(fs_->mutex_);
    if (!fs_->write_budget_) return count;
    uint64_t left = *fs_->write_budget_;
    // The cast cannot lose bits: left is used only when it is no larger than count, which is a
    // size_t.
    size_t allowed = count < left ? count : static_cast<size_t>(left);
    *fs_->write_budget_ -= allowed;
    // The tally is kept under the name the inner file reports, while FreeWritten searches by the
    // name given to Remove or Create, so bytes come back only when the two are spelled alike.
    if (fs_->space_ == Space::kFreedOnRemove) fs_->written_[inner_->name()] += allowed;
    return allowed;
  }
  size_t Finish(size_t done, size_t asked) {
    // A short write by the inner file that left its status ok is reported as ENOSPC as well. A
    // write of zero bytes never fails here, since done equals asked.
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

// The base class takes its reference before inner is moved from; moving the unique_ptr leaves the
// object where it is, so the reference stays good. inner_ is read from owned_, which relies on
// owned_ being declared first in the class.
FaultyFileSystem::FaultyFileSystem(std::unique_ptr<text::FileSystem> inner)
    : ForwardingFileSystem(*inner), owned_(std::move(inner)), inner_(owned_.get()) {}

// owned_ stays empty here, so the destructor leaves the caller's file system alone.
FaultyFileSystem::FaultyFileSystem(text::FileSystem& inner)
    : ForwardingFileSystem(inner), inner_(&inner) {}

FaultyFileSystem::~FaultyFileSystem() = default;

// A second plan for the same name replaces the first, including what was left of its times. A plan
// with times 0 never fires.
void FaultyFileSystem::FailCreate(std::string name, int os_error, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  create_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailOpen(std::string name, int os_error, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  open_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailRemove(std::string name, int os_error, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  remove_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::FailFolderCall(int nth, int os_error) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Turns "n-th from now" into a position in the log, which is never cleared: with 5 calls logged
  // and nth 3, the call that becomes the 8th entry fails. Only one such failure can be planned at
  // a time.
  fail_folder_call_ = static_cast<int>(folder_calls_.size()) + nth;
  folder_error_ = os_error;
}

std::vector<std::string> FaultyFileSystem::folder_calls() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return folder_calls_;
}

std::optional<int> FaultyFileSystem::FolderCall(std::string call) {
  std::lock_guard<std::mutex> hold(mutex_);
  // The call is logged before the check, so a call made to fail appears in the log too, and the
  // size after the push is this call's own number, counted from 1.
  folder_calls_.push_back(std::move(call));
  if (static_cast<int>(folder_calls_.size()) != fail_folder_call_) return std::nullopt;
  return folder_error_;
}

void FaultyFileSystem::FailReads(std::string name, int os_error) {
  std::lock_guard<std::mutex> hold(mutex_);
  read_failures_[std::move(name)] = os_error;
}
void FaultyFileSystem::FailStat(std::string name, int os_error, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  stat_failures_[std::move(name)] = {os_error, times};
}
void FaultyFileSystem::OnLink(std::function<int(std::string_view from)> hook) {
  std::lock_guard<std::mutex> hold(mutex_);
  link_hook_ = std::move(hook);
}

std::optional<int> FaultyFileSystem::LinkCall(std::string_view from, std::string call) {
  std::function<int(std::string_view)> hook;
  {
    // The hook is copied under the lock so that another thread may replace it while the copy runs.
    // Calling it with the lock held would deadlock as soon as it used this file system, because
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> hold(mutex_);
    hook = link_hook_;
  }
  // The hook runs outside the lock: it may look at the file system.
  if (hook) {
    // A link refused by the hook returns before FolderCall, so it is not logged and does not move
    // the count towards a failure planned by FailFolderCall.
    if (const int error = hook(from)) return error;
  }
  return FolderCall(std::move(call));
}

void FaultyFileSystem::SetWriteBudget(std::optional<uint64_t> bytes, Space space) {
  std::lock_guard<std::mutex> hold(mutex_);
  write_budget_ = bytes;
  space_ = space;
  // Bytes written before this call were charged to the old budget, so removing their files must
  // not add to the new one.
  written_.clear();
}

// The caller must hold mutex_. With a budget of 1000 and 300 bytes written to a file, 700 are
// left, and removing the file brings it back to 1000. Erasing the entry keeps a second removal
// from paying the same bytes back again. Names without an entry, which is any name under
// kNeverFreed, change nothing.
void FaultyFileSystem::FreeWritten(std::string_view name) {
  auto it = written_.find(name);
  if (it == written_.end()) return;
  if (write_budget_) *write_budget_ += it->second;
  written_.erase(it);
}

// Files already open keep their read error and any failure they have recorded; only later calls
// and newly opened files are healed.
void FaultyFileSystem::Heal() {
  std::lock_guard<std::mutex> hold(mutex_);
  create_failures_.clear();
  open_failures_.clear();
  remove_failures_.clear();
  stat_failures_.clear();
  link_hook_ = nullptr;
  read_failures_.clear();
  write_budget_.reset();
  written_.clear();
  // Zero can never match in FolderCall, where the log holds at least one entry by the time it is
  // compared.
  fail_folder_call_ = 0;
}

namespace {
// A name that was never asked for gives 0 and, unlike with operator[], is not added to the map.
int Lookup(const std::map<std::string, int, std::less<>>& counts, std::string_view name) {
  auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}
}  // namespace

int FaultyFileSystem::create_calls(std::string_view name) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Lookup(creates_, name);
}
int FaultyFileSystem::open_calls(std::string_view name) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Lookup(opens_, name);
}
int FaultyFileSystem::remove_calls(std::string_view name) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Lookup(removes_, name);
}

// The caller must hold mutex_. A positive times counts down to 0 and the spent plan then lets
// calls through: with times 2, two calls fail and the third works. A negative times is never
// changed, so it fails without end.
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

// A null file passes straight through, leaving the status set by the failed open as it is. This
// takes mutex_ itself, so callers must not hold it.
std::unique_ptr<File> FaultyFileSystem::Wrap(std::unique_ptr<File> file, std::string_view name) {
  if (!file) return nullptr;
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = read_failures_.find(name);
  int read_error = it == read_failures_.end() ? 0 : it->second;
  return std::make_unique<FaultyFile>(this, std::move(file), read_error);
}

bool FaultyFileSystem::IsFile(std::string_view name) { return inner_->IsFile(name); }

// The planned failure of a call, counted, under the lock; the call itself
// runs outside it.
std::optional<int> FaultyFileSystem::Planned(Plans& plans, Counts& counts, std::string_view name) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Counting comes before the plan is consulted, so calls that are made to fail are counted as
  // well.
  Count(counts, name);
  return Take(plans, name);
}

std::unique_ptr<File> FaultyFileSystem::OpenRead(std::string_view name, Status* status) {
  // OpenRead and OpenReadWrite share one set of plans and one counter: a FailOpen with times 2 is
  // used up by one call of each.
  if (auto error = Planned(open_failures_, opens_, name)) {
    if (status) *status = Status::Error("open error", *error);
    return nullptr;
  }
  return Wrap(inner_->OpenRead(name, status), name);
}

std::unique_ptr<File> FaultyFileSystem::OpenReadWrite(std::string_view name, Status* status) {
  if (auto error = Planned(open_failures_, opens_, name)) {
    if (status) *status = Status::Error("open error", *error);
    return nullptr;
  }
  return Wrap(inner_->OpenReadWrite(name, status), name);
}

std::unique_ptr<File> FaultyFileSystem::Create(std::string_view name, Status* status) {
  if (auto error = Planned(create_failures_, creates_, name)) {
    if (status) *status = Status::Error("create error", *error);
    return nullptr;
  }
  // Bytes are given back only once the inner create has succeeded; after a failed create the tally
  // stays as it was.
  std::unique_ptr<File> file = inner_->Create(name, status);
  if (file) {
    // A file of that name was taken away first.
    std::lock_guard<std::mutex> hold(mutex_);
    FreeWritten(name);
  }
  // The lock above must be released by now, because Wrap takes it again.
  return Wrap(std::move(file), name);
}

Status FaultyFileSystem::Remove(std::string_view name) {
  if (auto error = Planned(remove_failures_, removes_, name)) {
    return Status::Error("erase error", *error);
  }
  // A removal can fail at two points. One stopped by FailRemove has already returned and leaves no
  // line in the log; one stopped here is both counted and logged. Either way the file stays.
  if (auto error = FolderCall("remove " + std::string(name))) {
    return Status::Error("erase error", *error);
  }
  Status status = inner_->Remove(name);
  if (status.ok()) {
    std::lock_guard<std::mutex> hold(mutex_);
    FreeWritten(name);
  }
  return status;
}

// A folder opened through the faulty file system: its folder calls are
// logged and failed with the others, under the folder's name.
class FaultyFileSystem::Folder final : public files::ForwardingFileSystem {
 public:
  // Owns the opened folder and borrows the file system that opened it, whose log, plans, hook and
  // budget it uses. The name serves only as the prefix in log lines.
  Folder(FaultyFileSystem* owner, std::unique_ptr<files::FileSystem> inner, std::string name)
      : ForwardingFileSystem(*inner),
        owner_(owner),
        inner_(std::move(inner)),
        name_(std::move(name)) {}

  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return CreateWithMode(name, 0666, status);
  }
  std::unique_ptr<File> CreateWithMode(std::string_view name, uint32_t mode,
                                       Status* status) override {
    // Inside a folder a create is a numbered folder call, and it does not consult the plans of
    // FailCreate or add to create_calls. At the top level it is the other way round.
    if (auto error = Call("create", name)) {
      if (status) *status = Status::Error("create error", *error);
      return nullptr;
    }
    std::unique_ptr<File> file = inner_->CreateWithMode(name, mode, status);
    // Wrapping through the owner makes the new file draw on the common write budget and obey
    // FailReads, looked up by the name within the folder.
    return file ? owner_->Wrap(std::move(file), name) : nullptr;
  }
  // Neither logged nor counted, so it cannot be made to fail by a plan; read failures and the
  // write budget still apply to the file it returns.
  std::unique_ptr<File> OpenOwn(std::string_view name, Status* status) override {
    std::unique_ptr<File> file = inner_->OpenOwn(name, status);
    return file ? owner_->Wrap(std::move(file), name) : nullptr;
  }
  Status Remove(std::string_view name) override {
    if (auto error = Call("remove", name)) return Status::Error("erase error", *error);
    return inner_->Remove(name);
  }
  Status Rename(std::string_view from, files::FileSystem& into, std::string_view to,
                files::RenameMode mode) override {
    if (auto error = Call("rename", from)) return Status::Error("rename", *error);
    return inner_->Rename(from, into, to, mode);
  }
  Status Link(std::string_view from, files::FileSystem& into, std::string_view to) override {
    if (auto error = owner_->LinkCall(from, Named("link", from))) {
      return Status::Error("link", *error);
    }
    return inner_->Link(from, into, to);
  }
  Status LinkFollowing(std::string_view from, files::FileSystem& into,
                       std::string_view to) override {
    // Logged with the same word as Link, so the log does not tell the two apart.
    if (auto error = owner_->LinkCall(from, Named("link", from))) {
      return Status::Error("link", *error);
    }
    return inner_->LinkFollowing(from, into, to);
  }
  Status Stat(std::string_view name, files::EntryInfo* info) override {
    // The plan is found by the bare name and shared with the top level: FailStat("a.htm", EACCES,
    // 1) is used up by whichever of them asks for "a.htm" first. Stat calls are not logged, so
    // they do not shift the numbering of folder calls.
    if (auto error = owner_->Planned(owner_->stat_failures_, owner_->stats_, name)) {
      return Status::FromOsError("look at " + std::string(name), *error);
    }
    return inner_->Stat(name, info);
  }
  Status StatFollowing(std::string_view name, files::EntryInfo* info) override {
    if (auto error = owner_->Planned(owner_->stat_failures_, owner_->stats_, name)) {
      return Status::FromOsError("look at " + std::string(name), *error);
    }
    return inner_->StatFollowing(name, info);
  }
  Status Sync() override {
    // For a folder opened as "sub" this logs "sync sub/.", which sets it apart from the "sync ."
    // of the top level.
    if (auto error = Call("sync", ".")) return Status::Error("sync", *error);
    return inner_->Sync();
  }
  Status List(std::vector<std::pair<std::string, files::EntryKind>>* entries) override {
    if (auto error = Call("list", ".")) return Status::Error("list", *error);
    return inner_->List(entries);
  }

 private:
  // Builds the log line, for instance "rename sub/a.txt" for a rename of "a.txt" in the folder
  // "sub".
  std::string Named(const char* what, std::string_view name) const {
    return std::string(what) + " " + name_ + "/" + std::string(name);
  }
  std::optional<int> Call(const char* what, std::string_view name) {
    return owner_->FolderCall(Named(what, name));
  }

  FaultyFileSystem* owner_;
  std::unique_ptr<files::FileSystem> inner_;
  std::string name_;
};

std::unique_ptr<File> FaultyFileSystem::OpenOwn(std::string_view name, Status* status) {
  return Wrap(inner_->OpenOwn(name, status), name);
}

std::unique_ptr<File> FaultyFileSystem::CreateWithMode(std::string_view name, uint32_t mode,
                                                       Status* status) {
  if (auto error = Planned(create_failures_, creates_, name)) {
    if (status) *status = Status::Error("create error", *error);
    return nullptr;
  }
  return Wrap(inner_->CreateWithMode(name, mode, status), name);
}

std::unique_ptr<File> FaultyFileSystem::CreateScratch(std::string_view shown_as, Status* status) {
  // The plans and the counter use shown_as, so a FailCreate for that name also hits the scratch
  // file.
  if (auto error = Planned(create_failures_, creates_, shown_as)) {
    if (status) *status = Status::Error("create error", *error);
    return nullptr;
  }
  return Wrap(inner_->CreateScratch(shown_as, status), shown_as);
}

Status FaultyFileSystem::Rename(std::string_view from, files::FileSystem& into, std::string_view to,
                                files::RenameMode mode) {
  // Only the source name is logged; neither the target name nor the target folder appears.
  if (auto error = FolderCall("rename " + std::string(from)))
    return Status::Error("rename", *error);
  return inner_->Rename(from, into, to, mode);
}

Status FaultyFileSystem::Link(std::string_view from, files::FileSystem& into, std::string_view to) {
  if (auto error = LinkCall(from, "link " + std::string(from))) {
    return Status::Error("link", *error);
  }
  return inner_->Link(from, into, to);
}

Status FaultyFileSystem::LinkFollowing(std::string_view from, files::FileSystem& into,
                                       std::string_view to) {
  if (auto error = LinkCall(from, "link " + std::string(from))) {
    return Status::Error("link", *error);
  }
  return inner_->LinkFollowing(from, into, to);
}

Status FaultyFileSystem::Stat(std::string_view name, files::EntryInfo* info) {
  if (auto error = Planned(stat_failures_, stats_, name)) {
    return Status::FromOsError("look at " + std::string(name), *error);
  }
  return inner_->Stat(name, info);
}

Status FaultyFileSystem::StatFollowing(std::string_view name, files::EntryInfo* info) {
  if (auto error = Planned(stat_failures_, stats_, name)) {
    return Status::FromOsError("look at " + std::string(name), *error);
  }
  return inner_->StatFollowing(name, info);
}

Status FaultyFileSystem::Sync() {
  if (auto error = FolderCall("sync .")) return Status::Error("sync", *error);
  return inner_->Sync();
}

Status FaultyFileSystem::List(std::vector<std::pair<std::string, files::EntryKind>>* entries) {
  if (auto error = FolderCall("list .")) return Status::Error("list", *error);
  return inner_->List(entries);
}

Status FaultyFileSystem::Lock(files::LockMode mode) {
  // A planned failure returns before the inner lock is tried, so no lock is taken.
  if (auto error = FolderCall("lock .")) return Status::Error("lock the folder", *error);
  return inner_->Lock(mode);
}

Status FaultyFileSystem::MakeFolder(std::string_view name, uint32_t mode) {
  if (auto error = FolderCall("mkdir " + std::string(name))) return Status::Error("mkdir", *error);
  return inner_->MakeFolder(name, mode);
}

Status FaultyFileSystem::RemoveFolder(std::string_view name) {
  if (auto error = FolderCall("rmdir " + std::string(name))) return Status::Error("rmdir", *error);
  return inner_->RemoveFolder(name);
}

std::unique_ptr<files::FileSystem> FaultyFileSystem::OpenFolder(std::string_view name,
                                                                Status* status) {
  if (auto error = FolderCall("open " + std::string(name))) {
    *status = Status::Error("open", *error);
    return nullptr;
  }
  return Opened(inner_->OpenFolder(name, status), name);
}

std::unique_ptr<files::FileSystem> FaultyFileSystem::OpenNamedFolder(std::string_view name,
                                                                     Status* status) {
  // Shares the word "open" with OpenFolder in the log; file opens are only counted by name and
  // never appear there.
  if (auto error = FolderCall("open " + std::string(name))) {
    *status = Status::Error("open", *error);
    return nullptr;
  }
  return Opened(inner_->OpenNamedFolder(name, status), name);
}

// A null folder means the inner open failed and is passed on as it is. Otherwise the name as the
// caller gave it becomes the prefix of the folder's log lines.
std::unique_ptr<files::FileSystem> FaultyFileSystem::Opened(
    std::unique_ptr<files::FileSystem> folder, std::string_view name) {
  if (!folder) return nullptr;
  return std::make_unique<Folder>(this, std::move(folder), std::string(name));
}

}  // namespace patdb::test_support
