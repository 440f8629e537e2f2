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
#include <vector>

#include "export/export.h"
#include "run/run.h"
#include "run/run_state.h"
#include "text/file_system.h"

namespace {

constexpr const char* kUsage =
    "Usage: patdb [-C DIR | --directory DIR]\n"
    "       patdb export sqlite FILE [-C DIR]\n"
    "       patdb export csv OUTDIR [-C DIR]\n"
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
    "Files of these names are replaced.  The pages themselves are never changed.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   run in DIR as if started there\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n"
    "\n"
    "patdb export writes the tables of a finished run as one SQLite database or\n"
    "as UTF-8 CSV files (patdb export --help tells more).\n";

int UsageError(const std::string& message) {
  std::cerr << "patdb: " << message << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    return patdb::exporter::RunExport(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                      std::cerr);
  }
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
  auto fs = patdb::text::NewPosixFileSystem();
  patdb::run::RunState state(*fs, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
  int status = patdb::run::MAIN(state, std::cerr);
  std::cout.flush();
  return status;
}
