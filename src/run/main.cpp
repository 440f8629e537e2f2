// The program entry: the command line around MAIN.
//
// With no arguments the run takes the working directory as it is.  The
// few options are the conventions users expect of a command-line tool;
// none of them changes what a run does.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "run/progress.h"
#include "run/run.h"
#include "run/run_state.h"
#include "text/file_system.h"

namespace {

constexpr const char* kUsage =
    "Usage: patdb [-C DIR | --directory DIR] [-j N | --jobs N]\n"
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
    "  -j N, --jobs N            work on N pages at once (default: the cores this\n"
    "                            process may use); every output is the same for\n"
    "                            any N, -j 1 works on one page after the other\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n";

int UsageError(const std::string& message) {
  std::cerr << "patdb: " << message << '\n' << kUsage;
  return 2;
}

// The cores this process may run on, at least 1.
unsigned UsableCores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return 1;
}

// A thread count from the command line: a whole number from 1 to 1024
// (more threads than that would only cost memory).
bool ParseJobs(std::string_view text, unsigned* jobs) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 1024) {
    return false;
  }
  *jobs = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory;
  unsigned jobs = UsableCores();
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
    if (arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0 ||
        (arg.rfind("-j", 0) == 0 && arg.size() > 2)) {
      std::string_view value;
      if (arg == "-j" || arg == "--jobs") {
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a number of threads");
        value = argv[++i];
      } else {
        value = arg.substr(arg[1] == 'j' ? 2 : 7);
      }
      if (!ParseJobs(value, &jobs)) {
        return UsageError("the number of threads must be a whole number from 1 to 1024, not '" +
                          std::string(value) + "'");
      }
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
  // At a terminal the progress line shows on standard error, and every
  // other byte for standard error passes it first.
  patdb::run::ProgressLine progress(std::cerr.rdbuf(), ::isatty(STDERR_FILENO) == 1);
  std::streambuf* const errors = std::cerr.rdbuf(progress.messages());
  int status;
  {
    patdb::run::RunState state(*fs, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
    state.jobs = jobs;
    state.progress = &progress;
    status = patdb::run::MAIN(state, std::cerr);
  }
  progress.Clear();
  std::cerr.rdbuf(errors);
  std::cout.flush();
  return status;
}
