// An output file of the export, made under a name of its own beside its
// final name and put in place only when it is complete, so that a failed
// export leaves no file that looks finished and an existing file of the
// final name is replaced only by a complete one.
//
// The file is created new (O_CREAT | O_EXCL | O_NOFOLLOW): nothing that
// already exists, or that a link points to, is ever written through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/status.h"

namespace patdb::exporter {

class NewFile {
 public:
  // Creates the file that will become `path`, in the same folder.
  static text::Status Create(const std::string& path, std::unique_ptr<NewFile>* out);
  // Removes the file unless it has been put in place.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The name it is written under until it is put in place.
  const std::string& temporary_name() const { return temporary_; }
  const std::string& path() const { return path_; }

  // Appends bytes (held, and written in large pieces).
  text::Status Write(std::string_view bytes);
  // Writes what is held, flushes the file to the disk and closes it.
  text::Status Finish();
  // Renames the finished file to its final name, replacing a file there.
  text::Status PutInPlace();

 private:
  NewFile(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}
  text::Status Flush();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool in_place_ = false;
  std::string held_;
};

}  // namespace patdb::exporter
