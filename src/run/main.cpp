// The program entry: the command line around a run.
//
// With no arguments the run takes the working directory as it is.  The
// options are the conventions users expect of a command-line tool; none
// of them changes what a run writes, except --any-layout, which reads the
// pages by another set of rules (src/layout/).  `number`, `export` and `map` are
// commands of their own beside the run.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "number/number_pages.h"
#include "run/options.h"
#include "run/progress.h"
#include "run/run.h"
#include "run/stop_signals.h"
#include "run/summary.h"

namespace {

int UsageError(const std::string& message) {
  std::cerr << "patdb: " << message << '\n' << patdb::run::UsageText();
  return 2;
}

// patdb number ARGS...
int Number(const std::vector<std::string>& args) {
  patdb::number::NumberOptions options;
  std::string error;
  if (!patdb::number::ParseNumberArguments(args, &options, &error)) return UsageError(error);
  options.standard_input = &std::cin;
  return patdb::number::NumberPages(options, std::cerr, patdb::number::PosixLink,
                                    patdb::run::InstallStopSignals());
}

// A whole run in the folder the options name.
int Run(const patdb::run::RunOptions& options) {
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    std::cerr << "patdb: cannot change to directory " << options.directory << ": "
              << std::strerror(errno) << '\n';
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const auto started = std::chrono::steady_clock::now();
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // At a terminal the progress line shows on standard error, and every
  // other byte for standard error passes it first.
  patdb::run::ProgressLine progress(std::cerr.rdbuf(), terminal);
  std::streambuf* const errors = std::cerr.rdbuf(progress.messages());
  patdb::run::RunSetup setup;
  setup.folder_name = options.directory.empty() ? "." : options.directory;
  setup.stop = patdb::run::InstallStopSignals();
  setup.any_layout = options.any_layout;
  setup.jobs = options.jobs;
  setup.progress = &progress;
  std::vector<patdb::report::CountOverflow> overflows;
  setup.count_overflows = &overflows;
  // What the tables came from before, for the summary to say what the run
  // replaces.
  const std::string reading_before = patdb::run::FolderReading(*patdb::text::NewPosixFileSystem());
  int status =
      patdb::run::RunFolder(setup, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
  progress.Clear();
  std::cerr.rdbuf(errors);
  if (!options.quiet) {
    // The run is over and its files are in place or not; a summary that
    // runs out of memory says so instead of ending the program on it.
    try {
      patdb::run::WriteRunSummary(std::cerr, status, started, terminal, reading_before, overflows);
    } catch (const std::bad_alloc&) {
      std::cerr << "patdb: memory ran out while writing the summary\n";
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && (words[0] == "number" || words[0] == "export" || words[0] == "map")) {
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "number") return Number(rest);
    if (words[0] == "map") return patdb::exporter::RunMap(rest, std::cout, std::cerr);
    return patdb::exporter::RunExport(rest, std::cout, std::cerr, patdb::run::InstallStopSignals());
  }
  patdb::run::RunOptions options;
  std::string error;
  const std::vector<std::string_view> args(words.begin(), words.end());
  switch (patdb::run::ParseRunOptions(args, &options, &error)) {
    case patdb::run::OptionsResult::kHelp:
      std::cout << patdb::run::UsageText();
      return 0;
    case patdb::run::OptionsResult::kVersion:
      std::cout << "patdb " << PATDB_VERSION << '\n';
      return 0;
    case patdb::run::OptionsResult::kError:
      return UsageError(error);
    case patdb::run::OptionsResult::kRun:
      break;
  }
  return Run(options);
}
