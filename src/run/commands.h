// The commands beside the run ("patdb number ...", "patdb export ..."):
// how the command line names one, and what a wrong command line prints.
//
// A command is taken from the first word, or from the first word behind
// the options that name the folder (-C DIR, --directory DIR,
// --directory=DIR): `patdb -C DIR export ...` is `patdb export ... -C DIR`.
// A new command is one more row of the caller's table.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace patdb::run {

struct Command {
  std::string_view name;
  // Runs the command with the words behind its name; returns the exit status.
  int (*run)(const std::vector<std::string>& args);
};

// The command of `words` (the arguments behind the program's name) from
// `commands`, with its arguments in *args, the folder options first; null
// when the words name none, for a run.
const Command* FindCommand(std::span<const Command> commands, const std::vector<std::string>& words,
                           std::vector<std::string>* args);

// A wrong command line: its one error and a line pointing to the help
// (`help` is the command that shows it, e.g. "patdb export --help").
// Returns the exit status 2.
int UsageError(std::ostream& errors, const std::string& message, std::string_view help);

}  // namespace patdb::run
