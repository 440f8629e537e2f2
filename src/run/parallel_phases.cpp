#include "run/parallel_phases.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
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

int64_t PageIntake(RunState& state) {
  if (state.progress) state.progress->Phase("copying pages");
  const std::function<void(int64_t)> step = Stepper(state);
  if (state.jobs <= 1) return intake::NormalisePages(state.files, step);
  WritingAhead ahead;
  text::FileSystem& unrecorded = state.fs.unrecorded();
  return RunInOrder<intake::PageCopy>(
      Workers(state.jobs), PagesInFlight(state.jobs), 1,
      [&](int64_t page, intake::PageCopy& copy) { return copy.Find(state.fs, page); },
      [&](int64_t page, intake::PageCopy& copy) {
        try {
          copy.Convert(state.fs);
        } catch (const std::bad_alloc&) {
          throw PageOutOfMemory(intake::PageName(page));
        }
        copy.EraseOldCopy(state.fs);
        if (!ahead.Begin()) return;
        copy.WriteAhead(unrecorded);
        if (copy.written_ahead()) ahead.Note(page);
        ahead.Done();
      },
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
};

}  // namespace

int64_t PageParsing(RunState& state, int64_t pages_found) {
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
  // The default reading, or with --any-layout the reading of each page's
  // own layout.
  parse::PageReader read = &parse::ReadPage;
  if (state.any_layout) read = &layout::ReadAnyLayout;
  if (state.jobs <= 1) {
    return parse::PageLoop(state.areas, state.files, state.fs, state.op, read, step);
  }
  state.areas.DBSELECTAREA(schema::Area::kData);
  return RunInOrder<ParsedPage>(
      Workers(state.jobs), PagesInFlight(state.jobs), 1,
      [&](int64_t page, ParsedPage& item) {
        item.parsed = false;
        return state.files.FILE(parse::PageFileName(page));
      },
      [&state, read](int64_t page, ParsedPage& item) {
        // Opening and reading the copy touch nothing shared; a copy that
        // could not be opened waits for the operator, on the committing
        // thread.
        item.file = state.fs.OpenRead(parse::PageFileName(page), &item.open_failure);
        if (!item.file) return;
        try {
          item.records = read(parse::ReadOpenFile(*item.file), parse::PageKey(page));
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
        }
        if (item.file) item.file->Close();
        item.file.reset();
        parse::CommitPage(state.areas, item.records);
        // The records stay in the slot until the worker that takes it next
        // reads its page over them: the thousands of small blocks they hold
        // are freed there, not on this thread, which the commits keep busy.
        if (step) step(page);
      });
}

}  // namespace patdb::run
