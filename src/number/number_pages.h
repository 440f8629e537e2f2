// `patdb number FILE... [--from LIST [-0]] [--folder DIR] [-C DIR]
// [--sort natural] [--append]`: gives saved pages the names a run reads,
// r1.htm, r2.htm, ... in DIR, in the order given, and writes pages.csv so
// that the tables' page keys join back to the user's own file names.
// With --append the names go on after the folder's last r<k>.htm and
// pages.csv gains their rows.
//
// Pages are saved under their patent numbers (7654321.htm); a run reads
// only r1.htm up to the first missing number, so without this step such a
// folder gives empty tables.
//
// Nothing is overwritten: when any r<k>.htm to be made, or pages.csv,
// exists already, nothing is made at all.  Each name is a hard link to the
// page where the file system allows one, a copy otherwise.
#pragma once

#include <csignal>
#include <iosfwd>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace patdb::number {

struct NumberOptions {
  std::vector<std::string> files;  // the pages, in the order given
  std::string directory = ".";     // where r<k>.htm and pages.csv go
  bool natural_sort = false;       // "9.htm" before "10.htm"
  // --from FILE ("-": standard input): more names, one a line, or
  // NUL-separated with -0; they follow the files given.
  std::string from;
  bool nul_separated = false;
  std::istream* standard_input = nullptr;  // what "-" reads; none: nothing
  // --folder DIR: every page (.htm, .html) in DIR, in natural order,
  // after the names above.
  std::string folder;
  // --append: the pages go on after the last r<k>.htm of the directory,
  // and pages.csv gains their rows.
  bool append = false;
};

// Reads the arguments behind "number".  False, with the reason in *error,
// for a wrong command line.
bool ParseNumberArguments(const std::vector<std::string>& args, NumberOptions* options,
                          std::string* error);

// True when a sorts before b in natural order: runs of digits compare by
// their value, everything else byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// The names to number: the files given, then those of the list, then
// those of the folder (named relative to `here`); false, with the
// reason in *error, when the list or the folder cannot be read.
bool GatherNames(files::FileSystem& here, const NumberOptions& options,
                 std::vector<std::string>* names, std::string* error);

// Numbers the pages.  Every name given, the pages' and DIR's, is taken
// relative to `here` (the working directory); a symbolic link among them
// is followed.  Messages go to `errors`.  Returns the exit status: 0 when
// every page got its name and pages.csv is written; 1 when a name was
// taken already, a page could not be read, a file could not be made or
// another run of patdb holds DIR (then nothing of this call is left
// behind); 128 + the signal when `stop` (the signal that asked to stop,
// 0 while none did) says SIGINT or SIGTERM came, and what was made is
// removed.
int NumberPages(const NumberOptions& options, std::ostream& errors, files::FileSystem& here,
                const volatile std::sig_atomic_t* stop = nullptr);
// The same in the machine's working directory.
int NumberPages(const NumberOptions& options, std::ostream& errors,
                const volatile std::sig_atomic_t* stop = nullptr);

}  // namespace patdb::number
