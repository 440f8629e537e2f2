/*
 * Supplies the base behaviour of FileSystem for operations an implementation does not override:
 * nearly all fail with ENOTSUP and say what was tried, while CreateWithMode falls back on Create.
 * Two helpers stand beside them, one reading a File to its end and one giving the local date.
 */
#include "files/file_system.h"

#include <cerrno>
#include <ctime>

namespace patdb::files {

namespace {

Status Unsupported(const std::string& what) { return Status::IoError(what, ENOTSUP); }

}  // namespace

std::unique_ptr<File> FileSystem::OpenOwn(std::string_view name, Status* status) {
  if (status) *status = Unsupported("open " + std::string(name));
  return nullptr;
}
// The info is left untouched, so a caller has to check the status before it reads the kind, as
// KeepOldFiles does.
Status FileSystem::Stat(std::string_view name, EntryInfo* /*info*/) {
  return Unsupported("look at " + std::string(name));
}
Status FileSystem::StatFollowing(std::string_view name, EntryInfo* /*info*/) {
  return Unsupported("look at " + std::string(name));
}
Status FileSystem::StatFolder(EntryInfo* /*info*/) { return Unsupported("look at the folder"); }
// Failing matters here: an empty list with success would let StagedEntries take a folder it cannot
// see for an empty one.
Status FileSystem::List(std::vector<std::pair<std::string, EntryKind>>* /*entries*/) {
  return Unsupported("list the folder");
}
Status FileSystem::Rename(std::string_view from, FileSystem& /*into*/, std::string_view /*to*/,
                          RenameMode /*mode*/) {
  return Unsupported("rename " + std::string(from));
}
// KeepOldFiles ignores this failure, so a commit still works without links.
Status FileSystem::Link(std::string_view from, FileSystem& /*into*/, std::string_view /*to*/) {
  return Unsupported("link " + std::string(from));
}
Status FileSystem::LinkFollowing(std::string_view from, FileSystem& /*into*/,
                                 std::string_view /*to*/) {
  return Unsupported("link " + std::string(from));
}
// RollForward comes here only when durable is set, and then fails after its renames and removes
// are done.
Status FileSystem::Sync() { return Unsupported("sync the folder"); }
Status FileSystem::MakeFolder(std::string_view name, uint32_t /*mode*/) {
  return Unsupported("make " + std::string(name));
}
Status FileSystem::RemoveFolder(std::string_view name) {
  return Unsupported("remove " + std::string(name));
}
std::unique_ptr<File> FileSystem::CreateScratch(std::string_view shown_as, Status* status) {
  if (status) *status = Unsupported("create " + std::string(shown_as));
  return nullptr;
}
// The status must not be null, as it is written without a test.
std::unique_ptr<FileSystem> FileSystem::OpenFolder(std::string_view name, Status* status) {
  *status = Unsupported("open " + std::string(name));
  return nullptr;
}
std::unique_ptr<FileSystem> FileSystem::OpenNamedFolder(std::string_view name, Status* status) {
  *status = Unsupported("open " + std::string(name));
  return nullptr;
}
Status FileSystem::Lock(LockMode /*mode*/) { return Unsupported("lock the folder"); }
// Where a file system cannot set modes, the file is made as Create makes
// it: the mode is a ceiling, and the process's own one applies.
std::unique_ptr<File> FileSystem::CreateWithMode(std::string_view name, uint32_t /*mode*/,
                                                 Status* status) {
  return Create(name, status);
}

// Read gives 0 both at the end and on failure, so only the file's status tells them apart. After a
// failure, bytes keeps whatever arrived before it. The status is the file's first failure, so one
// from before this call is returned too.
Status ReadRest(File& file, std::string* bytes) {
  char buffer[64 * 1024];
  while (size_t got = file.Read(buffer, sizeof buffer)) bytes->append(buffer, got);
  return file.status();
}

CalendarDate LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The caller's own buffer is filled, so threads share no static result. The year counts from
  // 1900 and the month from 0: 126 and 0 become 2026 and 1.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace patdb::files
