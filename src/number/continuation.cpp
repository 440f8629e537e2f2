#include "number/continuation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace patdb::number {

namespace {

constexpr const char* kListHeader = "NR,FILE\r\n";

std::string InFolder(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The bytes of an ordinary file; false with errno set otherwise.
bool ReadWhole(const std::string& path, std::string* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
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

bool FindContinuation(const std::string& directory, Continuation* out, std::string* error) {
  *out = Continuation();
  while (Exists(InFolder(directory, "r" + std::to_string(out->last_page + 1) + ".htm"))) {
    ++out->last_page;
  }
  const std::string list_path = InFolder(directory, "pages.csv");
  const std::string last_name = "r" + std::to_string(out->last_page) + ".htm";
  if (!Exists(list_path)) {
    if (out->last_page == 0) return true;
    *error = directory + " holds r1.htm ... " + last_name +
             " but no pages.csv to extend; number all the pages again into an empty folder";
    return false;
  }
  if (!ReadWhole(list_path, &out->list)) {
    *error = "cannot read " + list_path + ": " + std::strerror(errno);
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
