// MAIN: the eight phases of a run, in their fixed order.
#pragma once

#include <iosfwd>

#include "run/run_state.h"

namespace patdb::run {

// Runs the phases in the working directory.  Returns the exit status: 0
// after a complete run; 1 when the operator quit or when a file could not
// be written (each such file is named on `errors`).
int MAIN(RunState& state, std::ostream& errors);

}  // namespace patdb::run
