#include "text/text_files.h"

#include <limits>

namespace patdb::text {

bool TextFiles::FILE(std::string_view name) { return fs_.IsFile(name); }

int TextFiles::Adopt(std::unique_ptr<File> file) {
  if (!file) return -1;
  // Handles are not reused while the counter lasts, so a stale handle of a
  // closed file cannot reach a file opened later; after wrapping around,
  // the next free one is taken.
  auto next = [](int h) { return h == std::numeric_limits<int>::max() ? kFirstHandle : h + 1; };
  while (open_.count(next_handle_) != 0) next_handle_ = next(next_handle_);
  int handle = next_handle_;
  next_handle_ = next(next_handle_);
  open_.emplace(handle, std::move(file));
  return handle;
}

File* TextFiles::Find(int handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second.get();
}

int TextFiles::FOPEN(std::string_view name) {
  Status status;
  return Adopt(fs_.OpenRead(name, &status));
}

int TextFiles::FCREATE(std::string_view name) {
  Status status;
  return Adopt(fs_.Create(name, &status));
}

int64_t TextFiles::FREAD(int handle, std::string& buffer, int64_t count) {
  if (count <= 0 || static_cast<uint64_t>(count) > buffer.size()) return 0;
  File* file = Find(handle);
  if (file == nullptr) return 0;
  // Only the first bytes of the buffer are overwritten; its length and
  // the rest of its contents stay.
  return static_cast<int64_t>(file->Read(buffer.data(), static_cast<size_t>(count)));
}

int64_t TextFiles::FWRITE(int handle, std::string_view text) { return FWRITE(handle, text, -1); }

int64_t TextFiles::FWRITE(int handle, std::string_view text, int64_t count) {
  File* file = Find(handle);
  if (file == nullptr) return 0;
  size_t size = text.size();
  if (count >= 0 && static_cast<uint64_t>(count) < size) size = static_cast<size_t>(count);
  if (size == 0) {
    // A write of nothing marks the current position as the end of the
    // file.  The run writes only at the end of files it has just created,
    // where nothing lies behind the position, so no call is made then.
    if (file->Tell() < file->Size()) file->Truncate(file->Tell());
    return 0;
  }
  return static_cast<int64_t>(file->Write(text.data(), size));
}

bool TextFiles::FCLOSE(int handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  std::unique_ptr<File> file = std::move(it->second);
  open_.erase(it);
  // The handle is gone whatever the system says; a failed close has been
  // noted by the file system as a write failure.
  file->Close();
  return true;
}

int TextFiles::FERASE(std::string_view name) { return fs_.Remove(name).ok() ? 0 : -1; }

}  // namespace patdb::text
