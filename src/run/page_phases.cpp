// A page's way through the run, the same for any number of threads.
//
//   admit   (calling thread, page order)  page k exists?  r<k>.htm up to
//           the first missing page, then the copies r<k>.txt an earlier
//           run left behind it, up to the first missing one: the page
//           loop reads such a copy as long as the numbering has no gap;
//   work    (any thread)  r<k>.htm read whole, converted, r<k>.txt
//           written, the text parsed into the page's records and rows
//           (a page left only as a copy is read from the copy);
//   commit  (calling thread, page order)  the records added to the
//           tables, which were set up before the first page.
//
// Only the commit touches the tables or asks the operator, and it takes
// the pages one after the other in page order, so records, record
// numbers, memo blocks, index entries and every question («Quit,
// Default?» for a number too wide for its field) are those of one
// thread, whatever the number of threads.  With one thread the calling
// thread does every step itself, page after page.
//
// A run fails fast: the first failure (a copy or table that cannot be
// written, memory that runs out) stops the admission of pages, and the
// first failure in page order ends the run; the pages after it are never
// committed.  The caller reports it and keeps the previous files.
#include "run/page_phases.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "parse/commit_page.h"
#include "parse/page_text.h"
#include "parse/read_page.h"
#include "run/run_failure.h"
#include "schema/areas.h"
#include "schema/layouts.h"

namespace patdb::run {

size_t PagesInFlight(unsigned jobs) { return std::clamp<size_t>(4 * size_t{jobs}, 8, 64); }

namespace {

// One page on its way.
struct PageInFlight {
  bool copy_only = false;  // no r<k>.htm: the copy an earlier run left
  intake::PageCopy copy;
  text::Status open_failure;  // why a copy left behind could not be opened
  bool parsed = false;
  parse::PageRecords records;
  parse::MadeRows rows;
};

// The calling thread is one of the `jobs` threads: it commits, and works
// on a page itself when no worker has taken it yet.  More threads than
// pages in flight would only wait.
unsigned Workers(unsigned jobs) {
  return static_cast<unsigned>(std::clamp<size_t>(jobs, 1, PagesInFlight(jobs)) - 1);
}

// The name of what a page is read from.
std::string Source(int64_t page, const PageInFlight& item) {
  return item.copy_only ? intake::CopyName(page) : intake::PageName(page);
}

// The work on any thread: the copy made and the text parsed.  A copy left
// behind that cannot be opened is left to the commit, where the operator
// is asked in page order.
void Work(const PageParts& parts, const parse::RowLayouts& layouts, int64_t page,
          PageInFlight& item) {
  try {
    std::string text;
    if (!item.copy_only) {
      item.copy.Convert(parts.fs, page);
      const text::Status written = item.copy.Write(parts.fs);
      if (!written.ok()) throw WriteFailed(intake::CopyName(page), written, page);
      text = std::move(item.copy.text());
    } else {
      std::unique_ptr<text::File> file =
          parts.fs.OpenRead(intake::CopyName(page), &item.open_failure);
      if (!file) return;
      text = parse::ReadOpenFile(*file);
      file->Close();
    }
    item.records = parts.read(std::move(text), parse::PageKey(page));
    parse::MakeRows(layouts, item.records, &item.rows);
    item.parsed = true;
  } catch (const std::bad_alloc&) {
    throw MemoryRanOut(Source(page, item), page);
  }
}

// The commit on the calling thread, in page order.
void Commit(const PageParts& parts, const parse::RowLayouts& layouts, int64_t page,
            PageInFlight& item) {
  try {
    if (!item.parsed) {
      const std::string name = intake::CopyName(page);
      std::unique_ptr<text::File> file =
          parse::AskAndReopen(parts.fs, parts.op, name, item.open_failure);
      item.records =
          parts.read(file ? parse::ReadOpenFile(*file) : std::string(), parse::PageKey(page));
      if (file) file->Close();
      item.rows.made = false;
    }
    parse::CommitPage(parts.areas, item.records, &layouts, &item.rows);
    // The run's note lists the pages written in UTF-8 only.
    if (parts.charsets && item.records.charset == schema::Charset::kUtf8) {
      (*parts.charsets)[page] = item.records.charset;
    }
  } catch (const std::bad_alloc&) {
    throw MemoryRanOut(Source(page, item), page);
  }
  // The records stay in the slot until the thread that takes it next
  // parses its page over them: the thousands of small blocks they hold
  // are freed there, not on this thread, which the commits keep busy.
  item.copy.Release();
  if (parts.recorded) {
    if (std::optional<RunFailed> failed = FirstWriteFailure(*parts.recorded, page)) throw *failed;
  }
}

}  // namespace

void ReadPages(const PageParts& parts_given, PagesRead* done) {
  PageParts parts = parts_given;
  if (parts.read == nullptr) parts.read = &parse::ReadPage;
  if (parts.progress) {
    // The line counts the pages first, so that it can tell how many are
    // done of all.
    int64_t pages = 0;
    while (parts.fs.IsFile(intake::PageName(pages + 1))) ++pages;
    parts.progress->Phase("reading pages", pages);
  }
  // The lists come next, on standard output, which may be the same
  // terminal: the line goes first.
  struct ClearAtEnd {
    ProgressLine* line;
    ~ClearAtEnd() {
      if (line) line->Clear();
    }
  } clear_at_end{parts.progress};
  parts.areas.DBSELECTAREA(schema::Area::kData);
  const parse::RowLayouts layouts = parse::TakeRowLayouts(parts.areas);
  *done = PagesRead{};
  bool pages_ended = false;  // past the last r<k>.htm
  RunInOrder<PageInFlight>(
      Workers(parts.jobs), PagesInFlight(parts.jobs), 1,
      [&](int64_t page, PageInFlight& item) {
        item.parsed = false;
        if (!pages_ended && parts.fs.IsFile(intake::PageName(page))) {
          item.copy_only = false;
          ++done->found;
          return true;
        }
        pages_ended = true;
        item.copy_only = true;
        return parts.fs.IsFile(intake::CopyName(page));
      },
      [&](int64_t page, PageInFlight& item) { Work(parts, layouts, page, item); },
      [&](int64_t page, PageInFlight& item) {
        Commit(parts, layouts, page, item);
        ++done->parsed;
        if (!item.copy_only) ++done->copied;
        if (parts.progress) parts.progress->Step(page);
        if (parts.safe_point) parts.safe_point();
      },
      parts.start_thread, &done->workers);
}

void PagePhases(RunState& state, PagesRead* done) {
  schema::SetUpTables(state.areas, state.files, state.any_layout);
  if (std::optional<RunFailed> failed = FirstWriteFailure(state.fs)) throw *failed;
  if (state.safe_point) state.safe_point();
  PageParts parts(state.fs, state.op, state.areas);
  parts.recorded = &state.fs;
  if (state.any_layout) parts.read = &layout::ReadAnyLayout;
  parts.jobs = state.jobs;
  parts.start_thread = state.start_thread;
  parts.safe_point = state.safe_point;
  parts.progress = state.progress;
  parts.charsets = &state.charsets;
  ReadPages(parts, done);
}

}  // namespace patdb::run
