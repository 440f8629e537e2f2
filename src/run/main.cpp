// The program entry: the command line around a run.
//
// With no arguments the run takes the working directory as it is.  The
// options are the conventions users expect of a command-line tool; none
// of them changes what a run writes, except --any-layout, which reads the
// pages by another set of rules (src/layout/).  `number`, `export` and
// `map` are commands of their own beside the run (run/commands.h).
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
#include "run/commands.h"
#include "run/options.h"
#include "run/progress.h"
#include "run/run.h"
#include "run/run_facts.h"
#include "run/stop_signals.h"
#include "run/summary.h"

namespace {

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;  // behind it, every word is a name
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// patdb number ARGS...
int Number(const std::vector<std::string>& args) {
  if (AsksForHelp(args)) {
    std::cout << patdb::run::NumberUsageText();
    return 0;
  }
  patdb::number::NumberOptions options;
  std::string error;
  if (!patdb::number::ParseNumberArguments(args, &options, &error)) {
    return patdb::run::UsageError(std::cerr, error, "patdb number --help");
  }
  options.standard_input = &std::cin;
  return patdb::number::NumberPages(options, std::cerr, patdb::run::InstallStopSignals());
}

// patdb export ARGS...
int Export(const std::vector<std::string>& args) {
  return patdb::exporter::RunExport(args, std::cout, std::cerr, patdb::run::InstallStopSignals());
}

// patdb map ARGS...
int Map(const std::vector<std::string>& args) {
  return patdb::exporter::RunMap(args, std::cout, std::cerr, patdb::run::InstallStopSignals());
}

// The commands beside the run; one row each.
constexpr patdb::run::Command kCommands[] = {
    {"number", Number},
    {"export", Export},
    {"map", Map},
};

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
  patdb::run::RunFacts facts;
  setup.count_overflows = &facts.count_overflows;
  int status = patdb::run::RunFolder(setup, std::cout, std::cerr, std::cin,
                                     ::isatty(STDIN_FILENO) == 1, options.quiet ? nullptr : &facts);
  progress.Clear();
  std::cerr.rdbuf(errors);
  if (!options.quiet) {
    if (terminal) {
      facts.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // The run is over and its files are in place or not; a summary that
    // runs out of memory says so instead of ending the program on it.
    try {
      std::cerr << patdb::run::RunSummary(facts);
    } catch (const std::bad_alloc&) {
      std::cerr << "patdb: memory ran out while writing the summary\n";
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  std::vector<std::string> command_args;
  if (const patdb::run::Command* command =
          patdb::run::FindCommand(kCommands, words, &command_args)) {
    return command->run(command_args);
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
      return patdb::run::UsageError(std::cerr, error, "patdb --help");
    case patdb::run::OptionsResult::kRun:
      break;
  }
  return Run(options);
}
