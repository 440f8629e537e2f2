// The program entry: the command line around MAIN.
//
// With no arguments the run takes the working directory as it is.  The
// few options are the conventions users expect of a command-line tool;
// none of them changes what a run does, except --any-layout, which reads
// the pages by another set of rules (src/layout/).
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "number/number_pages.h"
#include "run/run.h"
#include "run/stop_signals.h"
#include "run/summary.h"

namespace {

constexpr const char* kUsage =
    "Usage: patdb [-C DIR | --directory DIR] [-q | --quiet] [--any-layout]\n"
    "       patdb number FILE... [-C DIR] [--sort natural]\n"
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
    "Files of these names are replaced when the run has completed; a run that\n"
    "fails or is stopped leaves the previous files as they were.  The pages\n"
    "themselves are never changed.  One run at a time works in a folder.\n"
    "At the end a summary on standard error tells what was read and written.\n"
    "\n"
    "patdb number gives the pages FILE... the names r1.htm, r2.htm, ... in the\n"
    "order given (hard links, or copies where links are not possible), in the\n"
    "working directory or DIR, and writes pages.csv (NR, FILE): which file each\n"
    "page key n<k> stands for.  It never replaces an existing r<k>.htm.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   run in DIR as if started there\n"
    "  -q, --quiet               no summary at the end of the run\n"
    "  --sort natural            (number) sort FILE... so that 9.htm comes\n"
    "                            before 10.htm\n"
    "  --any-layout              read each page by the rules of its own layout\n"
    "                            (2006-2009, 2010-2014, 2015-2022 or a browser's\n"
    "                            saved copy), told from the page itself; without\n"
    "                            it every page is read by the 2010-2014 layout\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n"
    "\n"
    "patdb export writes the tables of a finished run as one SQLite database or\n"
    "as UTF-8 CSV files (patdb export --help tells more).\n";

int UsageError(const std::string& message) {
  std::cerr << "patdb: " << message << '\n' << kUsage;
  return 2;
}

// patdb number ARGS...
int Number(int argc, char** argv) {
  patdb::number::NumberOptions options;
  std::string error;
  if (!patdb::number::ParseNumberArguments(std::vector<std::string>(argv, argv + argc), &options,
                                           &error)) {
    return UsageError(error);
  }
  return patdb::number::NumberPages(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "number") return Number(argc - 2, argv + 2);
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    return patdb::exporter::RunExport(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                      std::cerr);
  }
  std::string directory;
  bool quiet = false;
  bool any_layout = false;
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
    if (arg == "-q" || arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a directory");
      directory = argv[++i];
      continue;
    }
    if (arg == "--any-layout") {
      any_layout = true;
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
  const auto started = std::chrono::steady_clock::now();
  patdb::run::RunSetup setup;
  setup.folder_name = directory.empty() ? "." : directory;
  setup.stop = patdb::run::InstallStopSignals();
  setup.any_layout = any_layout;
  int status =
      patdb::run::RunFolder(setup, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
  if (!quiet) patdb::run::WriteRunSummary(std::cerr, status, started, ::isatty(STDERR_FILENO) == 1);
  return status;
}
