#include "number/name_source.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "number/number_pages.h"

namespace patdb::number {

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& tail) {
  if (name.size() <= tail.size()) return false;
  return std::equal(
      tail.begin(), tail.end(), name.end() - static_cast<ptrdiff_t>(tail.size()),
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

}  // namespace

bool ReadNames(std::istream& in, bool nul_separated, std::vector<std::string>* names) {
  std::string name;
  while (std::getline(in, name, nul_separated ? '\0' : '\n')) {
    if (!nul_separated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names->push_back(std::move(name));
    name.clear();
  }
  return !in.bad();
}

bool IsPageName(const std::string& name) {
  return EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html");
}

bool IsNumberedName(const std::string& name) {
  if (name.size() < 6 || name[0] != 'r' || name.compare(name.size() - 4, 4, ".htm") != 0) {
    return false;
  }
  const std::string digits = name.substr(1, name.size() - 5);
  return digits[0] != '0' &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FolderPages(const std::string& folder, bool skip_numbered, std::vector<std::string>* names,
                 std::string* error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "cannot read the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> found;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPageName(name) || (skip_numbered && IsNumberedName(name))) continue;
    const std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) found.push_back(name);
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(dir);
  if (read_error != 0) {
    *error = "cannot read the folder " + folder + ": " + std::strerror(read_error);
    return false;
  }
  std::sort(found.begin(), found.end(), NaturalLess);
  for (const std::string& name : found) {
    names->push_back(folder.back() == '/' ? folder + name : folder + "/" + name);
  }
  return true;
}

}  // namespace patdb::number
