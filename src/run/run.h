// The run: its steps in their fixed order (MAIN), and a whole run in a
// folder around them (RunFolder): one run at a time, every file staged
// and put in place only when the run has completed.
#pragma once

#include <csignal>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/place_counts.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "text/file_system.h"

namespace patdb::run {

// Runs the steps over the state's files.  Returns 0 when they ran to the
// end, else the status the operator's quit (or a stop) gave.  The
// operator's messages go where the state's operator writes them; `errors`
// is kept for the callers that name it.
int MAIN(RunState& state, std::ostream& errors);

struct RunSetup {
  // The folder as messages name it (the -C argument, or ".").
  std::string folder_name = ".";
  // Today's date for the tables; the clock's when unset.
  std::optional<text::CalendarDate> date;
  // The stop request that InstallStopSignals gives; none when null.
  const volatile std::sig_atomic_t* stop = nullptr;
  // For tests: a file system put between the run and the staged folder,
  // and a call before each step of the commit.
  std::function<std::shared_ptr<text::FileSystem>(text::FileSystem& staged)> wrap_files;
  std::function<void(std::string_view)> commit_step;
  // --any-layout: each page read by the rules of its own layout.
  bool any_layout = false;
  // The time the run started, as patdb-run.txt gives it; the clock's
  // when unset.
  std::optional<std::string> time;
  // How many threads read pages at once; the outputs are the same for any.
  unsigned jobs = 1;
  // The progress line at a terminal, or none.
  ProgressLine* progress = nullptr;
  // Where the counts of words that passed their fields' widths go, for
  // the summary; none when null.
  std::vector<report::CountOverflow>* count_overflows = nullptr;
};

// A whole run in the working directory.  Returns the exit status: 0 after
// a complete run, whose files are then in place; 1 when another run holds
// the folder, an output name is taken by a directory or special file, the
// operator quit, a file could not be written, memory ran out or standard
// output failed; 128 + the signal when SIGINT or SIGTERM stopped it.
// Whenever it is not 0 the folder's files are as they were, and `errors`
// says so.
int RunFolder(const RunSetup& setup, std::ostream& out, std::ostream& errors, std::istream& answers,
              bool interactive);

}  // namespace patdb::run
