// The pieces the profile of a whole run names, one by one: the line-end
// conversion of a page, the string operations on a long line, and the
// writes of a cited-patent record.  (The line import and the marker
// searches are in data_table_bench, the index upkeep in key_index_bench.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "intake/normalise.h"
#include "schema/layouts.h"
#include "table/work_areas.h"
#include "text/operator.h"
#include "text/strings.h"

namespace {

using namespace patdb;

// An invented page of about 80 KB: markup lines and long text lines.
std::string Page(const char* line_end) {
  std::string page;
  for (int i = 0; page.size() < 80'000; ++i) {
    page += "<TR><TD align=left>" + std::to_string(4000000 + i) + "</TD>" + line_end;
    page += "The coupling surrounds the outer filter of the device and holds it in place " +
            std::string(i % 7 * 20, 'x') + line_end;
  }
  return page;
}

void BM_LineEndConversion(benchmark::State& state) {
  const std::string page = Page(state.range(0) ? "\r\n" : "\n");
  intake::LineEndConverter converter;
  size_t out = 0;
  const intake::LineEndConverter::Sink sink = [&](std::string_view bytes) { out += bytes.size(); };
  for (auto _ : state) {
    converter.Feed(page, sink);
    converter.Finish(sink);
  }
  benchmark::DoNotOptimize(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LineEndConversion)->Arg(0)->Arg(1);

void BM_StringOperationsOnALongLine(benchmark::State& state) {
  // A line filling the 7,690-byte field, its marker near the end.
  std::string line = std::string(7600, 'a') + "<B>Smith; John</B> (Springfield, IL)</TD></TR>";
  for (auto _ : state) {
    std::string vline = text::SUBSTR(line, 2, text::AT("</TD>", line) - 1);
    std::string vinv = text::SUBSTR(vline, text::AT("<B>", vline) + 3);
    vinv = text::STRTRAN(vinv, "<B>", "");
    std::string vcity = text::TRIM(text::SUBSTR(vinv, text::RAT("(", vinv) + 1));
    benchmark::DoNotOptimize(vcity);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_StringOperationsOnALongLine);

// Runs body(areas) with the tables of the parsing phase set up in a
// scratch folder, patref current, and closes them after.
template <class Body>
void WithPatref(benchmark::State& state, const Body& body) {
  bench::ScratchFolder folder;
  if (!folder.ok()) {
    state.SkipWithError("mkdtemp");
    return;
  }
  auto fs = text::NewPosixFileSystem();
  text::Settings settings;
  bench::QuietOperator op;
  text::TextFiles files(*fs);
  table::WorkAreas areas(*fs, settings, op);
  schema::SetUpTables(areas, files);
  areas.DBSELECTAREA(3);  // patref
  body(areas);
  areas.DBCLOSEALL();
}

void BM_CitedPatentRecordWrites(benchmark::State& state) {
  WithPatref(state, [&](table::WorkAreas& areas) {
    int64_t refnr = 1;
    for (auto _ : state) {
      areas.DBAPPEND();
      areas.Store("NR", "n12345");
      areas.Store("US", "Y");
      areas.Store("REFNR", text::Number(refnr++));
      areas.Store("PATNR", "4000001");
      areas.Store("DATE", "Jan., 1980");
      areas.Store("NAME", "Able et al.");
    }
  });
}
BENCHMARK(BM_CitedPatentRecordWrites);

// The committing thread's part of a page's 36 cited patents (the generated
// corpus's mean): each record made whole and appended (Arg 0), or the
// rows made ahead, as the workers make them, only appended (Arg 1).
void BM_CitedPatentsOfAPageCommitted(benchmark::State& state) {
  constexpr int kCited = 36;
  WithPatref(state, [&](table::WorkAreas& areas) {
    const auto with_values = [](int i, const auto& use) {
      use({{"NR", "n12345"},
           {"US", "Y"},
           {"REFNR", text::Number(i + 1)},
           {"PATNR", "4000001"},
           {"DATE", "Jan., 1980"},
           {"NAME", "Able et al."}});
    };
    const table::RowMaker maker = areas.MakerOfCurrent();
    std::vector<std::string> rows(kCited);
    for (int i = 0; i < kCited; ++i) {
      with_values(i, [&](std::initializer_list<table::FieldValue> v) { maker.Make(v, &rows[i]); });
    }
    for (auto _ : state) {
      if (state.range(0) == 1) {
        areas.AppendMade(maker, rows);
        continue;
      }
      for (int i = 0; i < kCited; ++i) {
        with_values(i, [&](std::initializer_list<table::FieldValue> v) { areas.AppendRecord(v); });
      }
    }
    state.SetItemsProcessed(state.iterations() * kCited);
  });
}
BENCHMARK(BM_CitedPatentsOfAPageCommitted)->Arg(0)->Arg(1);

// The page loop's index upkeep: one ti record a page, nr built again
// and the page's record sought, for every page.
void BM_IndexBuiltAfterEveryPage(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  bench::ScratchFolder folder;
  if (!folder.ok()) {
    state.SkipWithError("mkdtemp");
    return;
  }
  auto fs = text::NewPosixFileSystem();
  text::Settings settings;
  bench::QuietOperator op;
  text::TextFiles files(*fs);
  for (auto _ : state) {
    table::WorkAreas areas(*fs, settings, op);
    schema::SetUpTables(areas, files);
    areas.DBSELECTAREA(2);  // ti
    for (int k = 1; k <= pages; ++k) {
      const std::string vnr = "n" + std::to_string(k);
      areas.DBAPPEND();
      areas.Store("NR", vnr);
      areas.DBCREATEINDEX("nr", "nr");
      areas.DBSEEK(vnr);
    }
    areas.DBCLOSEALL();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pages);
}
BENCHMARK(BM_IndexBuiltAfterEveryPage)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
