// The gazetteer's costs: reading every country of it, and locating
// 100,000 distinct places (names of the gazetteer's own places in several
// spellings, and names it does not know, over all countries).
//
//   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPATDB_BENCH=ON
//   cmake --build build-release --target gazetteer_bench
//   build-release/bench/gazetteer_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <string_view>
#include <vector>

#include "places/gazetteer.h"
#include "places/gazetteer_data.h"
#include "places/locate.h"

namespace {

using patdb::places::EmbeddedGazetteer;
using patdb::places::Gazetteer;
using patdb::places::PlaceQuery;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadWholeGazetteer(benchmark::State& state) {
  double before = PeakRssMb();
  size_t bytes = 0;
  for (auto _ : state) {
    Gazetteer gazetteer(EmbeddedGazetteer());
    gazetteer.ReadAll();
    bytes = gazetteer.MemoryBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["gazetteer_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_growth_MB"] = PeakRssMb() - before;
}
BENCHMARK(BM_ReadWholeGazetteer)->Unit(benchmark::kMillisecond)->Iterations(5);

// 100,000 distinct places: every name of the records in turn, written as
// it is, in capitals, with "-shi" after it, or with a letter changed (a
// name no gazetteer knows), each with its own country.
std::vector<PlaceQuery> DistinctPlaces(size_t count) {
  std::vector<PlaceQuery> queries;
  std::string_view records = EmbeddedGazetteer();
  size_t at = 0;
  for (size_t n = 0; queries.size() < count; ++n) {
    if (at >= records.size()) at = 0;
    size_t end = records.find('\n', at);
    std::string_view line = records.substr(at, end - at);
    at = end + 1;
    std::vector<std::string_view> c;
    for (size_t from = 0; from <= line.size();) {
      size_t tab = line.find('\t', from);
      if (tab == std::string_view::npos) tab = line.size();
      c.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    if (c.size() < 8 || c[0] != "P" || n % 2 != 0) continue;
    std::string name(c[7]);
    switch (queries.size() % 4) {
      case 1:
        for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        break;
      case 2:
        name += "-shi";
        break;
      case 3:
        name += "q" + std::to_string(queries.size());
        break;
    }
    bool us = c[1] == "US";
    queries.push_back({name, us ? std::string(c[2]) : "", us ? "US" : std::string(c[1])});
  }
  return queries;
}

void BM_Locate100000DistinctPlaces(benchmark::State& state) {
  std::vector<PlaceQuery> queries = DistinctPlaces(100000);
  for (auto _ : state) {
    // As the export calls it: the gazetteer is read within the call.
    benchmark::DoNotOptimize(patdb::places::LocatePlaces(queries));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_Locate100000DistinctPlaces)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Locate100000DistinctPlacesGazetteerRead(benchmark::State& state) {
  std::vector<PlaceQuery> queries = DistinctPlaces(100000);
  Gazetteer gazetteer(EmbeddedGazetteer());
  gazetteer.ReadAll();
  for (auto _ : state) {
    for (const PlaceQuery& query : queries) benchmark::DoNotOptimize(gazetteer.Locate(query));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_Locate100000DistinctPlacesGazetteerRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
