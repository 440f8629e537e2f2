// The page phases of a run: the tables set up, then every page on its
// way from r<k>.htm to the tables.  One schedule for any number of
// threads; see page_phases.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "parse/page_records.h"
#include "run/pipeline.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "schema/run_record.h"
#include "table/work_areas.h"
#include "text/operator.h"

namespace patdb::run {

// How a page's text becomes its records: the default reading
// (parse/read_page.h) or another one beside it, such as --any-layout's.
using PageReader = parse::PageRecords (*)(std::string page_text, std::string_view page_key);

// What the pages' way needs of the run.
struct PageParts {
  PageParts(text::FileSystem& file_system, text::Operator& the_operator,
            table::WorkAreas& work_areas)
      : fs(file_system), op(the_operator), areas(work_areas) {}
  text::FileSystem& fs;  // every file goes through it
  text::Operator& op;    // asked in page order, on the calling thread
  table::WorkAreas& areas;
  // Where write failures are noted, looked at after each page; none when
  // null.
  const text::RecordingFileSystem* recorded = nullptr;
  PageReader read = nullptr;  // the default reading when null
  unsigned jobs = 1;          // threads, the calling one included
  ThreadStarter start_thread;
  std::function<void()> safe_point;  // after each page; may throw to stop
  ProgressLine* progress = nullptr;
  // Receives each page written in UTF-8, for the run's note; none when
  // null.
  std::map<int64_t, schema::Charset>* charsets = nullptr;
};

struct PagesRead {
  int64_t found = 0;     // pages r<k>.htm found before the last or the failure
  int64_t copied = 0;    // pages r<k>.htm copied to r<k>.txt
  int64_t parsed = 0;    // pages committed to the tables, stale copies included
  unsigned workers = 0;  // threads that worked besides the calling one
};

// Every page, with the seven tables of the parsing phase open in their
// areas; *done counts what is done as it goes, so that it tells how far a
// run that failed came.  Leaves the data area current.  Throws RunFailed
// at the first failure in page order (a copy or table that cannot be
// written, memory that runs out), text::QuitRun when the operator quits.
void ReadPages(const PageParts& parts_given, PagesRead* done);

// The tables' set-up, then ReadPages over the run's state.
void PagePhases(RunState& state, PagesRead* done);

// How many pages may be on their way at once for `jobs` threads: enough
// to keep every thread busy while pages of uneven size finish out of
// order, few enough that memory stays that of a few dozen pages however
// many threads are asked for (at most 64 pages, and as many threads).
size_t PagesInFlight(unsigned jobs);

}  // namespace patdb::run
