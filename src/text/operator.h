// Run-time errors shown to the operator.
//
// A message reads "Error SUBSYSTEM/CODE  Description: operand", with a
// second line "(DOS Error N)" when the system gave an error number.  The
// operator answers with one of the choices the error allows.  At a
// terminal the question is asked; unattended (standard input is no
// terminal) the run cannot wait for an answer, so it takes "Default"
// where that is offered without Retry (a number too wide for its field)
// and "Quit" otherwise.
//
// "Quit" writes the quit report to the error output and unwinds the run
// with a QuitRun exception, so that the run can close what is open before
// it ends with exit status 1.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

namespace patdb::text {

enum class Choice { kQuit, kRetry, kDefault };

struct RunError {
  std::string subsystem;  // "TERM", "STORE"
  int code = 0;
  std::string description;  // "Create error"
  std::string operand;      // the file or field name
  int os_error = 0;         // errno, 0 when none
  bool can_retry = false;
  bool can_default = false;
};

// The first line of the message: "Error TERM/2013  Create error: list0.txt".
std::string MessageLine(const RunError& error);

// Thrown when the operator chose "Quit"; the run closes and exits.
struct QuitRun : std::runtime_error {
  explicit QuitRun(int exit_status) : std::runtime_error("quit"), status(exit_status) {}
  int status;
};

class Operator {
 public:
  virtual ~Operator() = default;
  // Shows the error and returns Retry or Default; on Quit it writes the
  // quit report and throws QuitRun.
  virtual Choice Ask(const RunError& error) = 0;
};

// The operator of a real run: messages on `errors` (standard error), the
// question at a terminal when `interactive`, answers read from `answers`.
class ConsoleOperator final : public Operator {
 public:
  ConsoleOperator(std::ostream& errors, std::istream& answers, bool interactive)
      : errors_(errors), answers_(answers), interactive_(interactive) {}
  Choice Ask(const RunError& error) override;

 private:
  [[noreturn]] void Quit(const RunError& error);
  std::ostream& errors_;
  std::istream& answers_;
  bool interactive_;
};

}  // namespace patdb::text
