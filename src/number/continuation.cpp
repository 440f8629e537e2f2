#include "number/continuation.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace patdb::number {

namespace {

constexpr const char* kListHeader = "NR,FILE\r\n";

std::string InFolder(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// True when the folder has an entry of that name, of any kind.
bool Exists(files::FileSystem& folder, const std::string& name) {
  files::EntryInfo info;
  return folder.Stat(name, &info).ok();
}

// The bytes of an ordinary file (a link is not followed, a FIFO does not
// block); false with the error number in *error otherwise.
bool ReadWhole(files::FileSystem& folder, const std::string& name, std::string* bytes, int* error) {
  text::Status status;
  std::unique_ptr<files::File> file = folder.OpenOwn(name, &status);
  if (file) status = files::ReadRest(*file, bytes);
  if (status.ok()) return true;
  // What is no ordinary file is refused with EISDIR; this command has
  // always said "invalid argument" for a list that is a folder or a
  // device.
  *error = status.os_error() == EISDIR ? EINVAL : status.os_error();
  return false;
}

// The page key of the list's last row ("n17"), or "" for a list of the
// header alone.
std::string LastKey(const std::string& list) {
  size_t end = list.size() - 2;  // the last row's CR LF
  size_t begin = list.rfind("\r\n", end - 1);
  begin = begin == std::string::npos ? 0 : begin + 2;
  if (begin == 0) return "";  // the header
  size_t comma = list.find(',', begin);
  return comma == std::string::npos || comma > end ? std::string("?")
                                                   : list.substr(begin, comma - begin);
}

}  // namespace

bool FindContinuation(files::FileSystem& folder, const std::string& directory, Continuation* out,
                      std::string* error) {
  *out = Continuation();
  while (Exists(folder, "r" + std::to_string(out->last_page + 1) + ".htm")) ++out->last_page;
  const std::string list_path = InFolder(directory, "pages.csv");
  const std::string last_name = "r" + std::to_string(out->last_page) + ".htm";
  if (!Exists(folder, "pages.csv")) {
    if (out->last_page == 0) return true;
    *error = directory + " holds r1.htm ... " + last_name +
             " but no pages.csv to extend; number all the pages again into an empty folder";
    return false;
  }
  int read_error = 0;
  if (!ReadWhole(folder, "pages.csv", &out->list, &read_error)) {
    *error = "cannot read " + list_path + ": " + std::strerror(read_error);
    return false;
  }
  const std::string& list = out->list;
  if (list.compare(0, std::strlen(kListHeader), kListHeader) != 0 || list.size() < 2 ||
      list.compare(list.size() - 2, 2, "\r\n") != 0) {
    *error = list_path + " is not a list this command wrote";
    return false;
  }
  const std::string expected = out->last_page == 0 ? "" : "n" + std::to_string(out->last_page);
  const std::string last_key = LastKey(list);
  if (last_key != expected) {
    *error = list_path + (last_key.empty() ? " lists no page" : " ends with " + last_key) +
             ", but the pages of " + directory +
             (out->last_page == 0 ? " begin with no r1.htm" : " go to " + last_name);
    return false;
  }
  out->has_list = true;
  return true;
}

}  // namespace patdb::number
