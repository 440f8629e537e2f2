/*
 * Picks a command from the caller's table by the first word behind any folder options, and reports
 * a wrong command line with exit status 2.
 */
#include "run/commands.h"

#include <ostream>

namespace patdb::run {

const Command* FindCommand(std::span<const Command> commands, const std::vector<std::string>& words,
                           std::vector<std::string>* args) {
  size_t at = 0;
  while (at < words.size()) {
    const std::string& word = words[at];
    // A lone "-C" at the end has no value, so the skipping stops and it is compared as a command
    // name itself.
    if ((word == "-C" || word == "--directory") && at + 1 < words.size()) {
      at += 2;
    } else if (word.rfind("--directory=", 0) == 0) {
      at += 1;
    } else {
      break;
    }
  }
  if (at >= words.size()) return nullptr;
  for (const Command& command : commands) {
    if (words[at] != command.name) continue;
    // The folder options go first: behind a "--" they would be names.
    args->assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
    // For "-C d export x", at is 2 and *args becomes "-C d x".
    args->insert(args->end(), words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    return &command;
  }
  return nullptr;
}

int UsageError(std::ostream& errors, const std::string& message, std::string_view help) {
  errors << "patdb: " << message << "\npatdb: see \"" << help << "\" for the command line\n";
  return 2;
}

}  // namespace patdb::run
