// The few lines on standard error that tell the user, at the end of a run,
// what the run read and wrote and what in the folder it passed over.  The
// run itself says nothing while it goes (its standard output holds only the
// two lists), so this is where a folder that gives empty tables or a page
// read as blank shows up.
//
// The lines are made from plain facts gathered after the run; they hold no
// time, so the same folder always gives the same lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/place_counts.h"

namespace patdb::report {

// A page the run could not open, with the system's reason.
struct UnreadablePage {
  int64_t page = 0;
  std::string reason;
};

struct RunFacts {
  // r1.htm ... r<pages_converted>.htm were copied to their r<k>.txt.
  int64_t pages_converted = 0;
  // r1.txt ... r<pages_parsed>.txt were read into the tables; those above
  // pages_converted are copies left from an earlier run.
  int64_t pages_parsed = 0;
  // Numbers of the pages r<k>.htm beyond the first missing one, ascending.
  std::vector<int64_t> pages_beyond_gap;
  // .htm / .html files not named r<k>.htm; counted only when there is no
  // r1.htm, since then they are what the user meant the run to read.
  int64_t pages_named_otherwise = 0;
  // Pages (ascending) whose title or issue year the reading found nowhere.
  std::vector<int64_t> unrecognised;
  // Pages (ascending) without a single inventor.
  std::vector<int64_t> without_inventors;
  std::vector<UnreadablePage> unreadable;
  // Pages (ascending) written in UTF-8, as the run's note records them.
  std::vector<int64_t> utf8_pages;
  // The reading of the tables this run replaced when it was another one:
  // "any-layout" when a default run follows one with --any-layout.
  std::string replaced_reading;
  // False when the run quit or could not write a file; the messages before
  // the summary say which.
  bool completed = true;
  // The counts of words that passed their fields' widths.
  std::vector<CountOverflow> count_overflows;
  // Set only when standard error is a terminal: a time in a log would make
  // two runs over the same folder differ.
  std::optional<double> seconds;
};

// The summary, one line each ending in '\n', every line starting with
// "patdb: ".
std::string RunSummary(const RunFacts& facts);

}  // namespace patdb::report
