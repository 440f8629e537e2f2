// Files read and written by handle: the existence test that ends the page
// loops, the block copies of the pages and of the echo files, and the
// erasing of every file the run is about to create.
//
// The callers never test a result, so every failure has a defined outcome
// that flows on: a failed open or create gives the handle -1; reading
// from -1 gives 0 bytes and leaves the buffer as it was; writing to it
// gives 0 and changes nothing; closing it gives false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace patdb::text {

class TextFiles {
 public:
  // The first handle given out: handles look like the small integers
  // users expect.
  static constexpr int kFirstHandle = 3;

  explicit TextFiles(FileSystem& fs) : fs_(fs) {}

  // True when an ordinary file of that name exists; a directory does not count.
  bool FILE(std::string_view name);
  // A handle open for reading, or -1.
  int FOPEN(std::string_view name);
  // A handle open for reading and writing on a new, empty file (an
  // existing one is truncated), or -1.
  int FCREATE(std::string_view name);
  // Reads up to count bytes into the start of buffer, which keeps its
  // length and, beyond the bytes read, its old contents.  A count larger
  // than the buffer, or an invalid handle, reads nothing and gives 0.
  int64_t FREAD(int handle, std::string& buffer, int64_t count);
  // Writes text, or its first count bytes when 0 <= count < its length
  // (a negative count writes the whole text), and gives the bytes written:
  // fewer on a full disk, 0 for an invalid handle.  A write of 0 bytes
  // writes nothing and makes the current position the end of the file.
  int64_t FWRITE(int handle, std::string_view text);
  int64_t FWRITE(int handle, std::string_view text, int64_t count);
  bool FCLOSE(int handle);
  // 0 when the file was deleted, -1 otherwise.
  int FERASE(std::string_view name);

 private:
  // Gives an opened file a handle; -1 for none.
  int Adopt(std::unique_ptr<File> file);
  // The open file of a handle, or nullptr.
  File* Find(int handle);

  FileSystem& fs_;
  std::map<int, std::unique_ptr<File>> open_;
  int next_handle_ = kFirstHandle;
};

}  // namespace patdb::text
