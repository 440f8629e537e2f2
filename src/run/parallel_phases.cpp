#include "run/parallel_phases.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "parse/commit_page.h"
#include "parse/page_loop.h"
#include "parse/page_records.h"
#include "parse/page_text.h"
#include "parse/read_page.h"
#include "run/pipeline.h"
#include "schema/areas.h"
#include "schema/layouts.h"
#include "text/spin_lock.h"

namespace patdb::run {

size_t PagesInFlight(unsigned jobs) { return std::clamp<size_t>(4 * size_t{jobs}, 8, 64); }

namespace {

// The calling thread is one of the `jobs` threads: it commits, and works
// on a page itself when no worker has taken it yet.  A worker more would
// share a processor with it, and the workers look for pages for a while
// before they sleep, so they would take its time.  More threads than
// pages in flight would only wait.
unsigned Workers(unsigned jobs) {
  return static_cast<unsigned>(std::clamp<size_t>(jobs - 1, 1, PagesInFlight(jobs)));
}

}  // namespace

namespace {

// Tells the progress line, if there is one, of each page done.
std::function<void(int64_t)> Stepper(RunState& state) {
  if (!state.progress) return nullptr;
  return [&state](int64_t page) { state.progress->Step(page); };
}

}  // namespace

namespace {

// The copies written ahead, on the workers, while every one of them is
// written whole; see intake::PageCopy.  At the first page, in page order,
// whose copy was not, the writing ahead stops for good: Stop waits for
// the workers still writing ahead, and the copies they made from that
// page on are taken back, so that from there the copies are written in
// page order, as one thread writes them, and a failing or full disk
// meets them in the same order and at the same byte.
class WritingAhead {
 public:
  // A worker: whether it may write a copy ahead.  Each true is followed
  // by Done once the copy is written and noted.
  bool Begin() {
    writing_.fetch_add(1, std::memory_order_seq_cst);
    if (!stopped_.load(std::memory_order_seq_cst)) return true;
    Done();
    return false;
  }
  void Done() { writing_.fetch_sub(1, std::memory_order_release); }
  // A worker made the copy of this page ahead.
  void Note(int64_t page) {
    std::lock_guard<text::SpinLock> hold(lock_);
    pages_.push_back(page);
  }

  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // The committing thread: ends the writing ahead and takes back every
  // copy written ahead for a page from `from` on (a partial one
  // included).  The removal goes past the record of write failures: those
  // copies are written again and any failure is noted then.
  void Stop(int64_t from, text::FileSystem& unrecorded) {
    stopped_.store(true, std::memory_order_seq_cst);
    while (writing_.load(std::memory_order_seq_cst) > 0) std::this_thread::yield();
    std::lock_guard<text::SpinLock> hold(lock_);
    for (int64_t page : pages_) {
      if (page >= from) unrecorded.Remove(intake::CopyName(page));
    }
    pages_.clear();
  }

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<int> writing_{0};
  text::SpinLock lock_;
  std::vector<int64_t> pages_;
};

}  // namespace

namespace {

// A worker's part of a page's copy: the page converted, the old copy
// erased, and the new one written ahead unless the writing ahead stopped.
void CopyAhead(RunState& state, int64_t page, intake::PageCopy& copy, WritingAhead& ahead) {
  try {
    copy.Convert(state.fs);
  } catch (const std::bad_alloc&) {
    throw PageOutOfMemory(intake::PageName(page));
  }
  copy.EraseOldCopy(state.fs);
  if (!ahead.Begin()) return;
  copy.WriteAhead(state.fs.unrecorded());
  if (copy.written_ahead()) ahead.Note(page);
  ahead.Done();
}

}  // namespace

int64_t PageIntake(RunState& state, int64_t first) {
  if (state.progress) state.progress->Phase("copying pages");
  const std::function<void(int64_t)> step = Stepper(state);
  if (state.jobs <= 1 && first == 1) return intake::NormalisePages(state.files, step);
  WritingAhead ahead;
  text::FileSystem& unrecorded = state.fs.unrecorded();
  return first - 1 +
         RunInOrder<intake::PageCopy>(
             Workers(state.jobs), PagesInFlight(state.jobs), first,
             [&](int64_t page, intake::PageCopy& copy) { return copy.Find(state.fs, page); },
             [&](int64_t page, intake::PageCopy& copy) { CopyAhead(state, page, copy, ahead); },
             [&](int64_t page, intake::PageCopy& copy) {
               if (!copy.written_whole() || ahead.stopped()) {
                 if (!ahead.stopped()) ahead.Stop(page, unrecorded);
                 copy.Write(state.files);
               }
               copy.Release();
               if (step) step(page);
             });
}

namespace {

// One page copy on its way through the page loop.
struct ParsedPage {
  std::unique_ptr<text::File> file;  // opened by its worker, closed before the commit
  text::Status open_failure;         // why it could not be opened, if it could not
  bool parsed = false;
  parse::PageRecords records;
  parse::MadeRows rows;  // made by its worker when it parsed the page
};

}  // namespace

namespace {

// The default reading, or with --any-layout the reading of each page's
// own layout.
parse::PageReader Reader(const RunState& state) {
  if (state.any_layout) return &layout::ReadAnyLayout;
  return &parse::ReadPage;
}

}  // namespace

int64_t PageParsing(RunState& state, int64_t pages_found, int64_t first) {
  if (state.progress) state.progress->Phase("reading pages", pages_found);
  const std::function<void(int64_t)> step = Stepper(state);
  // The lists come next, on standard output, which may be the same
  // terminal: the line goes first.
  struct ClearAtEnd {
    ProgressLine* line;
    ~ClearAtEnd() {
      if (line) line->Clear();
    }
  } clear_at_end{state.progress};
  const parse::PageReader read = Reader(state);
  if (state.jobs <= 1 && first == 1) {
    return parse::PageLoop(state.areas, state.files, state.fs, state.op, read, step,
                           &state.charsets);
  }
  state.areas.DBSELECTAREA(schema::Area::kData);
  const parse::RowLayouts layouts = parse::TakeRowLayouts(state.areas);
  return first - 1 +
         RunInOrder<ParsedPage>(
             Workers(state.jobs), PagesInFlight(state.jobs), first,
             [&](int64_t page, ParsedPage& item) {
               item.parsed = false;
               return state.files.FILE(parse::PageFileName(page));
             },
             [&state, &layouts, read](int64_t page, ParsedPage& item) {
               // Opening and reading the copy touch nothing shared; a copy that
               // could not be opened waits for the operator, on the committing
               // thread.
               item.file = state.fs.OpenRead(parse::PageFileName(page), &item.open_failure);
               if (!item.file) return;
               try {
                 item.records = read(parse::ReadOpenFile(*item.file), parse::PageKey(page));
                 parse::MakeRows(layouts, item.records, &item.rows);
               } catch (const std::bad_alloc&) {
                 throw PageOutOfMemory(parse::PageFileName(page));
               }
               item.parsed = true;
             },
             [&](int64_t page, ParsedPage& item) {
               if (!item.parsed) {
                 // The operator is asked now, in page order, as one thread asks.
                 const std::string name = parse::PageFileName(page);
                 item.file = parse::AskAndReopen(state.fs, state.op, name, item.open_failure);
                 item.records = read(item.file ? parse::ReadOpenFile(*item.file) : std::string(),
                                     parse::PageKey(page));
                 item.rows.made = false;
               }
               if (item.file) item.file->Close();
               item.file.reset();
               parse::CommitPage(state.areas, item.records, &layouts, &item.rows);
               parse::NoteCharset(&state.charsets, page, item.records);
               // The records stay in the slot until the worker that takes it next
               // reads its page over them: the thousands of small blocks they hold
               // are freed there, not on this thread, which the commits keep busy.
               if (step) step(page);
             });
}

namespace {

// One page on its way through the intake and the page loop at once.
struct PageInFlight {
  intake::PageCopy copy;
  bool whole = false;  // its copy was written whole
  bool parsed = false;
  parse::PageRecords records;
  parse::MadeRows rows;
};

void SafePoint(RunState& state) {
  if (state.safe_point) state.safe_point();
}

// The intake, the tables' set-up and the page loop, one after the other,
// the intake from page `first` on (the pages before it have their copies).
int64_t OneAfterTheOther(RunState& state, int64_t first) {
  const int64_t pages_found = PageIntake(state, first);
  SafePoint(state);
  schema::SetUpTables(state.areas, state.files, state.any_layout);
  SafePoint(state);
  return PageParsing(state, pages_found, 1);
}

// A worker's part of a page in the one pass: its copy written ahead, then
// read back, as the page loop reads it, so that a copy that cannot be
// opened is met as there, and parsed.
void CopyAndRead(RunState& state, parse::PageReader read, const parse::RowLayouts& layouts,
                 WritingAhead& ahead, int64_t page, PageInFlight& item) {
  CopyAhead(state, page, item.copy, ahead);
  item.whole = item.copy.written_whole();
  // The page's bytes and its converted text are not needed again: a copy
  // not written whole gives the pass up, and the page is copied anew.  So
  // a big page's buffers go before its copy is read back, and the pass
  // holds no more of a page at once than the intake or the page loop.
  item.copy.Release();
  if (!item.whole) return;
  text::Status open_failure;
  std::unique_ptr<text::File> file = state.fs.OpenRead(parse::PageFileName(page), &open_failure);
  if (!file) return;
  try {
    item.records = read(parse::ReadOpenFile(*file), parse::PageKey(page));
    parse::MakeRows(layouts, item.records, &item.rows);
  } catch (const std::bad_alloc&) {
    return;  // met again, at its place, when the pages are read again
  }
  file->Close();
  item.parsed = true;
}

// What the one pass did, from the time it began.
class OnePass {
 public:
  explicit OnePass(RunState& state)
      : state_(state), failures_before_(state.fs.write_failure_count()) {
    state_.fs.TakeCreated();
    state_.fs.KeepCreated(true);
    state_.op.BeginTrial();
  }
  // Whatever else ends the trial (a stop, memory running out) ends it as
  // given up, with nothing held back for later.
  ~OnePass() {
    state_.fs.KeepCreated(false);
    if (state_.op.in_trial()) state_.op.EndTrial(/*keep=*/false);
  }
  OnePass(const OnePass&) = delete;
  OnePass& operator=(const OnePass&) = delete;

