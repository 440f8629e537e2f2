// The few lines on standard error that tell the user, at the end of a run,
// what the run read and wrote and what in the folder it passed over.  The
// run itself says nothing while it goes (its standard output holds only the
// two lists), so this is where a folder that gives empty tables or a page
// read as blank shows up.
//
// The lines are made from the run's own facts (run/run_facts.h) and from
// nothing else: no page or table is opened for them.  They hold no time
// unless the facts do, so the same run always gives the same lines.
#pragma once

#include <string>

#include "run/run_facts.h"

namespace patdb::run {

// The summary, one line each ending in '\n', every line starting with
// "patdb: ".  A run that was refused or stopped gets one line, saying what
// it did not do; the messages before the summary say why.
std::string RunSummary(const RunFacts& facts);

}  // namespace patdb::run
