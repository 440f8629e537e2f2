// The operator of a run whose page phases may be tried ahead (see
// PagePhases): outside a trial every error goes to the run's operator as
// ever; within one, no error reaches it.
//
// A trial does work in another order than one thread would, so that an
// error raised in it may come too early: before messages one thread would
// have shown first, or before the outputs it would have made first.  An
// error that an unattended run answers by itself (a number too wide for
// its field, which takes the default) is held back, where the trial holds
// such errors, and shown when the trial is kept; every other error ends
// the trial (TrialEnded), which the run then does again in one thread's
// order, where the error comes at its place.
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>

#include "text/operator.h"

namespace patdb::run {

// Thrown by TrialOperator::Ask within a trial for an error it does not hold.
struct TrialEnded {};

class TrialOperator final : public text::Operator {
 public:
  // direct: the run's operator; errors: where it writes its messages.
  TrialOperator(text::Operator& direct, std::ostream& errors);

  text::Choice Ask(const text::RunError& error) override;

  void BeginTrial();
  // Whether errors that take the default unattended are held (true) or
  // end the trial (false, as when a trial begins).
  void HoldDefaults(bool hold) { hold_defaults_ = hold; }
  // Ends the trial, writing the messages held to the run's errors when it
  // is kept and forgetting them when it is given up.
  void EndTrial(bool keep);
  bool in_trial() const { return in_trial_; }

 private:
  text::Operator& direct_;
  std::ostream& errors_;
  bool in_trial_ = false;
  bool hold_defaults_ = false;
  std::ostringstream held_;
  std::istringstream no_answers_;
  // Writes exactly what the run's own unattended operator writes, to held_.
  text::ConsoleOperator unattended_;
};

}  // namespace patdb::run
