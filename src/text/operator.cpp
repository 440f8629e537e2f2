/*
 * Puts a run error to the operator and turns the answer into a choice. Retry and default return to
 * the caller, while quitting prints a last message and throws QuitRun. When not interactive, the
 * error's own flags decide.
 */
#include "text/operator.h"

#include <istream>
#include <ostream>

#include "text/ascii.h"

namespace patdb::text {

std::string MessageLine(const RunError& error) {
  return "Error " + error.subsystem + "/" + std::to_string(error.code) + "  " + error.description +
         ": " + error.operand;
}

namespace {

std::string DosErrorPart(const RunError& error) {
  return error.os_error != 0 ? "(DOS Error " + std::to_string(error.os_error) + ")" : "";
}

}  // namespace

Choice ConsoleOperator::Ask(const RunError& error) {
  // An error that could be retried is not defaulted unattended: TERM/2013 sets both flags, so it
  // ends the run.
  const bool may_default_unattended = error.can_default && !error.can_retry;
  if (!interactive_) {
    if (!may_default_unattended) Quit(error);
    errors_ << MessageLine(error) << '\n';
    if (error.os_error != 0) errors_ << DosErrorPart(error) << '\n';
    errors_.flush();
    return Choice::kDefault;
  }
  for (;;) {
    errors_ << MessageLine(error) << '\n';
    if (error.os_error != 0) errors_ << DosErrorPart(error) << '\n';
    errors_ << "Quit";
    if (error.can_retry) errors_ << ", Retry";
    if (error.can_default) errors_ << ", Default";
    errors_ << "? " << std::flush;
    std::string answer;
    // Asking again at end of input would loop forever.
    if (!std::getline(answers_, answer)) Quit(error);  // no one left to answer
    // An empty line becomes '\0', which matches no choice, so the question is repeated.
    char first = answer.empty() ? '\0' : AsciiLower(answer[0]);
    if (first == 'q') Quit(error);
    if (first == 'r' && error.can_retry) return Choice::kRetry;
    if (first == 'd' && error.can_default) return Choice::kDefault;
  }
}

void ConsoleOperator::Quit(const RunError& error) {
  errors_ << '\n' << MessageLine(error);
  if (error.os_error != 0) errors_ << ' ' << DosErrorPart(error);
  errors_ << '\n' << "Called from MAIN" << '\n' << std::flush;
  // Ask relies on this throw: its code after a Quit call must not run.
  throw QuitRun(1);
}

}  // namespace patdb::text
