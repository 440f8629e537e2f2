// The program entry: the command line around MAIN.
//
// With no arguments the run takes the working directory as it is.  The
// few options are the conventions users expect of a command-line tool;
// none of them changes what a run does.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "run/run.h"
#include "run/stop_signals.h"

namespace {

constexpr const char* kUsage =
    "Usage: patdb [-C DIR | --directory DIR]\n"
    "       patdb --help | --version\n"
    "\n"
    "Reads the saved patent pages r1.htm, r2.htm, ... of the working directory\n"
    "(or of DIR), up to the first missing number, and writes into the same folder:\n"
    "  r1.txt, r2.txt, ...       the pages with CR LF line ends\n"
    "  ti, inv, ass, usclass,    dBase III tables (.dbf; ti and litref with .dbt\n"
    "  patref, litref            memo files): patents, inventors, assignees, US\n"
    "                            classes, cited patents and other references\n"
    "  words, temp2, temp        inventor places with their counts, a copy of inv,\n"
    "                            the field descriptions of words\n"
    "  nr.ntx, city2.ntx,        index files\n"
    "  word.ntx\n"
    "  list.txt, cit_inv.txt     the patent numbers and the inventor places, also\n"
    "                            shown on standard output (list0.txt and temp.txt\n"
    "                            are their first drafts)\n"
    "Files of these names are replaced when the run has completed; a run that\n"
    "fails or is stopped leaves the previous files as they were.  The pages\n"
    "themselves are never changed.  One run at a time works in a folder.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   run in DIR as if started there\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

int UsageError(const std::string& message) {
  std::cerr << "patdb: " << message << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "patdb " << PATDB_VERSION << '\n';
      return 0;
    }
    if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a directory");
      directory = argv[++i];
      continue;
    }
    if (arg.rfind("--directory=", 0) == 0) {
      directory = std::string(arg.substr(12));
      continue;
    }
    return UsageError("unknown argument '" + std::string(arg) + "'");
  }
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    std::cerr << "patdb: cannot change to directory " << directory << ": " << std::strerror(errno)
              << '\n';
    return 2;
  }
  std::ios::sync_with_stdio(false);
  patdb::run::RunSetup setup;
  setup.folder_name = directory.empty() ? "." : directory;
  setup.stop = patdb::run::InstallStopSignals();
  return patdb::run::RunFolder(setup, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
}
