#include "run/trial_operator.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/scratch.h"

namespace patdb::run {
namespace {

text::RunError WidthError() {
  text::RunError error;
  error.subsystem = "STORE";
  error.code = 1;
  error.description = "Data width error";
  error.operand = "YEAR";
  error.can_default = true;
  return error;
}

text::RunError CreateError() {
  text::RunError error;
  error.subsystem = "TERM";
  error.code = 2013;
  error.description = "Create error";
  error.operand = "inv.dbf";
  error.os_error = 13;
  error.can_retry = true;
  error.can_default = true;
  return error;
}

// What the run's own unattended operator writes for these errors.
std::string Unattended(const text::RunError& error) {
  std::ostringstream errors;
  std::istringstream none;
  text::ConsoleOperator(errors, none, false).Ask(error);
  return errors.str();
}

TEST(TrialOperator, OutsideATrialTheRunsOperatorAnswers) {
  test_support::RecordingOperator direct;
  std::ostringstream errors;
  TrialOperator op(direct, errors);
  EXPECT_EQ(op.Ask(WidthError()), text::Choice::kDefault);
  EXPECT_EQ(direct.errors.size(), 1u);
  EXPECT_EQ(errors.str(), "");
}

// Within a trial: an error answered by itself unattended is held where
// defaults are held, and shown as the run's operator shows it when the
// trial is kept; any other error, or one where nothing is held, ends it.
TEST(TrialOperator, ATrialHoldsWhatItMayAndEndsAtTheRest) {
  test_support::RecordingOperator direct;
  struct Case {
    const char* what;
    bool keep;
  };
  for (const Case& c : {Case{"kept", true}, Case{"given up", false}}) {
    SCOPED_TRACE(c.what);
    std::ostringstream errors;
    TrialOperator op(direct, errors);
    op.BeginTrial();
    EXPECT_THROW(op.Ask(WidthError()), TrialEnded);  // not where defaults are held
    op.HoldDefaults(true);
    EXPECT_EQ(op.Ask(WidthError()), text::Choice::kDefault);
    EXPECT_EQ(op.Ask(WidthError()), text::Choice::kDefault);
    EXPECT_THROW(op.Ask(CreateError()), TrialEnded);  // Retry is offered: an operator's choice
    EXPECT_EQ(errors.str(), "");
    op.EndTrial(c.keep);
    EXPECT_EQ(errors.str(), c.keep ? Unattended(WidthError()) + Unattended(WidthError()) : "");
    // After the trial, errors go to the run's operator again.
    op.Ask(WidthError());
    EXPECT_FALSE(op.in_trial());
  }
  EXPECT_EQ(direct.errors.size(), 2u);
  // A new trial starts with nothing held.
  std::ostringstream errors;
  TrialOperator op(direct, errors);
  op.BeginTrial();
  op.HoldDefaults(true);
  op.Ask(WidthError());
  op.EndTrial(false);
  op.BeginTrial();
  op.EndTrial(true);
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace patdb::run
