// The command line of a run: the options, their usage text and the
// number of threads a run takes by default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patdb::run {

struct RunOptions {
  std::string directory;  // -C DIR; empty for the working directory
  bool quiet = false;     // no summary at the end
  bool any_layout = false;
  unsigned jobs = 1;  // threads; ParseRunOptions starts from UsableCores()
};

enum class OptionsResult {
  kRun,      // the options are in *options
  kHelp,     // --help: show UsageText()
  kVersion,  // --version
  kError,    // a wrong command line: the reason is in *error
};

// The arguments after the program's name.
OptionsResult ParseRunOptions(const std::vector<std::string_view>& args, RunOptions* options,
                              std::string* error);

// The text that --help shows.
const char* UsageText();
// The text that `patdb number --help` shows.
const char* NumberUsageText();

// The cores this process may run on, at least 1.
unsigned UsableCores();

}  // namespace patdb::run
