// What one run did, as the run itself saw it: whether it started, the
// pages it found, copied and read, where it failed, and what it found
// wrong with single pages.  The run fills it in as it goes; the summary
// at the end (run/summary.h) is made from it alone, so that every line of
// the summary tells of this run, not of the folder as it is afterwards.
//
// Any step may add a line of its own to `notes`; the summary shows them
// after the lines on the pages, in the order they were added.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/place_counts.h"

namespace patdb::run {

enum class RunEnding {
  kCompleted,  // every file is in place
  kRefused,    // never started: the folder busy, an output name taken, the folder unwritable
  kFailed,     // started and gave up: a file not written, memory out, standard output failed
  kStopped,    // stopped by SIGINT or SIGTERM
};

// What stands under the name of the first page the run did not find.
enum class MissingPage {
  kNothing,     // no entry of that name
  kDirectory,   // a directory
  kBrokenLink,  // a link to nothing, or to no regular file
  kNotAFile,    // a FIFO, a socket, a device
};

// A page the run could not read, with the system's reason.
struct UnreadablePage {
  int64_t page = 0;
  std::string reason;
};

struct RunFacts {
  RunEnding ending = RunEnding::kRefused;
  // The signal that stopped the run (kStopped).
  int signal = 0;
  // The reading the run used: --any-layout, or the default one.
  bool any_layout = false;
  // The folder as messages name it.
  std::string folder = ".";

  // Found at the start: r1.htm ... r<pages_found>.htm, and what stands
  // under the next name.
  int64_t pages_found = 0;
  MissingPage first_missing = MissingPage::kNothing;
  // Pages r<k>.htm beyond that first missing one, ascending: no copy of
  // them was made.
  std::vector<int64_t> pages_beyond_gap;
  // .htm / .html files not named r<k>.htm, counted when there is no
  // r1.htm: then they are what the user meant the run to read.
  int64_t pages_named_otherwise = 0;

  // Copies made: r1.txt ... r<pages_copied>.txt.
  int64_t pages_copied = 0;
  // Copies read into the tables: r1.txt ... r<pages_parsed>.txt.  Those
  // beyond pages_found are copies an earlier run left, read as pages.
  int64_t pages_parsed = 0;
  // Of those old copies, ascending: the ones whose own page is missing,
  // and the ones of pages beyond the gap (read in place of their page).
  std::vector<int64_t> copies_without_page;
  std::vector<int64_t> copies_of_pages_beyond_gap;

  // What ended a run that failed, in the words of its message ("could not
  // write r3.txt: the disk is full"); empty when nothing names it.
  std::string failure;
  // The failure came after the commit had begun: some files are new and
  // the others old until the next run completes it.
  bool commit_begun = false;

  // Pages, ascending, by what their reading found: nothing could be read;
  // no patent number (not a patent page); a grant from before 1976, whose
  // page holds no full text; no title or no issue year; no inventor.
  std::vector<UnreadablePage> unreadable;
  std::vector<int64_t> not_patent_pages;
  std::vector<int64_t> without_full_text;
  std::vector<int64_t> unrecognised;
  std::vector<int64_t> without_inventors;

  // Pages, ascending, written in UTF-8 (the tables keep their bytes; the
  // export converts them).
  std::vector<int64_t> utf8_pages;
  // The reading of the tables this run replaced when it was another one:
  // "any-layout" when a default run follows one with --any-layout.
  std::string replaced_reading;

  // The user's own file names (from pages.csv) of the pages named above.
  std::map<int64_t, std::string> user_names;

  // The counts of words that passed their fields' widths, in the order of
  // words.
  std::vector<report::CountOverflow> count_overflows;

  // Lines of other steps, without "patdb: " and the line end.
  std::vector<std::string> notes;

  // Set only when standard error is a terminal: a time in a log would make
  // two runs over the same folder differ.
  std::optional<double> seconds;
};

}  // namespace patdb::run