  // Whether a write failed since it began.
  bool failed() const { return state_.fs.write_failure_count() != failures_before_; }

  void Keep() {
    state_.fs.KeepCreated(false);
    state_.fs.TakeCreated();
    state_.op.EndTrial(/*keep=*/true);
  }

  // Takes back what it did, for a run that goes on from page `from`'s copy.
  void GiveUp(WritingAhead& ahead, int64_t from) {
    text::FileSystem& unrecorded = state_.fs.unrecorded();
    ahead.Stop(from, unrecorded);
    try {
      state_.areas.DBCLOSEALL();
    } catch (const TrialEnded&) {
      // Closing asks nothing; should it, the files go all the same.
    }
    state_.fs.KeepCreated(false);
    for (const std::string& name : state_.fs.TakeCreated()) unrecorded.Remove(name);
    state_.fs.ForgetWriteFailuresAfter(failures_before_);
    state_.op.EndTrial(/*keep=*/false);
  }

 private:
  RunState& state_;
  const size_t failures_before_;
};

// The trial: the tables are set up first, and each page, once copied, is
// read and committed at once, on the same pass over the pages.  That is
// what one thread does, in another order: one thread makes every copy
// before it writes a table.  The order shows only where something fails
// or asks (a copy or table that cannot be written, a full disk, an error
// for the operator), so the trial holds while nothing does, and is given
// up at the first page where something does.  Then every file it wrote
// that one thread would not have written by that page goes (the tables,
// and the copies from that page on), and so do the failures it noted and
// the errors it held; the disk is as one thread would have left it, and
// the run goes on one thread's way from that page's copy.
//
// Returns the pages parsed, or nothing when the trial was given up, with
// *resume the page whose copy comes next.
std::optional<int64_t> Trial(RunState& state, int64_t* resume) {
  if (state.progress) {
    // The pages are found as they are copied; the line at a terminal
    // counts them first, so that it can tell how many are done of all.
    int64_t pages = 0;
    while (state.fs.IsFile(intake::PageName(pages + 1))) ++pages;
    state.progress->Phase("copying and reading pages", pages);
  }
  const std::function<void(int64_t)> step = Stepper(state);
  const parse::PageReader read = Reader(state);
  WritingAhead ahead;
  OnePass pass(state);
  int64_t at = 1;  // the page being committed
  try {
    schema::SetUpTables(state.areas, state.files, state.any_layout);
    if (pass.failed()) throw TrialEnded();
    state.areas.DBSELECTAREA(schema::Area::kData);
    const parse::RowLayouts layouts = parse::TakeRowLayouts(state.areas);
    const int64_t pages = RunInOrder<PageInFlight>(
        Workers(state.jobs), PagesInFlight(state.jobs), 1,
        [&](int64_t page, PageInFlight& item) {
          item.whole = item.parsed = false;
          return item.copy.Find(state.fs, page);
        },
        [&](int64_t page, PageInFlight& item) {
          CopyAndRead(state, read, layouts, ahead, page, item);
        },
        [&](int64_t page, PageInFlight& item) {
          at = page;
          if (!item.whole || !item.parsed) throw TrialEnded();
          state.op.HoldDefaults(true);
          parse::CommitPage(state.areas, item.records, &layouts, &item.rows);
          parse::NoteCharset(&state.charsets, page, item.records);
          state.op.HoldDefaults(false);
          if (pass.failed()) throw TrialEnded();
          if (step) step(page);
          // A stop need not wait for the end of the pages.
          SafePoint(state);
        });
    pass.Keep();
    return pages;
  } catch (const TrialEnded&) {
    // Given up at page `at`.
  }
  pass.GiveUp(ahead, at);
  *resume = at;
  return std::nullopt;
}

}  // namespace

int64_t PagePhases(RunState& state) {
  // At a terminal the operator answers questions as they come, so nothing
  // may come early: the phases run one after the other there.
  if (state.jobs <= 1 || state.interactive) return OneAfterTheOther(state, 1);
  int64_t resume = 1;
  const std::optional<int64_t> pages = Trial(state, &resume);
  if (!pages) return OneAfterTheOther(state, resume);
  SafePoint(state);
  // A stale copy behind the last page is read on, as the page loop reads it.
  return PageParsing(state, *pages, *pages + 1);
}

}  // namespace patdb::run
