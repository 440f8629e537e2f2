#include "run/parallel_phases.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "parse/commit_page.h"
#include "parse/page_loop.h"
#include "parse/page_records.h"
#include "parse/page_text.h"
#include "parse/read_page.h"
#include "run/pipeline.h"
#include "schema/areas.h"

namespace patdb::run {

size_t PagesInFlight(unsigned jobs) { return std::clamp<size_t>(4 * size_t{jobs}, 8, 64); }

namespace {

// More threads than pages in flight would only wait.
unsigned Workers(unsigned jobs) {
  return static_cast<unsigned>(std::min<size_t>(jobs, PagesInFlight(jobs)));
}

}  // namespace

namespace {

// Tells the progress line, if there is one, of each page done.
std::function<void(int64_t)> Stepper(RunState& state) {
  if (!state.progress) return nullptr;
  return [&state](int64_t page) { state.progress->Step(page); };
}

}  // namespace

int64_t PageIntake(RunState& state) {
  if (state.progress) state.progress->Phase("copying pages");
  const std::function<void(int64_t)> step = Stepper(state);
  if (state.jobs <= 1) return intake::NormalisePages(state.files, step);
  std::mutex erasing;
  return RunInOrder<intake::PageCopy>(
      Workers(state.jobs), PagesInFlight(state.jobs), 1,
      [&](int64_t page, intake::PageCopy& copy) { return copy.Open(state.fs, page); },
      [&](int64_t page, intake::PageCopy& copy) {
        try {
          copy.Convert();
        } catch (const std::bad_alloc&) {
          throw PageOutOfMemory(intake::PageName(page));
        }
        // One erase at a time; the committing thread meanwhile only
        // creates and writes, which touches nothing an erase does.
        std::lock_guard<std::mutex> hold(erasing);
        copy.EraseOldCopy(state.fs);
      },
      [&](int64_t page, intake::PageCopy& copy) {
        copy.Write(state.files);
        if (step) step(page);
      });
}

namespace {

// One page copy on its way through the page loop.
struct ParsedPage {
  std::unique_ptr<text::File> file;  // opened in page order, closed before the commit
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
        const std::string name = parse::PageFileName(page);
        if (!state.files.FILE(name)) return false;
        item.parsed = false;
        item.file = state.fs.OpenRead(name, &item.open_failure);
        return true;
      },
      [read](int64_t page, ParsedPage& item) {
        // Reading the open file touches nothing shared; a copy that could
        // not be opened waits for the operator, on the committing thread.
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
        item = ParsedPage();
        if (step) step(page);
      });
}

}  // namespace patdb::run
