/*
 * Builds a file under a hidden temporary name in the folder of its final name and renames it when
 * it is complete. Bytes gather in held_ and go to file_ in Flush; the calls run in the order
 * Create, Write, Finish, PutInPlace. While in_place_ is false, the destructor removes the
 * temporary name. For a set of files, hard links keep the previous contents within reach until the
 * last rename has succeeded, and Restore uses or drops them.
 */
#include "files/new_file.h"

#include <unistd.h>

#include <cerrno>

namespace patdb::files {

namespace {

// Bytes held before they are written.
constexpr size_t kWriteBytes = 1 << 20;

// The folder part of a path ("." for none) and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A hidden name beside the final one: ".<name>.<pid>-<n>.<what>".
std::string Beside(std::string_view name, int attempt, const char* what) {
  // The process id keeps two processes apart and the attempt two files of one process: ti.csv in
  // process 4711 starts with .ti.csv.4711-0.part.
  return "." + std::string(name) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(attempt) + "." + what;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

NewFile::NewFile(std::unique_ptr<FileSystem> owned, FileSystem& folder, std::string folder_path,
                 std::string name, std::string temporary, std::unique_ptr<File> file)
    : owned_(std::move(owned)),
      folder_(folder),
      name_(std::move(name)),
      path_(InFolder(folder_path, name_)),
      temporary_(std::move(temporary)),
      temporary_path_(InFolder(folder_path, temporary_)),
      file_(std::move(file)) {}

Status NewFile::Create(FileSystem& folder, std::string_view name, std::unique_ptr<NewFile>* out) {
  // The file it replaces lends it its permission bits.
  EntryInfo old;
  const bool replaces = folder.Stat(name, &old).ok() && old.kind == EntryKind::kFile;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = Beside(name, attempt, "part");
    EntryInfo taken;
    // Looked at first because creating a file may unlink one that has the name, as PosixFileSystem
    // does.
    if (folder.Stat(temporary, &taken).ok()) continue;  // another's: never taken away
    Status status;
    std::unique_ptr<File> file = replaces
                                     ? folder.CreateWithMode(temporary, old.mode & 0777, &status)
                                     : folder.Create(temporary, &status);
    if (!file) {
      if (status.os_error() == EEXIST) continue;
      return Status::Error("cannot create a file beside " + std::string(name), status.os_error());
    }
    // The umask may have taken bits away at the creation; SetMode gives them back.
    if (replaces) (void)file->SetMode(old.mode & 0777);
    out->reset(new NewFile(nullptr, folder, ".", std::string(name), std::move(temporary),
                           std::move(file)));
    return Status::Ok();
  }
  return Status::Error("cannot create a file beside " + std::string(name), EEXIST);
}

Status NewFile::Create(const std::string& path, std::unique_ptr<NewFile>* out) {
  const auto [folder_path, name] = Split(path);
  Status status;
  std::unique_ptr<FileSystem> folder = OpenPosixFolder(folder_path, &status);
  if (!folder) return Status::Error("cannot create a file in " + folder_path, status.os_error());
  std::unique_ptr<NewFile> file;
  status = Create(*folder, name, &file);
  if (!status.ok())
    return Status::Error("cannot create a file in " + folder_path, status.os_error());
  // Taken before folder is moved from, which leaves it null; the reference stays good because the
  // FileSystem itself does not move.
  FileSystem& held = *folder;
  out->reset(new NewFile(std::move(folder), held, folder_path, name, file->temporary_,
                         std::move(file->file_)));
  file->in_place_ = true;  // the new object owns the temporary file now
  return Status::Ok();
}

NewFile::~NewFile() {
  if (file_) (void)file_->Close();
  if (!in_place_) (void)folder_.Remove(temporary_);
}

Status NewFile::Write(std::string_view bytes) {
  held_.append(bytes);
  return held_.size() >= kWriteBytes ? Flush() : Status::Ok();
}

// The held bytes are dropped also after a failure, so they are not written twice; PosixFile keeps
// its first failure, and Finish sees it again from Close.
Status NewFile::Flush() {
  if (!file_) return Status::Error("cannot write " + path_ + ": already closed");
  const size_t done = file_->Write(held_.data(), held_.size());
  const bool whole = done == held_.size();
  held_.clear();
  if (!whole) {
    const int error = file_->status().os_error();
    return Status::Error("cannot write " + path_, error != 0 ? error : ENOSPC);
  }
  return Status::Ok();
}

Status NewFile::Finish() {
  Status status = Flush();
  if (status.ok() && kSyncToDisk && !file_->Sync().ok()) {
    status = Status::Error("cannot write " + path_, file_->status().os_error());
  }
  // The file is closed also after a failed write; a second Finish fails in Flush, as file_ is then
  // null.
  if (file_) {
    Status closed = file_->Close();
    if (status.ok() && !closed.ok())
      status = Status::Error("cannot write " + path_, closed.os_error());
    file_.reset();
  }
  return status;
}

// Bytes still held are not written here, so Finish comes first. After a failed rename in_place_
// stays false and the destructor removes the temporary file.
Status NewFile::PutInPlace(RenameMode mode) {
  Status status = folder_.Rename(temporary_, folder_, name_, mode);
  if (!status.ok()) return Status::Error("cannot put " + path_ + " in place", status.os_error());
  in_place_ = true;
  if (kSyncToDisk) (void)folder_.Sync();
  return Status::Ok();
}

namespace {

// Gives the file `name` of the folder a second name beside it; the second
// name, or "" with *status set when it cannot have one.
std::string KeepPrevious(FileSystem& folder, const std::string& name, Status* status) {
  // EEXIST to start with only lets the loop begin; any other error ends it.
  Status linked = Status::IoError("keep", EEXIST);
  for (int attempt = 0; attempt < 100 && linked.os_error() == EEXIST; ++attempt) {
    std::string kept = Beside(name, attempt, "previous");
    linked = folder.Link(name, folder, kept);
    if (linked.ok()) return kept;
  }
  *status = linked;
  return "";
}

}  // namespace

// Undoes the first `placed` of the set (the previous file back, or the
// name removed where there was none) and drops every second name.
void NewFile::Restore(const std::vector<NewFile*>& files, const std::vector<std::string>& kept,
                      size_t placed) {
  // Below placed, the second name holds the old contents and is renamed back. From there on both
  // names are one inode, and a POSIX rename between them does nothing, so the second name is
  // removed instead.
  for (size_t i = 0; i < files.size(); ++i) {
    FileSystem& folder = files[i]->folder_;
    if (i < placed) {
      if (kept[i].empty()) {
        (void)folder.Remove(files[i]->name_);
      } else {
        (void)folder.Rename(kept[i], folder, files[i]->name_, RenameMode::kReplace);
      }
    } else if (!kept[i].empty()) {
      (void)folder.Remove(kept[i]);
    }
  }
}

Status NewFile::PutAllInPlace(const std::vector<NewFile*>& files) {
  std::vector<std::string> kept(files.size());
  // The previous files are all kept before the first rename, so a failure here has changed no
  // final name.
  for (size_t i = 0; i < files.size(); ++i) {
    EntryInfo old;
    FileSystem& folder = files[i]->folder_;
    if (!folder.Stat(files[i]->name_, &old).ok() || old.kind != EntryKind::kFile) continue;
    Status status;
    kept[i] = KeepPrevious(folder, files[i]->name_, &status);
    if (kept[i].empty()) {
      Restore(files, kept, 0);
      return Status::Error("cannot keep the previous " + files[i]->path_, status.os_error());
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    Status status = files[i]->PutInPlace();
    if (!status.ok()) {
      // File i itself was not renamed, so only those before it are undone: when the third of four
      // fails, i is 2 and files 0 and 1 go back.
      Restore(files, kept, i);
      return status;
    }
  }
  Restore(files, kept, 0);  // with none to undo: drops the second names
  return Status::Ok();
}

}  // namespace patdb::files
