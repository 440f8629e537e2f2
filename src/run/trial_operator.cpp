/*
 * Routes each error by state: straight to the run's operator outside a trial, otherwise into a
 * text buffer or out as an exception.
 */
#include "run/trial_operator.h"

#include <ostream>

namespace patdb::run {

TrialOperator::TrialOperator(text::Operator& direct, std::ostream& errors)
    : direct_(direct), errors_(errors), unattended_(held_, no_answers_, /*interactive=*/false) {}

text::Choice TrialOperator::Ask(const text::RunError& error) {
  if (!in_trial_) return direct_.Ask(error);
  // An error that could also be retried ends the trial even while defaults are held.
  if (hold_defaults_ && error.can_default && !error.can_retry) return unattended_.Ask(error);
  throw TrialEnded();
}

void TrialOperator::BeginTrial() {
  held_.str("");
  in_trial_ = true;
  hold_defaults_ = false;
}

void TrialOperator::EndTrial(bool keep) {
  in_trial_ = false;
  hold_defaults_ = false;
  if (keep && held_.tellp() > 0) errors_ << held_.str() << std::flush;
  held_.str("");
}

}  // namespace patdb::run
