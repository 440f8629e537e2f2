// The state of one run: the settings, the operator, the text files, the
// console and the work areas.  One object, owned by the run and handed in
// pieces to the phases; nothing of it is global.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include "files/file_system.h"
#include "run/pipeline.h"
#include "run/progress.h"
#include "run/run_facts.h"
#include "schema/run_record.h"
#include "table/work_areas.h"
#include "text/console.h"
#include "text/operator.h"
#include "text/settings.h"
#include "text/text_files.h"

namespace patdb::run {

struct RunState {
  // out: the console (standard output); errors: the error output;
  // answers: where the operator's answers come from, asked only when
  // at_terminal.  Every file goes through file_system, with its write
  // failures noted in fs.
  RunState(text::FileSystem& file_system, std::ostream& out, std::ostream& errors,
           std::istream& answers, bool at_terminal)
      : fs(file_system),
        op(errors, answers, at_terminal),
        files(fs),
        console(fs, settings, op, out),
        areas(fs, settings, op) {}

  text::RecordingFileSystem fs;
  text::Settings settings;
  // The operator: questions at a terminal when interactive, else the
  // unattended answers.
  text::ConsoleOperator op;
  text::TextFiles files;
  text::Console console;
  table::WorkAreas areas;
  // --any-layout: each page read by the rules of its own layout.
  bool any_layout = false;
  // When the run started, UTC ("2027-01-02T13:45:00Z"), for its note.
  std::string started_at;
  // The pages committed that are written in UTF-8, for its note.
  std::map<int64_t, schema::Charset> charsets;
  // Called between the steps of the run; throws text::QuitRun to stop it.
  std::function<void()> safe_point;
  // Called once the pages are read, when the page copies are written for
  // good; none when unset.
  std::function<void()> pages_read;
  // How many threads work on pages at once, the calling one included; 1
  // does every step on the calling thread.  The outputs are the same for
  // any number.
  unsigned jobs = 1;
  // Starts the page workers; std::thread when unset (tests make it fail).
  ThreadStarter start_thread;
  // The progress line at a terminal, or none.
  ProgressLine* progress = nullptr;
  // Where the run notes what it did, for its summary; none when null.
  RunFacts* facts = nullptr;
  // The counts of words that passed their fields' widths.
  std::vector<report::CountOverflow> count_overflows;
};

}  // namespace patdb::run
