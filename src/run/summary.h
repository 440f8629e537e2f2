// What a run did, as the user sees it: the facts for the summary at the
// end of a run, read back from the folder the run has just left.
//
// Reading them afterwards, instead of counting inside the phases, keeps the
// phases as they are: the page copies and the page loop follow fixed rules
// (r1, r2, ... up to the first missing number), so the folder says which
// pages were read, and each page's ti record says what its reading found.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "report/place_counts.h"
#include "report/run_summary.h"

namespace patdb::run {

// The names of the entries of the working directory, in no set order.
std::vector<std::string> NamesInWorkingDirectory();

// The facts of the run that has just ended in the working directory with
// this exit status; `names` are the entries of that directory.  Reads ti
// (when the run completed) and changes no file.
// reading_before is the reading the folder's tables came from before the
// run (FolderReading), to tell what the run replaced.
report::RunFacts GatherRunFacts(text::FileSystem& fs, const std::vector<std::string>& names,
                                int exit_status, const std::string& reading_before = "");

// The reading the run's note in the working directory names ("default",
// "any-layout"), or empty without a note.
std::string FolderReading(text::FileSystem& fs);

// Writes the summary of the run that has just ended in the working
// directory, with its exit status, to `errors`; at a terminal also how
// long it took since `started`.
// `overflows`: the counts of words that passed their fields' widths.
void WriteRunSummary(std::ostream& errors, int exit_status,
                     std::chrono::steady_clock::time_point started, bool at_terminal,
                     const std::string& reading_before = "",
                     const std::vector<report::CountOverflow>& overflows = {});

}  // namespace patdb::run
