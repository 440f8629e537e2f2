// What the commit costs with and without forcing its files to the disk:
// N staged page copies of about a page's size (and a few tables) put in
// place over a previous set, as a run's commit does.  The second argument
// is 0 for the commit as the program makes it (kills only), 1 for one
// that syncs every staged file and the folder before its record.
//
//   cmake -S . -B build-bench -DPATDB_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target commit_bench
//   build-bench/bench/commit_bench --benchmark_repetitions=5
//
// The folder is made under TMPDIR: point it at the disk to measure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "files/staged_folder.h"
#include "schema/output_names.h"

namespace patdb::bench {
namespace {

void Stage(files::FileSystem& folder, const std::string& name, const std::string& bytes) {
  files::Status status;
  std::unique_ptr<files::File> file = folder.Create(name, &status);
  if (file) {
    file->Write(bytes.data(), bytes.size());
    file->Close();
  }
}

void BM_Commit(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const bool durable = state.range(1) != 0;
  ScratchFolder scratch;
  if (!scratch.ok()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string page(24 * 1024, 'x');
  for (auto _ : state) {
    files::StagedFolder::Options options;
    options.own_name = schema::IsRunOutputName;
    options.durable = durable;
    options.threads = 4;
    files::StagedFolder::Failure failure{};
    files::Status status;
    auto folder = files::StagedFolder::Open(options, &failure, &status);
    if (!folder) {
      state.SkipWithError(status.ToString().c_str());
      return;
    }
    for (int k = 1; k <= pages; ++k) Stage(folder->files(), "r" + std::to_string(k) + ".txt", page);
    for (const char* table : {"ti.dbf", "inv.dbf", "list.txt"}) Stage(folder->files(), table, page);
    if (!folder->Commit().ok()) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_Commit)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace patdb::bench
