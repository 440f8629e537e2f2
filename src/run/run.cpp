#include "run/run.h"

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/reports.h"
#include "run/parallel_phases.h"
#include "schema/layouts.h"
#include "text/strings.h"

namespace patdb::run {

namespace {

// Phase 8, with temp2 ordered by nr in area 2 as the place statistics
// leave it: blank the "XX" that the place list put into the states of
// places outside the US (nr follows the changed keys), then close
// everything.
void FinalTidy(RunState& state) {
  table::WorkAreas& areas = state.areas;
  areas.DBSELECTAREA(2);
  areas.DBEVAL([&] { areas.Store("STATE", "  "); },
               [&] { return !text::EqualsExactly(areas.Field("COUNTRY"), "US"); });
  // city2.ntx was built while those states held "XX"; build it again so
  // that its keys are those of temp2 as it is left.
  areas.ORDLISTCLEAR();
  state.console.SET(10, "on");
  areas.DBCREATEINDEX("city2", "city + state + country");
  state.console.SET(10, "off");
  areas.DBCLOSEALL();
  state.console.SET(18, "OFF");
  state.console.SET(19, "");
}

bool EndsWith(std::string_view name, std::string_view ending) {
  return name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending;
}

// The file that goes with a file the run could not write: the other file
// of a table and its memo file ("ti.dbf" and "ti.dbt"), and the finished
// list copied from a first draft; "" for any other file.
std::string GoesWith(std::string_view name) {
  if (name == "list0.txt") return "list.txt";
  if (name == "temp.txt") return "cit_inv.txt";
  std::string stem(name.substr(0, name.size() - 4));
  if (EndsWith(name, ".dbf")) return stem + ".dbt";
  if (EndsWith(name, ".dbt")) return stem + ".dbf";
  return "";
}

// A run must not look like a success over files it could not write, and a
// table, index or list it could not write completely must not look
// complete: once everything is closed, each such file is named and
// removed, and with it the file that goes with it.  The run writes no
// page, so it removes none, whatever has been noted against its name.
// Returns 1 when a write failed, else `status`.
int RemoveUnwrittenFiles(RunState& state, std::ostream& errors, int status) {
  std::vector<text::WriteFailure> failed;
  std::set<std::string> named;
  for (const text::WriteFailure& failure : state.fs.write_failures()) {
    if (named.insert(failure.name).second) failed.push_back(failure);
  }
  for (const text::WriteFailure& failure : failed) {
    if (!EndsWith(failure.name, ".htm")) state.fs.Remove(failure.name);
    errors << "patdb: could not write " << failure.name << ": " << failure.status.ToString()
           << (state.fs.IsFile(failure.name) ? " (not removed)" : " (removed)") << '\n';
  }
  for (const text::WriteFailure& failure : failed) {
    std::string other = GoesWith(failure.name);
    if (other.empty() || named.count(other) > 0 || !state.fs.IsFile(other)) continue;
    state.fs.Remove(other);
    errors << "patdb: removed " << other << " too (" << failure.name << " could not be written)"
           << '\n';
  }
  return failed.empty() ? status : 1;
}

}  // namespace

int MAIN(RunState& state, std::ostream& errors) {
  try {
    const int64_t pages_found = PageIntake(state);    // 1
    schema::SetUpTables(state.areas, state.files);    // 2
    int64_t pages = PageParsing(state, pages_found);  // 3
    if (pages == 0) {
      // With no page parsed the loop never built nr over ti; the place
      // statistics reopen it, so build it over the empty ti.
      state.areas.DBSELECTAREA(2);
      state.areas.DBCREATEINDEX("nr", "nr");
    }
    state.areas.DBCLOSEALL();  // 4
    state.files.FERASE("data.dbf");
    report::PatentList(state.areas, state.files, state.console);  // 5
    report::PlaceList(state.areas, state.files, state.console);   // 6
    report::PlaceStats(state.areas);                              // 7
    FinalTidy(state);                                             // 8
  } catch (const text::QuitRun& quit) {
    // data, the scratch table of the page loop, is held in memory: its
    // records are dropped, not written out on closing (the 7,691 bytes
    // of each line of a big page would make gigabytes), and its file
    // goes, as after the page loop.
    state.areas.DBSELECTAREA(1);
    if (state.areas.HasField("LINE")) {
      state.areas.DBEVAL([&] { state.areas.DBDELETE(); });
      state.areas.DBPACK();
    }
    // Leave no file half-written behind.
    state.areas.DBCLOSEALL();
    state.files.FERASE("data.dbf");
    state.console.SET(19, "");
    return RemoveUnwrittenFiles(state, errors, quit.status);
  }
  return RemoveUnwrittenFiles(state, errors, 0);
}

}  // namespace patdb::run
