#include "run/run.h"

#include <ostream>
#include <set>

#include "intake/normalise.h"
#include "parse/page_loop.h"
#include "report/reports.h"
#include "table/layouts.h"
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

}  // namespace

int MAIN(RunState& state, std::ostream& errors) {
  try {
    intake::NormalisePages(state.files);                         // 1
    table::SetUpTables(state.areas, state.files);                // 2
    int64_t pages = parse::PageLoop(state.areas, state.files);   // 3
    if (pages == 0) {
      // With no page parsed the loop never built nr over ti; the place
      // statistics reopen it, so build it over the empty ti.
      state.areas.DBSELECTAREA(2);
      state.areas.DBCREATEINDEX("nr", "nr");
    }
    state.areas.DBCLOSEALL();                                    // 4
    state.files.FERASE("data.dbf");
    report::PatentList(state.areas, state.files, state.console); // 5
    report::PlaceList(state.areas, state.files, state.console);  // 6
    report::PlaceStats(state.areas);                             // 7
    FinalTidy(state);                                            // 8
  } catch (const text::QuitRun& quit) {
    // Leave no file half-written behind.
    state.areas.DBCLOSEALL();
    state.console.SET(19, "");
    return quit.status;
  }
  // A run that could not write a file must not look like a success.
  std::set<std::string> named;
  for (const text::WriteFailure& failure : state.fs.write_failures()) {
    if (!named.insert(failure.name).second) continue;
    errors << "patdb: could not write " << failure.name << ": " << failure.status.ToString()
           << '\n';
  }
  return named.empty() ? 0 : 1;
}

}  // namespace patdb::run
