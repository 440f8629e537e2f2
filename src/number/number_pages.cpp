#include "number/number_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>

#include "files/file_system.h"
#include "files/folder_lock.h"
#include "files/new_file.h"
#include "number/continuation.h"
#include "number/name_source.h"

namespace patdb::number {

namespace {

// Takes the value of an option that has one; false, with the reason, for
// a value it does not know.
bool TakeValue(const std::string& option, const std::string& value, NumberOptions* options,
               std::string* error) {
  if (option == "--from") {
    options->from = value;
  } else if (option == "--folder") {
    options->folder = value;
  } else if (option != "--sort") {
    options->directory = value;
  } else if (value == "natural") {
    options->natural_sort = true;
  } else {
    *error = "number: unknown order '" + value + "' (only --sort natural is known)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseNumberArguments(const std::vector<std::string>& args, NumberOptions* options,
                          std::string* error) {
  bool only_files = false;  // behind "--", a name that starts with "-" is a page
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_files || arg.size() < 2 || arg[0] != '-') {
      options->files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-0" || arg == "--null") {
      options->nul_separated = true;
    } else if (arg == "--append") {
      options->append = true;
    } else if (arg != "-C" && arg != "--directory" && arg != "--sort" && arg != "--from" &&
               arg != "--folder") {
      *error = "number: unknown option '" + arg + "'";
      return false;
    } else if (i + 1 >= args.size()) {
      *error = "number: " + arg + " needs a value";
      return false;
    } else if (!TakeValue(arg, args[++i], options, error)) {
      return false;
    }
  }
  if (options->files.empty() && options->from.empty() && options->folder.empty()) {
    *error = "number: name the pages to number, for example: patdb number *.htm";
    return false;
  }
  return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs at a[i...] and b[j...] by value; moves i and j
// behind them.  Negative, 0 or positive like strcmp.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
  while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1])) ++j;
  size_t ai = i, bj = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  if (i - ai != j - bj) return i - ai < j - bj ? -1 : 1;  // fewer digits, smaller value
  return a.compare(ai, i - ai, b, bj, j - bj);
}

