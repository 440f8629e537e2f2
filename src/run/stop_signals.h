// The signals that would end a run behind its back.  SIGPIPE and SIGXFSZ
// are ignored, so that a write to a closed pipe or past the file size
// limit fails like any other write and is reported.  SIGINT and SIGTERM
// ask the run to stop at its next safe point; a second one ends the
// process at once (the next run then drops what it staged).
#pragma once

#include <csignal>

namespace patdb::run {

// Installs the dispositions above and gives the stop request: the number
// of the signal that asked to stop, 0 while none did.
const volatile std::sig_atomic_t* InstallStopSignals();

}  // namespace patdb::run
