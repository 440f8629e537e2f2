// The run: its steps in their fixed order (MAIN), and a whole run in a
// folder around them (RunFolder): one run at a time, every file staged
// and put in place only when the run has completed.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "report/place_counts.h"
#include "run/pipeline.h"
#include "run/progress.h"
#include "run/run_facts.h"
#include "run/run_state.h"

namespace patdb::run {

struct PagesRead;

// Runs the steps over the state's files.  Returns 0 when they ran to the
// end, else the status the operator's quit (or a stop) gave; throws
// RunFailed (run/run_failure.h) at the first file that cannot be written
// or when memory runs out while a page is read.  The operator's messages
// go where the state's operator writes them; `errors` is kept for the
// callers that name it.  *pages, when given, receives what the page
// phases did.
int MAIN(RunState& state, std::ostream& errors, PagesRead* pages = nullptr);

// What a run did, as RunFolder leaves it in RunSetup::outcome.
struct RunOutcome {
  bool started = false;      // the folder was taken and the steps began
  bool any_layout = false;   // the reading used: each page's own layout, or the default
  int64_t pages_found = 0;   // r<k>.htm found (up to the failure, if one ended the run)
  int64_t pages_copied = 0;  // r<k>.htm copied to r<k>.txt
  int64_t pages_parsed = 0;  // pages added to the tables, stale copies included
  unsigned threads = 0;      // threads that worked on pages, the calling one included
  // The failure that ended the run, in the words of its message ("could
  // not write r3.txt: the disk is full"); empty when none did.  The page
  // whose turn it was then; 0 outside the pages.
  std::string failure;
  int64_t failure_page = 0;
};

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
  // For tests: starts the page workers (std::thread when unset).
  ThreadStarter start_thread;
  // Receives what the run did; none when null.
  RunOutcome* outcome = nullptr;
  // For tests: the memory the indexes written at once are sorted in
  // before their keys go to scratch files (the store's own when unset).
  std::optional<size_t> sort_memory;
  // Where the counts of words that passed their fields' widths go, for
  // the summary; none when null.
  std::vector<report::CountOverflow>* count_overflows = nullptr;
};

// A whole run in the working directory.  Returns the exit status: 0 after
// a complete run, whose files are then in place; 1 when another run (or
// an export) holds the folder, an output name is taken by a directory or
// special file, the operator quit, a file could not be written (the first
// one is named and the run stops there), memory ran out or standard output
// failed; 128 + the signal when SIGINT or SIGTERM stopped it.  Whenever it
// is not 0 the folder's files are as they were, and `errors` says so.
// What the run did goes into *facts, when given, for its summary.
int RunFolder(const RunSetup& setup, std::ostream& out, std::ostream& errors, std::istream& answers,
              bool interactive, RunFacts* facts = nullptr);

}  // namespace patdb::run
