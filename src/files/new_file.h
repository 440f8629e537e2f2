// A file made under a name of its own beside its final name and put in
// place only when it is complete, so that a failed writer leaves no file
// that looks finished and an existing file of the final name is replaced
// only by a complete one: the run's records, every file of the export,
// the files of `patdb number`.
//
//   std::unique_ptr<NewFile> file;
//   Status status = NewFile::Create(folder, "ti.csv", &file);
//   if (status.ok()) status = file->Write(bytes);
//   if (status.ok()) status = file->Finish();
//   if (status.ok()) status = file->PutInPlace();
//
// The file is created new (O_CREAT | O_EXCL | O_NOFOLLOW): nothing that
// already exists, or that a link points to, is ever written through.  A
// file that replaces another gets that one's permission bits.  Until it
// is put in place the object removes it when it goes.
//
// Durability follows the program's one model (kSyncToDisk, below): the
// files outlast a kill at any moment, not a power cut.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "text/status.h"

namespace patdb::files {

// Whether finished files and their folders are forced to the disk before
// and after they take their names.  Off: a kill at any moment leaves the
// old file or the new one, and after a power cut the command is run again
// (the pages are never written, so nothing is lost that a run cannot
// make again).  bench/commit_bench measures what turning it on costs.
inline constexpr bool kSyncToDisk = false;

class NewFile {
 public:
  // Creates the file that will become `name` in `folder` (which must
  // outlive the object).
  static Status Create(FileSystem& folder, std::string_view name, std::unique_ptr<NewFile>* out);
  // The same for a path: the object opens its folder and keeps it.
  static Status Create(const std::string& path, std::unique_ptr<NewFile>* out);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The name it is written under until it is put in place, as a path
  // (for a writer that opens it by name, as SQLite does).
  const std::string& temporary_name() const { return temporary_path_; }
  const std::string& path() const { return path_; }

  // Appends bytes (held, and written in large pieces).
  Status Write(std::string_view bytes);
  // Writes what is held and closes the file (synced under kSyncToDisk).
  Status Finish();
  // Renames the finished file to its final name, replacing a file there,
  // or only onto a free name with kNoReplace.
  Status PutInPlace(RenameMode mode = RenameMode::kReplace);

  // Puts several finished files in place as one: each previous file is
  // kept under a second name until every new one is in place, and a
  // failure puts the previous ones back, so that the folder holds the
  // whole old set or the whole new one.  The files share one folder.
  static Status PutAllInPlace(const std::vector<NewFile*>& files);

 private:
  NewFile(std::unique_ptr<FileSystem> owned, FileSystem& folder, std::string folder_path,
          std::string name, std::string temporary, std::unique_ptr<File> file);
  Status Flush();
  static void Restore(const std::vector<NewFile*>& files, const std::vector<std::string>& kept,
                      size_t placed);

  std::unique_ptr<FileSystem> owned_;
  FileSystem& folder_;
  std::string name_;       // in the folder
  std::string path_;       // as the caller named it
  std::string temporary_;  // in the folder
  std::string temporary_path_;
  std::unique_ptr<File> file_;
  bool in_place_ = false;
  std::string held_;
};

}  // namespace patdb::files

namespace patdb::exporter {
using files::NewFile;
}  // namespace patdb::exporter
