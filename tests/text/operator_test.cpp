/*
 * Puts two sample errors to the operator, one that allows no Retry and one that does, and checks
 * the text printed and the choice returned. Unattended, the first gets Default and the second
 * quits; at a terminal, lines are read until one fits the error, and Quit is thrown instead of
 * returned.
 */
#include "text/operator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace patdb::text {
namespace {

// The last three values are os_error, can_retry and can_default; with os_error 0 the report leaves
// out the DOS Error part.
RunError WidthError() { return {"STORE", 103, "Data width error", "YEAR", 0, false, true}; }
RunError CreateFailure() { return {"TERM", 2013, "Create error", "list0.txt", 13, true, true}; }

TEST(ConsoleOperator, UnattendedTakesDefaultForAWidthErrorAndGoesOn) {
  std::ostringstream errors;
  std::istringstream answers;
  ConsoleOperator op(errors, answers, /*interactive=*/false);
  EXPECT_EQ(op.Ask(WidthError()), Choice::kDefault);
  EXPECT_EQ(errors.str(), "Error STORE/103  Data width error: YEAR\n");
}

TEST(ConsoleOperator, UnattendedQuitsOnACreateErrorWithTheQuitReport) {
  std::ostringstream errors;
  std::istringstream answers;
  ConsoleOperator op(errors, answers, /*interactive=*/false);
  try {
    op.Ask(CreateFailure());
    FAIL() << "no quit";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.status, 1);
  }
  EXPECT_EQ(errors.str(),
            "\nError TERM/2013  Create error: list0.txt (DOS Error 13)\nCalled from MAIN\n");
}

TEST(ConsoleOperator, AtATerminalAsksUntilItGetsAChoiceTheErrorAllows) {
  // The first question takes retry; the second passes over x and takes d.
  std::ostringstream errors;
  std::istringstream answers("retry\nx\nd\n");
  ConsoleOperator op(errors, answers, /*interactive=*/true);
  EXPECT_EQ(op.Ask(CreateFailure()), Choice::kRetry);
  EXPECT_EQ(op.Ask(CreateFailure()), Choice::kDefault);  // "x" asks again
  EXPECT_NE(errors.str().find("Error TERM/2013  Create error: list0.txt\n(DOS Error 13)\n"
                              "Quit, Retry, Default? "),
            std::string::npos);
  // A width error offers no Retry: "r" is not an answer to it.
  std::istringstream more("r\nquit\n");
  ConsoleOperator op2(errors, more, /*interactive=*/true);
  EXPECT_THROW(op2.Ask(WidthError()), QuitRun);
}

TEST(ConsoleOperator, AtATerminalWithNoAnswerLeftItQuits) {
  std::ostringstream errors;
  // An empty stream is the end of input, which counts as Quit; asking again could never end.
  std::istringstream answers("");
  ConsoleOperator op(errors, answers, /*interactive=*/true);
  EXPECT_THROW(op.Ask(WidthError()), QuitRun);
}

}  // namespace
}  // namespace patdb::text
