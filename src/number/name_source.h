// Where the names of the pages to number come from besides the command
// line: a list (a file, or standard input), or a folder.  A shell passes a
// command only so many names (some 85,000 of the form 7654321.htm), and a
// year of grants is four times that.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace patdb::number {

// Appends the names `in` holds: one a line (the LF ends a name; a CR
// before it is dropped, as lists written on Windows end their lines so),
// or, with nul_separated, separated by NUL bytes and taken as they are
// (the form `find -print0` writes, for names with any bytes).  Empty
// names are skipped.  False when reading failed.
bool ReadNames(std::istream& in, bool nul_separated, std::vector<std::string>* names);

// True for a page name: one ending in ".htm" or ".html", in any case.
bool IsPageName(const std::string& name);

// True for a name this command makes: r<k>.htm.
bool IsNumberedName(const std::string& name);

// Appends folder/name for every ordinary file (or link to one) in the
// folder whose name is a page name, in natural order of the names; the
// folder is named relative to `here` (a link to a folder is followed).
// With skip_numbered, the r<k>.htm are left out (the folder is the one
// being numbered).  False, with the reason in *error, when the folder
// cannot be read.
bool FolderPages(files::FileSystem& here, const std::string& folder, bool skip_numbered,
                 std::vector<std::string>* names, std::string* error);

}  // namespace patdb::number
