// The scratch table data: a page of 5,000 lines loaded, searched for 20
// markers from its first record, and emptied, as the page loop does for
// every page.  The cost must follow the page's real bytes, not the
// 7,690-byte width of a record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "schema/layouts.h"
#include "table/work_areas.h"
#include "text/operator.h"

namespace {

std::string MakePage(int lines) {
  std::string page;
  for (int i = 0; i < lines; ++i) {
    page += "<TD>line " + std::to_string(i) + " of some page text with a few words in it</TD>";
    // Markers spread through the page, the last ones never found.
    if (i % 400 == 399) page += " MARKER" + std::to_string(i / 400);
    page += "\r\n";
  }
  return page;
}

void BM_LoadSearchEmpty(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  patdb::bench::ScratchFolder folder;
  if (!folder.ok()) {
    state.SkipWithError("mkdtemp");
    return;
  }
  std::string page = MakePage(lines);
  std::ofstream("page.txt", std::ios::binary) << page;
  auto fs = patdb::text::NewPosixFileSystem();
  patdb::text::Settings settings;
  patdb::bench::QuietOperator op;
  patdb::text::TextFiles files(*fs);
  {
    patdb::table::WorkAreas areas(*fs, settings, op);
    patdb::schema::SetUpTables(areas, files);
    areas.DBSELECTAREA(1);
    for (auto _ : state) {
      areas.DBEVAL([&] { areas.DBDELETE(); });
      areas.DBPACK();
      areas.DBSDF("page.txt");
      int found = 0;
      for (int m = 0; m < 20; ++m)
        found += areas.LocateContaining("LINE", "MARKER" + std::to_string(m));
      benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
  }
}
BENCHMARK(BM_LoadSearchEmpty)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