std::string InFolder(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string PageName(size_t page) { return "r" + std::to_string(page) + ".htm"; }

// A field of pages.csv, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Makes `name` in `folder`, which must not hold it yet (unless `mode`
// replaces it), with the bytes that `fill` gives: under a name of its own
// first, put in place only whole.  0, or the error number.
int CreateNew(files::FileSystem& folder, const std::string& name,
              const std::function<int(files::NewFile&)>& fill,
              files::RenameMode mode = files::RenameMode::kNoReplace) {
  std::unique_ptr<files::NewFile> file;
  text::Status status = files::NewFile::Create(folder, name, &file);
  if (status.ok()) {
    if (int error = fill(*file)) return error;
    status = file->Finish();
  }
  if (status.ok()) status = file->PutInPlace(mode);
  return status.ok() ? 0 : (status.os_error() != 0 ? status.os_error() : EIO);
}

// The error number of a failed call, 0 for none.
int ErrorOf(const text::Status& status) {
  if (status.ok()) return 0;
  return status.os_error() != 0 ? status.os_error() : EIO;
}

// Copies the page `from` (named relative to `here`, a link followed) to
// `to` in the folder: 0, or the error number.
int CopyFile(files::FileSystem& here, const std::string& from, files::FileSystem& folder,
             const std::string& to) {
  text::Status status;
  std::unique_ptr<files::File> in = here.OpenRead(from, &status);
  if (!in) return ErrorOf(status);
  return CreateNew(folder, to, [&in](files::NewFile& out) {
    char buffer[64 * 1024];
    while (const size_t got = in->Read(buffer, sizeof buffer)) {
      if (int error = ErrorOf(out.Write(std::string_view(buffer, got)))) return error;
    }
    return ErrorOf(in->status());
  });
}

// True when DIR is a folder and every page an ordinary file; else says
// which is not.
bool SourcesAreThere(files::FileSystem& here, const NumberOptions& options,
                     const std::vector<std::string>& files, std::ostream& errors) {
  files::EntryInfo info;
  if (!here.StatFollowing(options.directory, &info).ok() ||
      info.kind != files::EntryKind::kDirectory) {
    errors << "patdb number: " << options.directory << " is no folder (make it first)\n";
    return false;
  }
  for (const std::string& file : files) {
    const text::Status status = here.StatFollowing(file, &info);
    if (!status.ok()) {
      errors << "patdb number: cannot read " << file << ": " << std::strerror(ErrorOf(status))
             << "; nothing was made\n";
      return false;
    }
    if (info.kind != files::EntryKind::kFile) {
      errors << "patdb number: " << file << " is no ordinary file; nothing was made\n";
      return false;
    }
  }
  return true;
}

// True when none of the names to be made, r<first>.htm on (and pages.csv
// unless it is extended), exists (in any form, also as a dangling link);
// else names the first and counts the others.
bool NamesAreFree(files::FileSystem& folder, const NumberOptions& options, size_t first,
                  size_t count, bool new_list, std::ostream& errors) {
  std::vector<std::string> taken;
  for (size_t page = first; page <= first + count; ++page) {
    if (page == first + count && !new_list) break;
    std::string name = page < first + count ? PageName(page) : "pages.csv";
    files::EntryInfo info;
    if (!folder.Stat(name, &info).IsNotFound()) taken.push_back(InFolder(options.directory, name));
  }
  if (taken.empty()) return true;
  errors << "patdb number: " << taken.front() << " exists already";
  if (taken.size() > 1) errors << " (and " << taken.size() - 1 << " more of the names to make)";
  errors << "; nothing was made.  Number into an empty folder (-C DIR), add to the pages"
            " numbered there with --append, or remove the old r<k>.htm and pages.csv first.\n";
  return false;
}

// The line that tells what was made.
void Done(const std::string& directory, size_t first, size_t pages, size_t copies,
          std::ostream& errors) {
  errors << "patdb number: " << pages << (pages == 1 ? " page" : " pages") << " numbered in "
         << directory << ": " << PageName(first);
  if (pages > 1) errors << (pages == 2 ? ", " : " ... ") << PageName(first + pages - 1);
  if (copies == 0) {
    errors << " (hard links)";
  } else if (copies == pages) {
    errors << " (copies: this folder takes no hard links to the pages)";
  } else {
    errors << " (" << copies << " copies, the others hard links)";
  }
  errors << "; pages.csv tells which file each page key n<k> stands for\n";
}

// Gives the page its name in DIR: a hard link, or a copy where the file
// system takes none (*copied then).  0, or the error number.
int LinkOrCopy(files::FileSystem& here, const std::string& file, files::FileSystem& folder,
               const std::string& name, bool* copied) {
  // A page given as a symbolic link is linked to the file it points to.
  int error = ErrorOf(here.LinkFollowing(file, folder, name));
  if (error != 0 && error != EEXIST) {
    error = CopyFile(here, file, folder, name);
    *copied = error == 0;
  }
  return error;
}

// DIR, opened and locked as a run holds its folder: no run and no other
// numbering works in it meanwhile, and no export reads it half-numbered.
// nullptr, with the message given, when it cannot be had.
std::unique_ptr<files::FileSystem> HoldFolder(files::FileSystem& here, const std::string& directory,
                                              std::ostream& errors) {
  text::Status status;
  std::unique_ptr<files::FileSystem> folder = here.OpenNamedFolder(directory, &status);
  if (!folder) {
    errors << "patdb number: cannot open " << directory << ": " << std::strerror(ErrorOf(status))
           << "; nothing was made\n";
    return nullptr;
  }
  if (files::LockFolder(*folder, files::LockMode::kExclusive, nullptr) == files::Locked::kBusy) {
    errors << "patdb number: another run of patdb is working in " << directory
           << "; nothing was made (try again when it has finished)\n";
    return nullptr;
  }
  return folder;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (int order = CompareNumbers(a, i, b, j)) return order < 0;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();  // the shorter rest first
  return a < b;  // "07" and "7": equal by value, ordered by their bytes
}

bool GatherNames(files::FileSystem& here, const NumberOptions& options,
                 std::vector<std::string>* names, std::string* error) {
  *names = options.files;
  if (!options.from.empty()) {
    if (options.from == "-") {
      if (options.standard_input &&
          !ReadNames(*options.standard_input, options.nul_separated, names)) {
        *error = "cannot read the names from standard input";
        return false;
      }
    } else {
      std::ifstream list(options.from, std::ios::binary);
      if (!list) {
        *error = "cannot read " + options.from + ": " + std::strerror(errno);
        return false;
      }
      if (!ReadNames(list, options.nul_separated, names)) {
        *error = "cannot read " + options.from;
        return false;
      }
    }
  }
  if (!options.folder.empty()) {
    // A folder numbered in place holds the r<k>.htm of its earlier
    // numbering, which are no pages of their own.
    files::EntryInfo folder, directory;
    const bool same = here.StatFollowing(options.folder, &folder).ok() &&
                      here.StatFollowing(options.directory, &directory).ok() &&
                      folder.device == directory.device && folder.inode == directory.inode;
    if (!FolderPages(here, options.folder, same, names, error)) return false;
  }
  return true;
}

namespace {

// The names to number; false after saying why nothing can be numbered.
bool NamesToNumber(files::FileSystem& here, const NumberOptions& options,
                   std::vector<std::string>* files, std::ostream& errors) {
  std::string error_text;
  if (!GatherNames(here, options, files, &error_text)) {
    errors << "patdb number: " << error_text << "; nothing was made\n";
    return false;
  }
  if (files->empty()) {
    errors << "patdb number: no page to number"
           << (options.folder.empty() ? "" : " (" + options.folder + " holds no .htm file)")
           << "; nothing was made\n";
    return false;
  }
  return true;
}

// Writes pages.csv anew, or extends the one the folder has: 0, or the
// error number with the file that failed in *path.
int WriteList(const NumberOptions& options, files::FileSystem& folder,
              const Continuation& continuation, const std::string& rows, std::string* path) {
  *path = InFolder(options.directory, "pages.csv");
  if (continuation.has_list) {
    // The rows the folder's list has, then the new ones; the old list
    // stays until the longer one replaces it whole.
    return CreateNew(
        folder, "pages.csv",
        [&](files::NewFile& out) {
          text::Status status = out.Write(continuation.list);
          if (status.ok()) status = out.Write(rows);
          return ErrorOf(status);
        },
        files::RenameMode::kReplace);
  }
  return CreateNew(folder, "pages.csv",
                   [&rows](files::NewFile& out) { return ErrorOf(out.Write(rows)); });
}

// Takes the names made so far away again; the end of the message that
// tells what is left: nothing, or the names that would not go.
std::string RemoveMade(files::FileSystem& folder, const std::string& directory,
                       const std::vector<std::string>& made) {
  std::vector<std::string> left;
  int error = 0;
  for (const std::string& name : made) {
    const text::Status removed = folder.Remove(name);
    if (removed.ok() || removed.IsNotFound()) continue;
    if (left.empty()) error = ErrorOf(removed);
    left.push_back(name);
  }
  if (left.empty()) return "nothing was made";
  std::string text = "could not remove " + InFolder(directory, left.front());
  if (left.size() > 1) text += " and " + std::to_string(left.size() - 1) + " more of the names";
  return text + " it had made (" + std::strerror(error) + ")";
}

// Where the numbers begin: after the folder's last page with --append.
bool StartOf(files::FileSystem& folder, const NumberOptions& options, Continuation* continuation,
             std::ostream& errors) {
  std::string error_text;
  if (options.append && !FindContinuation(folder, options.directory, continuation, &error_text)) {
    errors << "patdb number: " << error_text << "; nothing was made\n";
    return false;
  }
  return true;
}

}  // namespace

int NumberPages(const NumberOptions& options, std::ostream& errors, files::FileSystem& here,
                const volatile std::sig_atomic_t* stop) {
  std::vector<std::string> files;
  if (!NamesToNumber(here, options, &files, errors) ||
      !SourcesAreThere(here, options, files, errors)) {
    return 1;
  }
  std::unique_ptr<files::FileSystem> folder = HoldFolder(here, options.directory, errors);
  if (!folder) return 1;
  // Read under the folder's lock: no other numbering moves its last page.
  Continuation continuation;
  if (!StartOf(*folder, options, &continuation, errors)) return 1;
  const size_t first = continuation.last_page + 1;
  if (!NamesAreFree(*folder, options, first, files.size(), !continuation.has_list, errors)) {
    return 1;
  }
  if (options.natural_sort) std::stable_sort(files.begin(), files.end(), NaturalLess);

  std::vector<std::string> made;  // names in DIR
  std::string csv = continuation.has_list ? "" : "NR,FILE\r\n";
  size_t copies = 0;
  auto give_up = [&](const std::string& what, int error) {
    errors << "patdb number: cannot make " << what << ": " << std::strerror(error) << "; "
           << RemoveMade(*folder, options.directory, made) << "\n";
    return 1;
  };
  auto stopped = [&] {
    if (stop == nullptr || *stop == 0) return false;
    errors << "patdb number: stopped by " << (*stop == SIGINT ? "SIGINT" : "SIGTERM") << "; "
           << RemoveMade(*folder, options.directory, made) << "\n";
    return true;
  };
  for (size_t page = first; page < first + files.size(); ++page) {
    if (stopped()) return 128 + *stop;
    const std::string& file = files[page - first];
    std::string path = InFolder(options.directory, PageName(page));
    bool copied = false;
    const int error = LinkOrCopy(here, file, *folder, PageName(page), &copied);
    copies += copied ? 1 : 0;
    if (error != 0) return give_up(path, error);
    made.push_back(PageName(page));
    csv += "n" + std::to_string(page) + "," + CsvField(file) + "\r\n";
  }
  if (stopped()) return 128 + *stop;
  std::string csv_path;
  if (int error = WriteList(options, *folder, continuation, csv, &csv_path)) {
    return give_up(csv_path, error);
  }

  Done(options.directory, first, files.size(), copies, errors);
  return 0;
}

int NumberPages(const NumberOptions& options, std::ostream& errors,
                const volatile std::sig_atomic_t* stop) {
  std::unique_ptr<files::FileSystem> here = files::NewPosixFileSystem();
  return NumberPages(options, errors, *here, stop);
}

}  // namespace patdb::number
