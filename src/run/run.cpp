#include "run/run.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/staged_folder.h"
#include "parse/page_text.h"
#include "report/reports.h"
#include "run/located_places.h"
#include "run/page_facts.h"
#include "run/page_phases.h"
#include "run/run_failure.h"
#include "run/run_note.h"
#include "run/user_names.h"
#include "schema/areas.h"
#include "schema/layouts.h"
#include "schema/output_names.h"
#include "schema/run_record.h"
#include "text/strings.h"

namespace patdb::run {

namespace {

// The final tidy, with temp2 in area 2 as the place statistics leave it:
// blank the "XX" that the place list put into the states of places
// outside the US, then write nr.ntx and city2.ntx over temp2 as it is
// left, and close everything.
//
// nr.ntx once followed those changes entry by entry while the blanking
// went along it.  Every record outside the US has its "XX" blanked, so
// entries of equal keys afterwards are all changed ones or all unchanged
// ones, and the changed ones went behind each other in the order they
// had, by record: the order of an index built anew over the changed
// table, which is how it is written now.
void FinalTidy(RunState& state) {
  table::WorkAreas& areas = state.areas;
  areas.DBSELECTAREA(2);
  areas.DBEVAL([&] { areas.Store("STATE", "  "); },
               [&] { return !text::EqualsExactly(areas.Field("COUNTRY"), "US"); });
  areas.WriteIndex("nr", "nr + city + state + country");
  // city2.ntx was built while those states held "XX"; build it again so
  // that its keys are those of temp2 as it is left.
  state.console.SET(text::Console::kUniqueSwitch, "on");
  areas.WriteIndex("city2", "city + state + country");
  state.console.SET(text::Console::kUniqueSwitch, "off");
  areas.DBCLOSEALL();
  state.console.SET(text::Console::kEchoSwitch, "OFF");
  state.console.SET(text::Console::kEchoFile, "");
}

// After a quit: data, the scratch table of the page loop, is held in
// memory; its records are dropped, not written out on closing (the 7,691
// bytes of each line of a big page would make gigabytes), and its file
// goes, as after the page loop.
void DropScratchTable(RunState& state) {
  state.areas.DBSELECTAREA(1);
  if (state.areas.HasField("LINE")) {
    state.areas.DBEVAL([&] { state.areas.DBDELETE(); });
    state.areas.DBPACK();
  }
  state.areas.DBCLOSEALL();
  state.files.FERASE("data.dbf");
  state.console.SET(text::Console::kEchoFile, "");
}

// Between the steps: a stop comes out here, and so does the first write
// failure, so that the run ends at once instead of going on in vain.
void SafePoint(RunState& state) {
  if (state.safe_point) state.safe_point();
  if (std::optional<RunFailed> failed = FirstWriteFailure(state.fs)) throw *failed;
}

// Every output name that a directory or a special file holds: the commit
// could not put a file there, and the user has to decide what it is.
std::vector<std::string> TakenNames(text::StagedFolder& folder, const FolderEntries& entries,
                                    bool any_layout) {
  auto kind = [&entries](const std::string& name) { return entries.Kind(name); };
  const std::span<const std::string_view> fixed = schema::RunWrittenNames(any_layout);
  std::vector<std::string> names(fixed.begin(), fixed.end());
  text::FileSystem& files = folder.files();
  for (int page = 1;; ++page) {
    // A page is an ordinary file, or a link to one.
    const std::string name = "r" + std::to_string(page) + ".htm";
    const text::EntryKind page_kind = kind(name);
    if (page_kind != text::EntryKind::kFile &&
        (page_kind != text::EntryKind::kLink || !files.IsFile(name))) {
      break;
    }
    names.push_back("r" + std::to_string(page) + ".txt");
  }
  std::vector<std::string> taken;
  for (const std::string& name : names) {
    const text::EntryKind name_kind = kind(name);
    if (name_kind == text::EntryKind::kDirectory || name_kind == text::EntryKind::kOther) {
      taken.push_back(name);
    }
  }
  return taken;
}

// Names the output names that the run cannot replace; true when there is
// one, and then the run writes nothing.
bool ReportTakenNames(const RunSetup& setup, text::StagedFolder& folder,
                      const FolderEntries& entries, std::ostream& errors) {
  std::vector<std::string> taken;
  try {
    taken = TakenNames(folder, entries, setup.any_layout);
  } catch (const text::QuitRun&) {
    // A stop before the run began; the caller reports it.
  }
  for (const std::string& name : taken) {
    errors << "patdb: cannot replace " << setup.folder_name << "/" << name << ": it is "
           << (folder.Kind(name) == text::EntryKind::kDirectory ? "a directory" : "no regular file")
           << '\n';
  }
  if (taken.empty()) return false;
  errors << "patdb: nothing was written; move those out of the way and run again\n";
  return true;
}

// Names, the first ten of them, and how many more.
std::string NameList(const std::vector<std::string>& names) {
  constexpr size_t kNamesShown = 10;
  if (names.empty()) return "none";
  std::string list;
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
    list += (i > 0 ? ", " : "") + names[i];
  }
  if (names.size() > kNamesShown) {
    list += " and " + std::to_string(names.size() - kNamesShown) + " more";
  }
  return list;
}

std::string Unchanged(const RunSetup& setup) {
  return "the previous files in " + setup.folder_name + " are unchanged";
}

// Names the first file that could not be written, if any (a run that
// quit at a file it could not create names it too).  A page copy is not
// among them: one that failed ended the run with its own message.  True
// when there was one.
bool ReportWriteFailure(const RunState& state, std::ostream& errors) {
  const std::optional<RunFailed> failed = FirstWriteFailure(state.fs);
  if (failed) errors << "patdb: " << failed->what() << '\n';
  return failed.has_value();
}

// The steps over the staged folder, and what they leave to report.
int RunStaged(const RunSetup& setup, const std::function<void()>& safe_point,
              text::StagedFolder& folder, std::ostream& out, std::ostream& errors,
              std::istream& answers, bool interactive, RunOutcome& outcome, RunFacts* facts) {
  std::shared_ptr<text::FileSystem> wrapped;
  if (setup.wrap_files) wrapped = setup.wrap_files(folder.files());
  int status = 0;
  try {
    RunState state(wrapped ? *wrapped : folder.files(), out, errors, answers, interactive);
    state.safe_point = safe_point;
    state.any_layout = setup.any_layout;
    state.started_at = setup.time ? *setup.time : UtcTimeNow();
    state.jobs = setup.jobs;
    if (setup.sort_memory) state.areas.SetSortMemory(*setup.sort_memory);
    state.progress = setup.progress;
    state.start_thread = setup.start_thread;
    state.facts = facts;
    // No phase after the page loop writes a page copy again, so the commit
    // need not wait to put them in place.
    state.pages_read = [&folder] { folder.PlaceAhead(parse::IsPageFileName); };
    PagesRead pages;
    bool failed = false, memory = false;
    try {
      status = MAIN(state, errors, &pages);
    } catch (const text::QuitRun& quit) {
      status = quit.status;  // a stop that came while the run tidied up after a quit
    } catch (const MemoryFailed& failure) {
      outcome.failure = failure.what();
      outcome.failure_page = failure.page();
      failed = memory = true;
    } catch (const RunFailed& failure) {
      outcome.failure = failure.what();
      outcome.failure_page = failure.page();
      failed = true;
    } catch (const std::bad_alloc&) {
      // Outside the pages, which name themselves: the file last opened
      // for reading tells where.
      outcome.failure = MemoryRanOut(state.fs.last_read()).what();
      failed = memory = true;
    }
    outcome.pages_found = pages.found;
    outcome.pages_copied = pages.copied;
    outcome.pages_parsed = pages.parsed;
    outcome.threads = pages.workers + 1;
    if (failed) {
      errors << "patdb: " << outcome.failure << '\n';
      if (memory && outcome.threads > 1) {
        errors << "patdb: fewer threads need less memory: try -j 1\n";
      }
      status = 1;
    } else if (ReportWriteFailure(state, errors) && status == 0) {
      status = 1;
    }
    if (setup.count_overflows) *setup.count_overflows = state.count_overflows;
  } catch (const std::bad_alloc&) {
    outcome.failure = MemoryRanOut("").what();
    errors << "patdb: " << outcome.failure << '\n';
    status = 1;
  }
  errno = 0;
  out.flush();
  if (!out && status == 0) {
    outcome.failure = std::string("could not write the lists to standard output") +
                      (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    errors << "patdb: " << outcome.failure << '\n';
    status = 1;
  }
  return status;
}

void ReportRecovery(const RunSetup& setup, text::Recovery recovery, std::ostream& errors) {
  if (recovery == text::Recovery::kRolledForward) {
    errors << "patdb: completed the commit of an interrupted run in " << setup.folder_name << '\n';
  } else if (recovery == text::Recovery::kRolledBack) {
    errors << "patdb: removed the unfinished files of an interrupted run in " << setup.folder_name
           << '\n';
  }
}

// Why the folder could not be taken for the run, in words that say what to do.
void ReportOpenFailure(const RunSetup& setup, text::StagedFolder::Failure failure,
                       const text::Status& status, std::ostream& errors) {
  const std::string& dir = setup.folder_name;
  switch (failure) {
    case text::StagedFolder::Failure::kReadersOnly:
      errors << "patdb: an export is reading " << dir
             << "; nothing was written (try again when it has finished)\n";
      return;
    case text::StagedFolder::Failure::kBusy:
      errors << "patdb: another run of patdb is working in " << dir
             << "; nothing was written (try again when it has finished)\n";
      return;
    case text::StagedFolder::Failure::kNotWritable:
      errors << "patdb: cannot write in " << dir << ": " << std::strerror(status.os_error())
             << "\npatdb: nothing was written\n";
      return;
    case text::StagedFolder::Failure::kRecovery:
      errors << "patdb: cannot tidy up after an interrupted run in " << dir << ": "
             << status.ToString() << "\npatdb: look at " << dir << "/" << text::kStagingFolder
             << "; nothing was written\n";
      return;
    case text::StagedFolder::Failure::kOther:
      errors << "patdb: cannot use the folder " << dir << ": " << status.ToString() << '\n';
      return;
  }
}

// Puts the staged files in place; false, after saying why, when it could not.
bool Commit(const RunSetup& setup, text::StagedFolder& folder, std::ostream& errors,
            RunFacts* facts) {
  text::Status committed = folder.Commit();
  if (committed.ok()) return true;
  facts->failure = "could not put the new files in place: " + committed.ToString();
  facts->commit_begun = folder.commit_begun();
  errors << "patdb: " << facts->failure << '\n';
  if (!folder.commit_begun()) {
    folder.Discard();
    errors << "patdb: " << Unchanged(setup) << '\n';
  } else {
    errors << "patdb: in " << setup.folder_name
           << " these are new: " << NameList(folder.progress().new_names)
           << "; these are still the old ones: " << NameList(folder.progress().old_names)
           << "; the next run completes the commit once the cause is removed\n";
  }
  return false;
}

// What the run found at its start, for its summary.
void NoteStart(text::StagedFolder& folder, const FolderEntries& entries, RunFacts* facts) {
  try {
    NoteFolder(entries, folder.files(), facts);
  } catch (const text::QuitRun&) {
    // A stop before the run began; the run reports it.
  }
}

// Where the run's inventors were located, from the inv it has made,
// before it is put in place.
void NoteLocatedPlaces(text::StagedFolder& folder, RunFacts* facts) {
  try {
    NoteLines(LocatedPlacesSummary(folder.files()), facts);
  } catch (const text::QuitRun&) {
    // A stop after the run's last step: the run has completed.
  } catch (const std::bad_alloc&) {
    facts->notes.emplace_back("memory ran out while locating the inventors' places");
  }
}

// The facts of a run that has completed.
void NoteCompleted(const RunSetup& setup, const std::string& reading_before, RunFacts* facts) {
  facts->ending = RunEnding::kCompleted;
  facts->pages_copied = facts->pages_found;
  if (reading_before == "any-layout" && !setup.any_layout) facts->replaced_reading = reading_before;
  NoteOldCopies(facts);
  // pages.csv is the user's, never staged: it is read where it stands.
  NoteUserNames(*text::NewPosixFileSystem(), facts);
}

}  // namespace

int MAIN(RunState& state, std::ostream& /*errors*/, PagesRead* pages_read) {
  try {
    PagesRead ignored;
    PagesRead& pages = pages_read ? *pages_read : ignored;
    PagePhases(state, &pages);
    NoteParsedPages(state, pages.parsed);
    SafePoint(state);
    if (state.pages_read) state.pages_read();
    if (pages.parsed == 0) {
      // With no page parsed the loop never built nr over ti; the place
      // statistics reopen it, so build it over the empty ti.
      state.areas.DBSELECTAREA(2);
      state.areas.DBCREATEINDEX("nr", "nr");
    }
    // The scratch table goes once the pages are parsed.
    state.areas.DBCLOSEALL();
    state.files.FERASE("data.dbf");
    report::PatentList(state.areas, state.files, state.console);
    SafePoint(state);
    report::PlaceList(state.areas, state.files, state.console);
    SafePoint(state);
    state.count_overflows = report::PlaceStats(state.areas, state.op);
    SafePoint(state);
    FinalTidy(state);
    WriteRunRecord(state.files,
                   MakeRunRecord(state.any_layout, state.started_at, pages.parsed, state.charsets));
  } catch (const text::QuitRun& quit) {
    DropScratchTable(state);
    return quit.status;
  } catch (const RunFailed&) {
    DropScratchTable(state);
    throw;
  }
  return 0;
}

int RunFolder(const RunSetup& setup, std::ostream& out, std::ostream& errors, std::istream& answers,
              bool interactive, RunFacts* facts) {
  RunOutcome ignored;
  RunOutcome& outcome = setup.outcome ? *setup.outcome : ignored;
  outcome = RunOutcome{};
  // Without a summary to make, the pages' records are not looked at.
  RunFacts* const per_page = facts;
  RunFacts unused;
  if (!facts) facts = &unused;
  facts->folder = setup.folder_name;
  facts->any_layout = setup.any_layout;
  text::StagedFolder::Options options;
  options.date = setup.date;
  options.commit_step = setup.commit_step;
  options.threads = setup.jobs;
  options.own_name = schema::IsRunOutputName;
  options.mode_source = schema::PageOfCopy;
  // A stop is thrown once only, at the first safe point after the
  // signal: the quit's own tidying passes safe points too.
  std::atomic<bool> stopped{false};
  const std::function<void()> safe_point = [&setup, &stopped] {
    if (setup.stop && *setup.stop != 0 && !stopped.exchange(true)) {
      throw text::QuitRun(128 + *setup.stop);
    }
  };
  options.safe_point = safe_point;
  text::StagedFolder::Failure failure{};
  text::Status status;
  std::unique_ptr<text::StagedFolder> folder =
      text::StagedFolder::Open(std::move(options), &failure, &status);
  if (!folder) {
    ReportOpenFailure(setup, failure, status, errors);
    return 1;
  }
  if (!folder->lock_failure().ok()) {
    errors << "patdb: cannot lock " << setup.folder_name << " ("
           << std::strerror(folder->lock_failure().os_error())
           << "); make sure that no other run works in it\n";
  }
  ReportRecovery(setup, folder->recovery(), errors);
  std::string reading_before;
  {
    // The folder is listed once rather than asked name by name: a folder
    // of twenty thousand pages would take forty thousand look-ups.  The
    // listing goes before the pages are read: it takes memory in
    // proportion to the pages.
    const FolderEntries entries = folder->Entries({{"r", ".htm"}, {"r", ".txt"}});
    if (ReportTakenNames(setup, *folder, entries, errors)) return 1;
    // What the tables came from before, for the summary to say what the
    // run replaces.
    reading_before = FolderReading(folder->files());
    NoteStart(*folder, entries, facts);
  }
  const auto stop_requested = [&setup] { return setup.stop && *setup.stop != 0; };
  int exit_status = 0;
  if (!stop_requested()) {
    outcome.started = true;
    outcome.any_layout = setup.any_layout;
    exit_status =
        RunStaged(setup, safe_point, *folder, out, errors, answers, interactive, outcome, per_page);
  }
  facts->pages_copied = outcome.pages_copied;
  if (stop_requested()) {
    facts->ending = RunEnding::kStopped;
    facts->signal = *setup.stop;
    folder->Discard();
    errors << "patdb: stopped by " << (*setup.stop == SIGINT ? "SIGINT" : "SIGTERM") << "; "
           << Unchanged(setup) << '\n';
    return 128 + *setup.stop;
  }
  facts->ending = RunEnding::kFailed;
  facts->failure = outcome.failure;
  if (exit_status != 0) {
    folder->Discard();
    errors << "patdb: the run failed; " << Unchanged(setup) << '\n';
    return exit_status;
  }
  if (per_page) NoteLocatedPlaces(*folder, facts);
  if (!Commit(setup, *folder, errors, facts)) return 1;
  NoteCompleted(setup, reading_before, facts);
  return 0;
}

}  // namespace patdb::run
