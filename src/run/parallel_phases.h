// The phases that work page by page, on the run's number of threads:
// the intake and (with it) the page loop.  With one thread they are the
// phases as they always ran; with more, the pages are read and converted
// or parsed on several threads and the tables are written on the calling
// thread, page after page in page order.  The copies are written ahead
// on several threads while each is written whole, and from the first that
// is not, in page order on the calling thread.  Unattended, the intake
// and the page loop are tried as one pass, each page parsed and committed
// once copied, and done again one after the other from the first page
// where that order would show.  So every output byte, message and
// failure is that of one thread.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "run/run_state.h"

namespace patdb::run {

// Memory ran out while a worker thread read the page or copy `name`: the
// run names it, not the last file opened, which may be pages ahead.
class PageOutOfMemory : public std::bad_alloc {
 public:
  explicit PageOutOfMemory(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The page phases: the intake, the tables' set-up and the page loop, with
// every output, message and failure as when they run one after the other
// on one thread.  On more threads, and unattended, they are first tried
// at once, each page read as soon as it is copied; see Trial in the
// source.  Calls the run's safe point between them.  Returns the number
// of pages parsed; leaves the data area current.
int64_t PagePhases(RunState& state);

// The page intake: r<first>.htm, ... to r<first>.txt, ... up to the first
// missing page.  Returns the number of pages found (those before first
// included).
int64_t PageIntake(RunState& state, int64_t first = 1);

// The page loop, with the tables of the parsing phase open: r1.txt, r2.txt,
// ... up to the first missing copy, read and parsed on worker threads,
// each page's records committed to the tables in page order on this
// thread, so that records, record numbers, memo blocks, index entries and
// every question to the operator are those of one thread.  pages_found
// (the intake's count) serves the progress line.  From page `first` on;
// returns the number of pages parsed, those before first included;
// leaves the data area current.
int64_t PageParsing(RunState& state, int64_t pages_found, int64_t first = 1);

// How many pages may be on their way at once for `jobs` threads: enough
// to keep every thread busy while pages of uneven size finish out of
// order, few enough that memory stays that of a few dozen pages however
// many threads are asked for (at most 64 pages, and as many threads).
size_t PagesInFlight(unsigned jobs);

}  // namespace patdb::run
