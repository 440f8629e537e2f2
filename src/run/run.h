// MAIN: the eight phases of a run, in their fixed order.
#pragma once

#include <iosfwd>

#include "run/run_state.h"

namespace patdb::run {

// Runs the phases in the working directory.  Returns the exit status: 0
// after a complete run; 1 when the operator quit or when a file could not
// be written.  A file that could not be written completely is named on
// `errors` and removed, with the file that goes with it (a table's memo
// file, a list's first draft), so that none looks complete.
int MAIN(RunState& state, std::ostream& errors);

}  // namespace patdb::run
