/*
 * Collects the names of pages to number, from a list or from a folder, behind whatever the
 * caller's vector already holds. ReadNames takes a list's entries without checking them, while
 * FolderPages filters its entries by name and kind and sorts them first.
 */
#include "number/name_source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "number/number_pages.h"

namespace patdb::number {

namespace {

// `tail` must be in lower case, since only the name's characters are lowered. A name that is
// nothing but the tail, such as ".htm", does not match.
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
  // The end of the input also sets failbit, so only badbit tells a failed read.
  return !in.bad();
}

bool IsPageName(const std::string& name) {
  return EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html");
}

bool IsNumberedName(const std::string& name) {
  // Six characters is the shortest match, "r1.htm", so `digits` below is never empty.
  if (name.size() < 6 || name[0] != 'r' || name.compare(name.size() - 4, 4, ".htm") != 0) {
    return false;
  }
  const std::string digits = name.substr(1, name.size() - 5);
  // "r0.htm" and "r01.htm" are refused: numbering starts at 1 and writes no leading zeros.
  return digits[0] != '0' &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FolderPages(files::FileSystem& here, const std::string& folder, bool skip_numbered,
                 std::vector<std::string>* names, std::string* error) {
  text::Status status;
  std::unique_ptr<files::FileSystem> opened = here.OpenNamedFolder(folder, &status);
  std::vector<std::pair<std::string, files::EntryKind>> entries;
  if (opened) status = opened->List(&entries);
  if (!status.ok()) {
    *error = "cannot read the folder " + folder + ": " +
             std::strerror(status.os_error() != 0 ? status.os_error() : EIO);
    return false;
  }
  std::vector<std::string> found;
  for (auto& [name, kind] : entries) {
    if (!IsPageName(name) || (skip_numbered && IsNumberedName(name))) continue;
    // A link counts as the file it points to; a dangling one as none.
    files::EntryInfo target;
    if (kind == files::EntryKind::kLink && opened->StatFollowing(name, &target).ok()) {
      kind = target.kind;
    }
    if (kind == files::EntryKind::kFile) found.push_back(std::move(name));
  }
  // Sorted apart from *names, so that names gathered earlier keep their order.
  std::sort(found.begin(), found.end(), NaturalLess);
  for (const std::string& name : found) {
    names->push_back(folder.back() == '/' ? folder + name : folder + "/" + name);
  }
  return true;
}

}  // namespace patdb::number
